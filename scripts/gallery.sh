#!/usr/bin/env bash
# Renders each program headless at a chosen picture into docs/gallery/NAME.png (or into the
# folder given), scaled to 320 pixels across, from an existing build (scripts/setup.sh makes one;
# DEMO3D_BUILD_DIR picks another). The tests run it and compare with the committed pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DEMO3D_BUILD_DIR:-$root/build}
out=${1:-$root/docs/gallery}
width=320

scaler="$build/bin/pngscale"
if [ ! -x "$scaler" ]; then
    echo "gallery.sh: $scaler is missing; build first with scripts/setup.sh" >&2
    exit 1
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME PICTURE [SCRIPT LINE...]: runs NAME with the script lines, saves picture PICTURE,
# then ends the program with Escape (any key ends the ones that take no other).
shot() {
    local name=$1 picture=$2
    shift 2
    local script="$work/$name.script" pictures="$work/$name"
    mkdir -p "$pictures"
    { printf '%s\n' "$@"; printf 'at %d capture\nat %d tap ESCAPE\n' "$picture" $((picture + 1)); } >"$script"
    if ! DEMO3D_HEADLESS=1 DEMO3D_CLOCK=step:16 DEMO3D_SCRIPT="$script" DEMO3D_CAPTURE="$pictures" \
        "$build/bin/$name" 2>"$work/$name.errors"; then
        echo "gallery.sh: $name failed: $(cat "$work/$name.errors")" >&2
        exit 1
    fi
    "$scaler" "$pictures/$(printf '%06d' "$picture").png" "$out/$name.png" "$width"
}

# Each program's picture and script come from the table of programs (programs/NAME/program.cmake).
source "$root/scripts/programs.sh"
readprograms
for name in "${programs[@]}"; do
    IFS=';' read -r -a lines <<<"${program_script[$name]}"
    shot "$name" "${program_picture[$name]}" ${lines[@]+"${lines[@]}"}
done
