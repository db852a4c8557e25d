# bash completion for orvaned

_orvaned() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
    --port)
        mapfile -t COMPREPLY < <(compgen -W "$(printf 'COM%d ' {1..20})" -- "$cur")
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --config | --socket | --state | --font | --mqtt-password-file | --mqtt-ca)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --idle)
        mapfile -t COMPREPLY < <(compgen -W 'text scroll pages clock' -- "$cur")
        return
        ;;
    --capacity | --clients | --minimum-turn | --mqtt | --name | --mqtt-user)
        COMPREPLY=()
        return
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W '--config --port --socket --capacity --clients --minimum-turn --idle --font --state --no-state --lcdproc --lcdproc-any-address --mqtt --name --mqtt-user --mqtt-password-file --mqtt-ca --help --version' \
        -- "$cur")
}
complete -o filenames -F _orvaned orvaned
