# button-host.bash: bash completion for button-host: commands, each command's options, and files.
_button_host() {
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "title apply settings options help --help --version" -- "$current")
        return
    fi
    case $previous in
        --out-dir|--settings) mapfile -t COMPREPLY < <(compgen -d -- "$current"); return ;;
        -o|--output|--module) mapfile -t COMPREPLY < <(compgen -f -- "$current"); return ;;
        --quality|--width|--height|--tone|--blur|-j|--jobs|--format|--max-pixels|--max-memory) return ;;
    esac
    local options
    case ${COMP_WORDS[1]} in
        title) options="--module -h --help" ;;
        apply) options="-o --output --out-dir --format --settings --module --quality --keep-orientation --max-pixels --max-memory --strict-settings -q --quiet --force -j --jobs -h --help" ;;
        settings) options="--width --height --tone --blur --settings -h --help" ;;
        options) options="--settings --module -h --help" ;;
    esac
    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    elif [ "${COMP_WORDS[1]}" = apply ]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
    fi
}
complete -o filenames -F _button_host button-host
