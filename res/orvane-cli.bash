# bash completion for orvane-cli

_orvane_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'show codes text scroll export-font import export-gif send play --help --version' -- "$cur")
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
    --count | --speed | --hold | --threshold | --scale | --start)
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
            mapfile -t COMPREPLY < <(compgen -W '-o --output --font --start --align' -- "$cur")
            return
        fi
        ;;
    scroll)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-o --output --font --proportional --right --speed --pages --hold' -- "$cur")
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
    esac
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _orvane_cli orvane-cli
