# Tab completion for the bash functions, printed after kaz.sh: the words
# kaz-shell list gives for the word at the cursor, quoted for the line;
# nothing for an empty word or a move up, the switches for a dash, and never
# the shell's file names (which would turn "Docu" into "Documents/", a text
# that matches inside Documents). {JUMP} and {PICK} name the two functions.
__kaz_complete_{JUMP}() {
    builtin local __kaz_word=${2-} __kaz_line='' __kaz_found=''
    COMPREPLY=()
    case $__kaz_word in
    ''|.*) return 0 ;;
    -*) builtin local -a __kaz_switches
        __kaz_switches=({JUMP_SWITCHES})
        case ${1-} in {PICK}) __kaz_switches=({PICK_SWITCHES}) ;; esac
        for __kaz_line in "${__kaz_switches[@]}"; do
            case $__kaz_line in "$__kaz_word"*) COMPREPLY+=("$__kaz_line") ;; esac
        done
        return 0 ;;
    esac
    __kaz_found=$({KS} list --complete --limit {LIMIT} -- "$__kaz_word" 2> /dev/null) || return 0
    while IFS= builtin read -r __kaz_line; do
        builtin printf -v __kaz_line '%q' "${__kaz_line%%$'\t'*}"
        COMPREPLY+=("$__kaz_line")
    done <<< "$__kaz_found"
}
builtin complete -F __kaz_complete_{JUMP} -- {JUMP} {PICK}
# A function named cd completes directories too, as the shell's cd does.
builtin complete -o plusdirs -F __kaz_complete_{JUMP} -- cd  #@ cd
