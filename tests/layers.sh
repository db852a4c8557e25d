#!/usr/bin/env bash
# Fails when a layer includes a header of a layer it may not use: the arrows of DEVELOPERS.md's
# layout point down only. Usage: layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# Each layer and the layers its files may include, itself first.
declare -A allowed=(
    [core]="core"
    [link]="link core"
    [media]="media core"
    [app]="app link core"
    [ui]="ui app link media core"
    [service]="service app link media core"
    [tools]="tools link media core"
)

status=0
for layer in "${!allowed[@]}"; do
    [[ -d "$layer" ]] || continue
    pattern=$(tr ' ' '|' <<<"${allowed[$layer]}")
    # A project include names its layer as its first folder ("core/frame.h").
    while IFS= read -r hit; do
        echo "$hit: $layer/ may include only ${allowed[$layer]}" >&2
        status=1
    done < <(grep -rnE '^\s*#\s*include\s+"[a-z_]+/' "$layer" --include='*.h' --include='*.cpp' |
        grep -vE "#\s*include\s+\"($pattern)/" || true)
done
((status == 0)) && echo "every layer includes only the layers below it"
exit "$status"
