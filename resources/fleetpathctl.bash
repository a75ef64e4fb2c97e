# bash completion for fleetpathctl: its commands, their options, and the pinned host names.

_fleetpathctl_pinned_hosts() {
    fleetpathctl list 2>/dev/null | while IFS=$'\t' read -r _ host by _; do
        [ "$by" = pinned ] && printf '%s\n' "$host"
    done
}

_fleetpathctl() {
    local cur command i
    cur=${COMP_WORDS[COMP_CWORD]}
    command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -*) ;;
        *)
            command=${COMP_WORDS[i]}
            break
            ;;
        esac
    done

    if [ -z "$command" ]; then
        mapfile -t COMPREPLY < <(compgen -W 'list add remove refresh restore repair --help --version' -- "$cur")
        return
    fi
    case $command in
    list) mapfile -t COMPREPLY < <(compgen -W '--json --help' -- "$cur") ;;
    add)
        [ "${COMP_WORDS[COMP_CWORD - 1]}" = --comment ] && return
        mapfile -t COMPREPLY < <(compgen -W '--comment --help' -- "$cur")
        ;;
    remove | refresh)
        if [[ $cur == -* ]]; then
            local options='--help'
            [ "$command" = refresh ] && options='--dry-run --json --help'
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$(_fleetpathctl_pinned_hosts)" -- "$cur")
        fi
        ;;
    restore) mapfile -t COMPREPLY < <(compgen -W '--yes --help' -- "$cur") ;;
    repair) mapfile -t COMPREPLY < <(compgen -W '--help' -- "$cur") ;;
    esac
}

complete -F _fleetpathctl fleetpathctl
