#!/usr/bin/env bash
# Installs what the build needs (when run as root and something is missing), then configures
# and builds the project into build/. Used by demo.sh and test.sh; arguments go to cmake
# (e.g. -DDEMO3D_WERROR=ON). DEMO3D_SANITIZE=address or thread configures a clang build with
# those sanitizers instead, in build-address/ or build-thread/ unless DEMO3D_BUILD_DIR says
# otherwise; DEMO3D_TARGET builds one target only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${DEMO3D_SANITIZE:-}
build=${DEMO3D_BUILD_DIR:-$root/build${sanitize:+-$sanitize}}

packages=(g++ cmake make pkg-config libsdl2-dev libx11-dev libwayland-dev libpng-dev zlib1g-dev
          libgtest-dev libbenchmark-dev libosmesa6-dev)
packages+=(libisal-dev) # the mesh library's inflate of compressed X files
packages+=(clang-format) # the format check of scripts/test.sh
packages+=(libassimp-dev) # the importer mesh_bench times beside the mesh library
packages+=(nlohmann-json3-dev) # the glTF export's tests read the files back
packages+=(assimp-utils) # the exporter the glTF export's benchmark times beside xmesh
packages+=(dpkg-dev file desktop-file-utils xvfb) # the Debian package and the menu entries' checks
packages+=(clang libclang-rt-14-dev) # the sanitizer builds of scripts/test.sh
packages+=(xdotool) # with xvfb: the real-window tests and the window benchmark
# The package's, man pages', metainfo's and hardening checks (hardening-check is in devscripts).
packages+=(lintian mandoc man-db appstream devscripts)
# The Wayland tests: the compositor, its seat module's headers, the windows' decorations.
packages+=(weston libweston-10-dev libdecor-0-plugin-1-cairo)
source "$root/scripts/packages.sh"
installmissing "${packages[@]}"

configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -n "$sanitize" ]; then
    configure+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DDEMO3D_SANITIZE="$sanitize"
                -DDEMO3D_BENCH=OFF)
fi
cmake -S "$root" -B "$build" "${configure[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" ${DEMO3D_TARGET:+--target "$DEMO3D_TARGET"}
