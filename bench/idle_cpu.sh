#!/usr/bin/env bash
# Runs the window offscreen for 20 s with nothing happening and prints the CPU it used as a share
# of one core (target: under 0.1 %), beside a bare loop that only wakes every 100 ms, which is the
# floor any 100 ms tick pays on this machine.
set -euo pipefail
orvane=${1:-"$(dirname "$0")/../build/ui/orvane"}
seconds=20

# CPU time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }

measure() {
    local label=$1 pid
    shift
    "$@" &
    pid=$!
    sleep 2 # let start-up pass
    local start
    start=$(cpu_ns "$pid")
    sleep "$seconds"
    local used=$(($(cpu_ns "$pid") - start))
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v ns="$used" -v s="$seconds" -v l="$label" \
        'BEGIN { printf "%s: %.3f %% of one core over %d s\n", l, 100 * ns / 1e9 / s, s }'
}

QT_QPA_PLATFORM=offscreen measure "idle window" "$orvane"
measure "bare 100 ms wake-up loop" perl -e 'select(undef, undef, undef, 0.1) while 1'
