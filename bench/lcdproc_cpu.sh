#!/usr/bin/env bash
# The CPU that orvaned and Debian's LCDd (text driver at 8 x 1) each spend serving Debian's
# lcdproc client, side by side over the same time (goal: orvaned at most LCDd's). orvaned drives
# orvane-display on a pseudo-terminal; each server has a client of its own with the same screens.
# Usage: lcdproc_cpu.sh [BUILD_DIR]; LCDPROC_SECONDS sets the time (60 unless set).
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
seconds=${LCDPROC_SECONDS:-60}
screens=(C M T U)
for program in /usr/sbin/LCDd /usr/bin/lcdproc; do
    [[ -x $program ]] || { echo "skipped: $program is missing (Debian package lcdproc)"; exit 0; }
done
scratch=$(mktemp -d)
chmod 755 "$scratch"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() { for _ in $(seq 100); do (: >/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }
# User and system time in clock ticks, and voluntary context switches (wake-ups), of all threads.
cpu() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }

LC_ALL=C "$build/tools/orvane-display" >"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
ours=$(free_port)
"$build/service/orvaned" --port "$(head -n 1 "$scratch/display")" --socket "$scratch/sock" \
    --no-state --lcdproc "127.0.0.1:$ours" 2>/dev/null &
service=$!
pids+=("$service")

theirs=$(free_port)
cat >"$scratch/LCDd.conf" <<CONF
[server]
DriverPath=/usr/lib/x86_64-linux-gnu/lcdproc/
Driver=text
Bind=127.0.0.1
Port=$theirs
ReportLevel=1
ReportToSyslog=no
Foreground=yes
ServerScreen=blank
WaitTime=4
[text]
Size=8x1
CONF
/usr/sbin/LCDd -f -c "$scratch/LCDd.conf" >/dev/null 2>&1 &
lcdd=$!
pids+=("$lcdd")
listening "$ours" && listening "$theirs"

/usr/bin/lcdproc -f -s 127.0.0.1 -p "$ours" "${screens[@]}" >/dev/null 2>&1 &
pids+=($!)
/usr/bin/lcdproc -f -s 127.0.0.1 -p "$theirs" "${screens[@]}" >/dev/null 2>&1 &
pids+=($!)
# Past the clients' announcement of their screens, to the steady state.
sleep 2
cpu0=$(cpu "$service") lcpu0=$(cpu "$lcdd") wake0=$(wakeups "$service") lwake0=$(wakeups "$lcdd")
sleep "$seconds"
cpu1=$(cpu "$service") lcpu1=$(cpu "$lcdd") wake1=$(wakeups "$service") lwake1=$(wakeups "$lcdd")

tick=$(getconf CLK_TCK)
report() {
    awk -v name="$1" -v ticks="$2" -v wakes="$3" -v tick="$tick" -v s="$seconds" 'BEGIN {
        printf "%-8s %6.2f s CPU in %d s (%5.2f %% of a core), %6.1f wake-ups a second\n",
               name, ticks / tick, s, 100 * ticks / tick / s, wakes / s }'
}
report orvaned $((cpu1 - cpu0)) $((wake1 - wake0))
report LCDd $((lcpu1 - lcpu0)) $((lwake1 - lwake0))
if ((cpu1 - cpu0 <= lcpu1 - lcpu0)); then
    echo "goal met: orvaned at most LCDd's CPU"
else
    echo "goal missed: orvaned above LCDd's CPU"
fi
