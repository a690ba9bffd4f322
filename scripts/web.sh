#!/usr/bin/env bash
# Builds every program for the browser into build-web/ (or DEMO3D_WEB_DIR): one page a program,
# index.html listing them, the data files packed beside them (data.data, which the page reads and
# writes into the program's in-memory folder before the program starts). Serve it with any static
# file server, for example:
#   cd build-web && python3 -m http.server 8000     (then open http://127.0.0.1:8000/)
# Installs what it needs when run as root and something is missing (Debian's emscripten and
# node-acorn; pako and playwright-core from the npm registry into build-web/npm, and what the
# glTF export's tests take into build-web/gltf-npm; with DEMO3D_WEB_BROWSER=1 also Debian's
# chromium, which the browser tests drive).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DEMO3D_WEB_DIR:-$root/build-web}
jobs=${DEMO3D_JOBS:-$(nproc)}

packages=(emscripten node-acorn g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev
          libisal-dev)
# npm may come with a Node.js from elsewhere than Debian's packages
command -v npm >/dev/null || packages+=(npm)
if [ "${DEMO3D_WEB_BROWSER:-0}" = 1 ] && ! command -v chromium >/dev/null; then
    packages+=(chromium)
fi
source "$root/scripts/packages.sh"
installmissing "${packages[@]}"
# Emscripten's optimizer needs Debian's acorn module.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

mkdir -p "$out/npm"
cp "$root/platform/host/browser/web/package.json" "$out/npm/package.json"
(cd "$out/npm" && npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null)
# The glTF export's tests: the Khronos validator, three.js and Playwright.
mkdir -p "$out/gltf-npm"
cp "$root/tests/gltf/package.json" "$out/gltf-npm/package.json"
(cd "$out/gltf-npm" && npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null)

# The data files are painted by the native generators.
cmake -S "$root" -B "$out/native" -DCMAKE_BUILD_TYPE=Release -DDEMO3D_TESTS=OFF \
    -DDEMO3D_BENCH=OFF >/dev/null
cmake --build "$out/native" -j"$jobs" --target demo3d_bitmaps demo3d_tigermesh meshgen >/dev/null
# A compressed copy of the tiger, which the browser tests read in place of tiger.x.
mkdir -p "$out/native/extra"
"$out/native/bin/meshgen" --tzip "$out/native/extra/tiger-tzip.x"

# The programs and what the pages say of them: the table of programs (programs/*/program.cmake).
source "$root/scripts/programs.sh"
readprograms
# The preset "web" of CMakePresets.json: Emscripten's toolchain, no tests or benchmarks.
cmake -S "$root" --preset web -B "$out/wasm" >/dev/null
cmake --build "$out/wasm" -j"$jobs" --target "${programs[@]}" >/dev/null

web=$root/platform/host/browser/web
python3 "$web/pack.py" "$out/data.data" "$out"/native/bin/*.bmp "$out"/native/bin/*.x \
    "$out"/native/extra/*.x
rm -f "$out/data.js" # the loader of earlier builds; the page reads data.data itself

cp "$out/wasm/web/page.js" "$web/page.css" "$out/" # page.js with the key table written in
cp "$out/npm/node_modules/pako/dist/pako_inflate.min.js" "$out/"
mkdir -p "$out/gallery"
cp "$root"/docs/gallery/*.png "$out/gallery/"

# Text as HTML.
html() {
    sed 's/&/\&amp;/g; s/</\&lt;/g' <<<"$1"
}

# Each program's page and its item of the index: its name, what it shows and how it runs, its
# keys (from the table of programs).
items=""
for p in "${programs[@]}"; do
    cp "$out/wasm/bin/$p.js" "$out/wasm/bin/$p.wasm" "$out/"
    keys=$(sed 's/[&|\\]/\\&/g' <<<"${program_keys[$p]}")
    sed -e "s|@PROGRAM@|$p|g" -e "s|@KEYS@|Keys: ${keys:-none}|" "$web/program.html" >"$out/$p.html"
    items+="<a href=\"$p.html\"><img src=\"gallery/$p.png\" alt=\"$p\"><strong>$p</strong><br>"
    items+="<span class=\"about\">$(html "${program_shows[$p]} (${program_window[$p]})")</span><br>"
    items+="<small>Keys: $(html "${program_keys[$p]}")</small></a>"$'\n'
done
{
    sed -n '1,/@PROGRAMS@/p' "$web/index.html" | sed '$d'
    printf '%s' "$items"
    sed -n '/@PROGRAMS@/,$p' "$web/index.html" | sed '1d'
} >"$out/index.html"
echo "built ${#programs[@]} programs into $out (serve it: cd $out && python3 -m http.server)"
