#!/usr/bin/env bash
# The processor time of one frame shown through orvaned, beside the same frame sent by
# `orvane-cli send`, which opens and probes the port each time: each run REQUESTS times in turn
# against orvane-display on a pseudo-terminal. The service's share is read from its own
# /proc/PID/stat over the posts, the clients' from bash's times for their loop.
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
requests=${REQUESTS:-200}
scratch=$(mktemp -d)
cli=$build/tools/orvane-cli
ticks=$(getconf CLK_TCK)

# User and system time of a process and its reaped children, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 + $16 + $17 }' /proc/"$1"/stat; }
# The milliseconds of CPU this shell's reaped children have used, into children; `times` runs in
# this shell, not in a subshell that has no such children.
read_children() {
    times >"$scratch/times"
    children=$(awk 'NR == 2 { gsub(/[ms]/, " "); printf "%d", ($1 * 60 + $2 + $3 * 60 + $4) * 1000 }' \
        "$scratch/times")
}

start_display() {
    LC_ALL=C "$build/tools/orvane-display" >"$scratch/$1" 2>/dev/null &
    eval "$1=$!"
    for _ in $(seq 50); do [[ -s "$scratch/$1" ]] && break; sleep 0.1; done
}
direct= served= service=
trap 'kill $service $direct $served 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
start_display direct
start_display served
"$build/service/orvaned" --port "$(head -n 1 "$scratch/served")" --socket "$scratch/sock" \
    --no-state 2>/dev/null &
service=$!
for _ in $(seq 50); do "$cli" --service "$scratch/sock" status >/dev/null 2>&1 && break; sleep 0.1; done
"$cli" text -o "$scratch/pattern.txt" CPU >/dev/null
port=$(head -n 1 "$scratch/direct")

read_children
before=$children
for _ in $(seq "$requests"); do "$cli" send --port "$port" "$scratch/pattern.txt" >/dev/null; done
read_children
direct_ms=$((children - before))

before=$children
service_before=$(cpu_ticks "$service")
for _ in $(seq "$requests"); do
    "$cli" --service "$scratch/sock" send --id cpu "$scratch/pattern.txt" >/dev/null
done
read_children
served_ms=$((children - before))
service_ms=$((($(cpu_ticks "$service") - service_before) * 1000 / ticks))

awk -v n="$requests" -v d="$direct_ms" -v c="$served_ms" -v s="$service_ms" 'BEGIN {
    printf "orvane-cli send to the port: %.2f ms of CPU a request\n", d / n
    printf "through orvaned: %.2f ms a request (orvane-cli %.2f, orvaned %.2f)\n", (c + s) / n, c / n, s / n
}'
