#!/usr/bin/env bash
# Ends the X server under the programs at random moments of their first seconds, start-up
# included, and checks that each says one line (the connection lost, or no display when the
# server went before it was reached) and ends with status 1.
#   bench/serverkills.sh [RUNS [BIN_DIR [LATEST_MS]]]   (default: 100 runs, build/bin, 3000 ms)
set -u
runs=${1:-100}
latest_ms=${3:-3000}
bin=$(realpath "${2:-$(dirname "$0")/../build/bin}")
source "$(dirname "$0")/../scripts/programs.sh"
readprograms
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
good=0
for ((run = 0; run < runs; ++run)); do
    program=${programs[run % ${#programs[@]}]}
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    server=$!
    for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.02; done
    display=:$(head -n 1 "$work/display")
    wait_ms=$((RANDOM % (latest_ms + 1)))
    # A program that hangs is ended after 20 s and counted as a fault.
    (cd "$work" && DISPLAY=$display exec timeout -s KILL 20 "$bin/$program" 2>"$work/stderr") &
    child=$!
    sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
    kill -TERM "$server"
    wait "$server" 2>/dev/null
    wait "$child"
    status=$?
    lines=$(wc -l <"$work/stderr")
    text=$(cat "$work/stderr")
    if [ "$status" = 1 ] && [ "$lines" = 1 ] &&
        { [ "$text" = "$program: the connection to the display was lost; ending" ] ||
            [[ "$text" == "$program: no display to open a window on ("* ]]; }; then
        good=$((good + 1))
    else
        echo "run $run: $program killed after $wait_ms ms: status $status, $lines lines:"
        sed 's/^/    /' "$work/stderr"
    fi
done
echo "$good of $runs runs ended with one line and status 1"
[ "$good" = "$runs" ]
