#!/usr/bin/env bash
# Runs clang-tidy's checks (.clang-tidy) on every source file of the production folders (common/,
# platform/, programs/, meshlib/; not their fuzz/ folders) that BUILD's compile_commands.json
# compiles, DEMO3D_JOBS at once. Prints the notes and fails when there is any. Used by test.sh.
#   scripts/tidy.sh [BUILD]   (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
jobs=${DEMO3D_JOBS:-$(nproc)}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy.sh: no $build/compile_commands.json; configure first (scripts/setup.sh)" >&2
    exit 1
fi
# The folders as a pattern over absolute paths, the root's own characters taken literally.
quoted=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
files="^$quoted/(common|platform|programs|meshlib)/(?!(.*/)?fuzz/)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
status=0
run-clang-tidy -quiet -p "$build" -j "$jobs" "$files" >"$log" 2>&1 || status=$?
# run-clang-tidy names each file it checks on a line of its own.
checked=$(grep -c -E '^clang-tidy(-[0-9]+)? ' "$log" || true)
if [ "$status" != 0 ]; then
    # The notes, without the command lines, the counts of notes left out and the colours.
    sed 's/\x1b\[[0-9;]*m//g' "$log" |
        grep -v -E '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? generated\.$' >&2 || true
    echo "tidy.sh: clang-tidy has notes (above) on the production code" >&2
    exit 1
fi
if [ "$checked" = 0 ]; then
    echo "tidy.sh: $build/compile_commands.json compiles no file of the production folders" >&2
    exit 1
fi
echo "clang-tidy: $checked files, no notes ($(($(date +%s) - start)) s)"
