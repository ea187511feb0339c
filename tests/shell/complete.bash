# Tab completion in bash, sourced by jump.sh: the completion function is
# called as bash calls it for the word at the cursor, and the words it
# offers are those of the list, quoted for the command line.
check "complete -p kaz" "complete -F __kaz_complete_kaz kaz" "$(complete -p kaz)"
check "complete -p kazi" "complete -F __kaz_complete_kaz kazi" "$(complete -p kazi)"
offered() {  # offered COMMAND WORD: what Tab offers, sorted, one line
    COMP_WORDS=("$1" "$2"); COMP_CWORD=1; COMP_LINE="$1 $2"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    __kaz_complete_kaz "$1" "$2" "$1"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}
cd "$base/c"
check "complete a last name" "Games " "$(offered kaz gam)"
check "complete another drive" "d.Work " "$(offered kaz d.wo)"
check "complete a name with a blank, quoted" 'My\ Docs ' "$(offered kaz doc)"
check "complete a name with a quote, quoted" "quo\\'te " "$(offered kaz quo)"
check "complete repeated last names as paths" "/Old/Notes /Work/Notes " "$(offered kaz note)"
check "complete a dash: the switches" "--help --version -m -y " "$(offered kaz -)"
check "complete a dash for kazi" "--help --version " "$(offered kazi -)"
check "complete nothing for a move up" "" "$(offered kaz ..)"
check "complete nothing for an empty word" "" "$(offered kaz '')"
check "complete nothing that matches" "" "$(offered kaz zzz)"
set -u
check "complete under set -u" "Games " "$(offered kaz gam)"
set +u
