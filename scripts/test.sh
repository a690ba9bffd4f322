#!/usr/bin/env bash
# Builds everything (production code with warnings as errors) and the web build, checks that every
# tracked C++ file is laid out as .clang-format says (fix with clang-format -i), and runs every
# test, the browser tests among them (headless Chromium).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=${DEMO3D_WEB_DIR:-$root/build-web}
DEMO3D_WEB_BROWSER=1 DEMO3D_WEB_DIR=$web "$root/scripts/web.sh"
"$root/scripts/setup.sh" -DDEMO3D_WERROR=ON -DDEMO3D_WEB_DIR="$web"
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 -r clang-format --dry-run -Werror)
cd "${DEMO3D_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)"
