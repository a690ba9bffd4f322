#!/usr/bin/env bash
# Installs what the build needs (when run as root and something is missing), then configures
# and builds the project into build/. Used by demo.sh and test.sh; arguments go to cmake
# (e.g. -DDEMO3D_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DEMO3D_BUILD_DIR:-$root/build}

packages=(g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev)
packages+=(clang-format) # the format check of scripts/test.sh
packages+=(dpkg-dev file desktop-file-utils xvfb) # the Debian package and the menu entries' checks
source "$root/scripts/packages.sh"
installmissing "${packages[@]}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
