# bash completion for orvane-cli

_orvane_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'show codes text scroll import export-gif export-code stream send play --help --version' -- "$cur")
        return
    fi
    case $prev in
    --port)
        mapfile -t COMPREPLY < <(compgen -W "$(printf 'COM%d ' {1..20})" -- "$cur")
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --count | --speed | --hold | --threshold | --scale | --name)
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
    --language)
        mapfile -t COMPREPLY < <(compgen -W 'c arduino python json binary' -- "$cur")
        return
        ;;
    -o | --output)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    esac
    case ${COMP_WORDS[1]} in
    send)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--port --force' -- "$cur")
            return
        fi
        ;;
    play)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--port --force --loop --count' -- "$cur")
            return
        fi
        ;;
    text)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-o --output' -- "$cur")
            return
        fi
        ;;
    scroll)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-o --output --right --speed --pages --hold' -- "$cur")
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
