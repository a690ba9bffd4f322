#!/usr/bin/env bash
# xmesh gltf beside assimp's exporter (`assimp export FILE OUT.glb`, Debian's assimp-utils) on
# the largest corpus files: whole processes timed in interleaved rounds (the two alternate on each
# file), medians in milliseconds and their ratio; then the Khronos validator's errors and
# warnings on each one's output (textures the files name but the corpus does not hold are not
# counted, as in the tests).
#
#   bench/gltf_bench.sh [--reps N] [FILE...]
# Needs the build (build/bin/xmesh) and the web build's npm folder (scripts/web.sh installs the
# validator into build-web/gltf-npm; DEMO3D_WEB_DIR names another web build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
xmesh=${DEMO3D_BUILD_DIR:-$root/build}/bin/xmesh
npm=${DEMO3D_WEB_DIR:-$root/build-web}/gltf-npm
reps=21
if [ "${1:-}" = --reps ]; then
    reps=$2
    shift 2
fi
files=("$@")
if [ ${#files[@]} = 0 ]; then
    corpus=$root/../shared/corpus/xfiles
    [ -d "$corpus" ] || { echo "gltf_bench: no corpus at $corpus; name the files" >&2; exit 1; }
    mapfile -t files < <(find "$corpus" -type f \( -iname '*.x' \) -size +300k | sort)
fi
for tool in "$xmesh" assimp node; do
    command -v "$tool" >/dev/null || { echo "gltf_bench: $tool not found" >&2; exit 1; }
done
[ -d "$npm/node_modules/gltf-validator" ] ||
    { echo "gltf_bench: no validator in $npm (run scripts/web.sh)" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Microseconds one command takes, its output thrown away; "failed:STATUS" when it fails, which
# the peer does on some files (it crashes on anim_test.x). A shell of its own runs and times the
# command, so that a crash is reported there (to nowhere), not here.
timed() {
    bash -c 'start=$(date +%s%N); "$@" >/dev/null 2>&1; status=$?; end=$(date +%s%N)
             if [ $status = 0 ]; then echo $(((end - start) / 1000)); else echo "failed:$status"; fi' \
        _ "$@" 2>/dev/null
}
# The median in milliseconds, or the failure when any run failed.
median() {
    sort -n | awk '/failed/ {failed = $1} {v[NR] = $1}
                   END {if (failed) print failed; else printf "%.2f", v[int((NR + 1) / 2)] / 1000}'
}

printf '%-28s %10s %10s %7s   %s\n' file "xmesh ms" "assimp ms" ratio "validator errors/warnings: xmesh | assimp"
for f in "${files[@]}"; do
    name=$(basename "$f")
    : >"$out/x.times"
    : >"$out/a.times"
    for ((r = 0; r < reps; ++r)); do
        timed "$xmesh" gltf "$f" -o "$out/$name.xmesh.glb" >>"$out/x.times"
        timed assimp export "$f" "$out/$name.assimp.glb" >>"$out/a.times"
    done
    x=$(median <"$out/x.times")
    a=$(median <"$out/a.times")
    counts() {
        node "$root/tests/gltf/validate.mjs" "$npm" "$1" |
            sed -n 's/.*"errors":\([0-9]*\),"warnings":\([0-9]*\),.*/\1\/\2/p' || true
    }
    ratio=-
    case "$x$a" in *failed*) ;; *) ratio=$(awk -v x="$x" -v a="$a" 'BEGIN {printf "%.2f", x / a}') ;; esac
    xv=$(counts "$out/$name.xmesh.glb")
    av=-
    [ -f "$out/$name.assimp.glb" ] && av=$(counts "$out/$name.assimp.glb")
    printf '%-28s %10s %10s %7s   %s | %s\n' "$name" "$x" "$a" "$ratio" "${xv:--}" "${av:--}"
done
