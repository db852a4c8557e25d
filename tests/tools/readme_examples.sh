#!/usr/bin/env bash
# Runs the shell examples of README.md's "Without hardware" section as a newcomer would: in order,
# from the top of a clone, with the built programs on the PATH. A command that runs until Ctrl+C
# (--loop) gets two seconds and then the Ctrl+C.
# Usage: readme_examples.sh README TOOLS_DIR
set -euo pipefail
readme=$1
tools=$2
top=$(cd "$(dirname "$readme")" && pwd)

scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
# A clone's own files the examples read, beside the files they write.
ln -s "$top/docs" "$scratch/docs"

# The sh blocks from "## Without hardware" to the next section, without the ones that start the
# window.
awk '/^## /{ inside = ($0 == "## Without hardware") }
     inside && /^```sh$/ { block = 1; next }
     block && /^```$/ { block = 0; next }
     block && !/^scripts\/run/ { print }' "$readme" >"$scratch/examples.sh"
[[ -s "$scratch/examples.sh" ]] || { echo "no examples found in $readme" >&2; exit 1; }
sed -i -E 's/^(orvane-cli play [^#]*--loop[^#]*)(#.*)?$/timeout -s INT 2 \1 || [[ $? -eq 124 ]]/' \
    "$scratch/examples.sh"

cd "$scratch"
# The examples put build/tools on the PATH themselves; this build's programs stand in for it.
mkdir -p build
ln -s "$tools" build/tools
PATH=/usr/bin:/bin bash -euo pipefail -x examples.sh </dev/null >"$scratch/output" 2>&1 || {
    status=$?
    grep -a "^+" "$scratch/output" | tail -n 5 >&2; tail -n 3 "$scratch/output" >&2
    echo "an example of README.md failed (status $status)" >&2
    exit 1
}
for made in hello.pat got.pat anim.txt got.txt hello.txt shot.pat scrolling.txt hello.gif small.gif fixed.txt orvane.bdf; do
    [[ -s "$made" ]] || { echo "the examples did not make $made" >&2; exit 1; }
done
cmp hello.pat got.pat || { echo "the display did not keep what send sent" >&2; exit 1; }
echo "every example of README.md ran"
