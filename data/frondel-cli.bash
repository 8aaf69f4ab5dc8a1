# bash completion for frondel-cli
_frondel_cli() {
    local cur prev words cword
    _init_completion || return

    local commands="tree convert print form options find replace history diff formats --help --version"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi

    case $prev in
        --as)
            COMPREPLY=($(compgen -W "xml tre ini opml md json dir sep" -- "$cur"))
            return
            ;;
        --to)
            if [[ ${words[1]} == replace ]]; then
                _filedir
            else
                COMPREPLY=($(compgen -W "xml nodexml tre ini opml md json" -- "$cur"))
            fi
            return
            ;;
        --in)
            COMPREPLY=($(compgen -W "names tags both" -- "$cur"))
            return
            ;;
        --sep | --pattern | --restore)
            return
            ;;
        --pdf | --save | --xml)
            _filedir
            return
            ;;
    esac

    local options
    case ${words[1]} in
        tree) options="--as --sep --pattern --partial" ;;
        convert) options="--as --sep --pattern --to --headings --partial --lossy" ;;
        print) options="--as --sep --pattern --ini --pdf --partial" ;;
        form) options="--save --xml --show --partial" ;;
        options) options="--show" ;;
        find) options="--regex --case --words --in" ;;
        replace) options="--regex --case --words --in --to --lossy" ;;
        history)
            if [[ $prev == --show ]]; then
                return
            fi
            options="--show --restore --to"
            ;;
        diff) options="" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _filedir
}
complete -F _frondel_cli frondel-cli
