# bash completion for orvane-cli

_orvane_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local first=1
    # --service and its SOCKET come before the command.
    if [[ ${COMP_WORDS[1]} == --service ]]; then
        first=2
        [[ $COMP_CWORD -gt 2 && ${COMP_WORDS[2]} == */* ]] && first=3
    elif [[ ${COMP_WORDS[1]} == --service=* ]]; then
        first=2
    fi
    local commands='show codes text scroll import export-gif export-code stream export-font send play clock ticker withdraw list status'
    if ((COMP_CWORD == first)); then
        mapfile -t COMPREPLY < <(compgen -W "$commands --service --help --version" -- "$cur")
        ((first == 2 && COMP_CWORD == 2)) && [[ $cur == */* ]] &&
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
    fi
    case $prev in
    --port)
        mapfile -t COMPREPLY < <(compgen -W "$(printf 'COM%d ' {1..20})" -- "$cur")
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --font)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --align)
        mapfile -t COMPREPLY < <(compgen -W 'left centre right' -- "$cur")
        return
        ;;
    --count | --speed | --hold | --threshold | --scale | --start | --name | --id | --repeat | --for)
        return
        ;;
    --word)
        mapfile -t COMPREPLY < <(compgen -W '8 16 32 64' -- "$cur")
        return
        ;;
    --base)
        mapfile -t COMPREPLY < <(compgen -W 'hex dec bin' -- "$cur")
        return
        ;;
    --priority)
        mapfile -t COMPREPLY < <(compgen -W 'background info foreground alert' -- "$cur")
        return
        ;;
    --language)
        mapfile -t COMPREPLY < <(compgen -W 'c arduino python json binary' -- "$cur")
        return
        ;;
    -o | --output | --follow)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    esac
    local post='--id --priority --repeat --for'
    case ${COMP_WORDS[first]} in
    clock)
        mapfile -t COMPREPLY < <(compgen -W "$post" -- "$cur")
        return
        ;;
    ticker)
        mapfile -t COMPREPLY < <(compgen -W "--latest --right --speed --follow $post" -- "$cur")
        return
        ;;
    withdraw | list | status)
        return
        ;;
    send)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--port --force $post" -- "$cur")
            return
        fi
        ;;
    play)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--port --force --loop --count $post" -- "$cur")
            return
        fi
        ;;
    text)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "-o --output --font --start --align $post" -- "$cur")
            return
        fi
        ;;
    scroll)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "-o --output --font --proportional --right --speed --pages --hold $post" -- "$cur")
            return
        fi
        ;;
    export-font)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-o --output --font' -- "$cur")
            return
        fi
        ;;
    import)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-o --output --threshold --invert' -- "$cur")
            return
        fi
        ;;
    export-gif)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-o --output --scale --no-grid --loop' -- "$cur")
            return
        fi
        ;;
    export-code)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-o --output --rows --columns --from-bottom --from-right --lsb-first --word --base --language --name' -- "$cur")
            return
        fi
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _orvane_cli orvane-cli
