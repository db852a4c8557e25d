#!/usr/bin/env bash
# units_test.sh RES ORVANED: systemd-analyze verify takes orvaned's system and user units, with
# the orvaned as built in the place of the installed one (verify wants ExecStart to exist). It
# needs no running systemd; the user manager's check needs only a runtime folder. Skips (77)
# without systemd-analyze.
set -euo pipefail
res=$1
orvaned=$2
if ! command -v systemd-analyze >/dev/null; then
    echo "systemd-analyze not found (Debian's systemd package): the units are not checked"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
status=0
for unit in system user; do
    source=$res/orvaned.service
    flags=(--user)
    if [[ $unit == system ]]; then
        source=$res/orvaned-system.service
        flags=()
    fi
    mkdir "$scratch/$unit"
    sed "s|@ORVANED@|$orvaned|" "$source" >"$scratch/$unit/orvaned.service"
    grep -q "^Type=notify$" "$scratch/$unit/orvaned.service" ||
        { echo "the $unit unit is not of Type=notify"; status=1; }
    grep -q "^ExecReload=/bin/kill -HUP \$MAINPID$" "$scratch/$unit/orvaned.service" ||
        { echo "the $unit unit does not reload by SIGHUP"; status=1; }
    # verify warns of what it ignores (an unknown key, a bad value) without failing: a word
    # said fails the test too.
    if ! said=$(XDG_RUNTIME_DIR=$scratch/runtime systemd-analyze "${flags[@]}" verify --man=no \
        "$scratch/$unit/orvaned.service" 2>&1) || [[ -n "$said" ]]; then
        echo "systemd-analyze verify refuses the $unit unit:"
        echo "$said"
        status=1
    fi
done
((status == 0)) && echo "both units verify"
exit $status
