#!/usr/bin/env bash
# Counts how often orvaned wakes while it shows a still frame (goal: never) and while it shows a
# clock (goal: about once a second), against orvane-display on a pseudo-terminal, over the same
# time for each. A wake-up is a voluntary context switch of any of its threads.
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
seconds=${WAKEUP_SECONDS:-10}
scratch=$(mktemp -d)

wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }

LC_ALL=C "$build/tools/orvane-display" >"$scratch/display" 2>/dev/null &
display=$!
trap 'kill "$service" "$display" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
service=
for _ in $(seq 50); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
"$build/service/orvaned" --port "$(head -n 1 "$scratch/display")" --socket "$scratch/sock" \
    --no-state 2>/dev/null &
service=$!
export ORVANE_SERVICE=$scratch/sock
for _ in $(seq 50); do "$build/tools/orvane-cli" status >/dev/null 2>&1 && break; sleep 0.1; done

"$build/tools/orvane-cli" text --id still STILL >/dev/null
sleep 1
start=$(wakeups "$service")
sleep "$seconds"
still=$(($(wakeups "$service") - start))

"$build/tools/orvane-cli" withdraw still
"$build/tools/orvane-cli" clock --id clock >/dev/null
sleep 1
start=$(wakeups "$service")
sleep "$seconds"
clock=$(($(wakeups "$service") - start))

echo "still frame: $still wake-ups in $seconds s (goal: 0)"
echo "clock: $clock wake-ups in $seconds s (goal: about $seconds)"
