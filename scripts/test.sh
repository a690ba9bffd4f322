#!/usr/bin/env bash
# Builds everything (production code with warnings as errors), checks that every tracked C++
# file is laid out as .clang-format says (fix with clang-format -i), and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" -DDEMO3D_WERROR=ON
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 -r clang-format --dry-run -Werror)
cd "${DEMO3D_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)"
