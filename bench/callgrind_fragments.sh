#!/usr/bin/env bash
# Instructions our device retires a fragment on one of the programs' frames, counted by
# callgrind where the machine has no performance counters for peer_gl_bench to read. Needs
# valgrind (Debian: valgrind) and a build with peer_gl_bench.
#
#   bench/callgrind_fragments.sh [PROGRAM [WIDTH HEIGHT [THREADS]]]   (default tigerroom 1024 768 1)
#
# The frame is run twice under callgrind, timing FEW and then MANY pictures after the same
# warm-up with the stepped clock, so both runs draw the same pictures; the difference of their
# instruction totals over MANY - FEW is one picture's instructions (every thread's, the program's
# own work and the present included). Divided by the frame's fragments, as llvmpipe counts them
# (peer_gl_bench --peer), it gives instructions a fragment.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${PEER_GL_BENCH:-$root/build/bin/peer_gl_bench}
program=${1:-tigerroom}
width=${2:-1024}
height=${3:-768}
threads=${4:-1}
few=10
many=30

command -v valgrind >/dev/null || { echo "callgrind_fragments: needs valgrind" >&2; exit 1; }
[ -x "$bench" ] || { echo "callgrind_fragments: no peer_gl_bench at $bench (build it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peer=$(LP_NUM_THREADS=0 GALLIUM_DRIVER=llvmpipe "$bench" --peer "$program" "$width" "$height" 3) ||
    { echo "callgrind_fragments: the peer could not draw $program at ${width}x$height" >&2; exit 1; }
fragments=$(echo "$peer" | awk '{print $2}')
if ! [[ "$fragments" =~ ^[0-9]+$ ]] || [ "$fragments" -eq 0 ]; then
    echo "callgrind_fragments: the peer did not count the fragments ($peer)" >&2
    exit 1
fi

# The instruction total of a callgrind run timing $1 pictures.
total() {
    local out="$work/callgrind.$1"
    valgrind --tool=callgrind --callgrind-out-file="$out" \
        "$bench" --ours "$program" "$width" "$height" "$threads" "$1" >/dev/null 2>"$work/log.$1" ||
        { echo "callgrind_fragments: the run of $1 pictures failed:" >&2; cat "$work/log.$1" >&2; exit 1; }
    awk '/^(summary|totals):/ {print $2; exit}' "$out"
}

low=$(total $few)
high=$(total $many)
awk -v lo="$low" -v hi="$high" -v n=$((many - few)) -v f="$fragments" \
    -v what="$program $width x $height, $threads thread(s)" 'BEGIN {
    picture = (hi - lo) / n
    printf "%s: %d fragments, %.0f instructions a picture, %.1f a fragment (callgrind)\n",
        what, f, picture, picture / f
}'
