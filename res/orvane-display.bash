# bash completion for orvane-display

_orvane_display() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
    --device | --link | --save | --save-all)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --id)
        COMPREPLY=()
        return
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W '--device --link --id --save --save-all --once --help --version' \
        -- "$cur")
}
complete -o filenames -F _orvane_display orvane-display
