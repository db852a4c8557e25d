#!/usr/bin/env bash
# Runs the idle window, the idle window with the Studio open beside it, and the floor
# (build/bench/idle_floor: a bare dialog of the same size with only an empty 100 ms timer) side by
# side, offscreen, for the same 20 s with nothing happening, and prints the CPU each used as a
# share of one core and each program's cost as a multiple of the floor (goal: at most 1.1).
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
seconds=${IDLE_SECONDS:-20}
export QT_QPA_PLATFORM=offscreen
# The Studio's setting goes to a folder of this run's, not the user's.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME

# CPU time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }

"$build/ui/orvane" &
window=$!
"$build/ui/orvane" --studio &
studio=$!
"$build/bench/idle_floor" &
floor=$!
trap 'kill "$window" "$studio" "$floor" 2>/dev/null || true; wait 2>/dev/null || true
      rm -rf "$XDG_CONFIG_HOME"' EXIT
sleep 2 # let start-up pass
window_start=$(cpu_ns "$window")
studio_start=$(cpu_ns "$studio")
floor_start=$(cpu_ns "$floor")
sleep "$seconds"
window_used=$(($(cpu_ns "$window") - window_start))
studio_used=$(($(cpu_ns "$studio") - studio_start))
floor_used=$(($(cpu_ns "$floor") - floor_start))

awk -v w="$window_used" -v t="$studio_used" -v f="$floor_used" -v s="$seconds" 'BEGIN {
    printf "idle window: %.3f %% of one core over %d s\n", 100 * w / 1e9 / s, s
    printf "idle window with the Studio: %.3f %% of one core\n", 100 * t / 1e9 / s
    printf "bare dialog with an empty 100 ms timer: %.3f %% of one core\n", 100 * f / 1e9 / s
    printf "window / floor: %.2fx, with the Studio: %.2fx (goal: at most 1.1x)\n", w / f, t / f
}'
