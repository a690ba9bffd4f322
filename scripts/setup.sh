#!/usr/bin/env bash
# Installs what the build needs (when run as root and something is missing), then configures
# and builds the project into build/ with the preset "default" of CMakePresets.json. Used by
# demo.sh and test.sh; arguments go to cmake (e.g. -DDEMO3D_WERROR=ON). DEMO3D_SANITIZE=address
# or thread configures the clang build of the preset of that name instead, in build-address/ or
# build-thread/; DEMO3D_BUILD_DIR names another folder, and DEMO3D_TARGET builds one target only.
#
# Every script of scripts/ and bench/, and .ci/run, runs DEMO3D_JOBS jobs at once (builds, tests,
# clang-tidy), all the machine's processors (nproc) unless set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${DEMO3D_SANITIZE:-}
case "$sanitize" in
    "" | address | thread) ;;
    *)
        echo "DEMO3D_SANITIZE: '$sanitize' is neither address nor thread" >&2
        exit 2
        ;;
esac
build=${DEMO3D_BUILD_DIR:-$root/build${sanitize:+-$sanitize}}
jobs=${DEMO3D_JOBS:-$(nproc)}

packages=(g++ cmake make pkg-config libsdl2-dev libx11-dev libwayland-dev libpng-dev zlib1g-dev
          libgtest-dev libbenchmark-dev libosmesa6-dev)
packages+=(libisal-dev) # the mesh library's inflate of compressed X files
packages+=(clang-format) # the format check of scripts/test.sh
packages+=(clang-tidy) # the static checks of scripts/test.sh (with run-clang-tidy)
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

cmake -S "$root" --preset "${sanitize:-default}" -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$jobs" ${DEMO3D_TARGET:+--target "$DEMO3D_TARGET"}
