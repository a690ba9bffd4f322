#!/usr/bin/env bash
# Builds everything (production code with warnings as errors) and the web build, checks that every
# tracked C++ file is laid out as .clang-format says (fix with clang-format -i), runs clang-tidy's
# checks (.clang-tidy) on the production folders, failing on any note, and runs every test, the
# browser tests among them (headless Chromium).
# DEMO3D_SANITIZE=address runs the whole suite in an ASan+UBSan build (clang, build-address/);
# DEMO3D_SANITIZE=thread runs the device's pipeline and band tests in a TSan build
# (build-thread/). A sanitizer ends a process with a status of its own (86 for ASan, LeakSanitizer
# and UBSan, which share it in one process; 88 for TSan), so a status a test expects can never
# hide a report. The sanitizer runs leave out the web build, clang-tidy and the browser tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${DEMO3D_SANITIZE:-}
jobs=${DEMO3D_JOBS:-$(nproc)}
# The builds and the tests' settings (the sanitizers' options, the TSan run's label) are the
# presets of CMakePresets.json named after the run.
case "$sanitize" in
    "" | address) ;;
    thread) export DEMO3D_TARGET=test_d3d ;;
    *)
        echo "DEMO3D_SANITIZE: '$sanitize' is neither address nor thread" >&2
        exit 2
        ;;
esac
configure=()
if [ -z "$sanitize" ]; then
    web=${DEMO3D_WEB_DIR:-$root/build-web}
    DEMO3D_WEB_BROWSER=1 DEMO3D_WEB_DIR=$web "$root/scripts/web.sh"
    configure+=(-DDEMO3D_WEB_DIR="$web")
fi
"$root/scripts/setup.sh" "${configure[@]}"
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 -r clang-format --dry-run -Werror)
build=${DEMO3D_BUILD_DIR:-$root/build${sanitize:+-$sanitize}}
if [ -z "$sanitize" ]; then
    "$root/scripts/tidy.sh" "$build"
fi
cd "$root"
ctest --preset "${sanitize:-default}" --test-dir "$build" -j"$jobs"
