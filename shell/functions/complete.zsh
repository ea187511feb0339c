# Tab completion for the zsh functions, printed after kaz.sh, through the
# completion system (compinit): the words replace the word typed whatever it
# shares with them (-U), each shown with the path it stands for. The
# functions are registered now when compinit has run, and at every prompt
# after compinit runs (again): a compinit reads its registrations afresh
# and forgets the ones made before it. {JUMP} and {PICK} name the two
# functions.
__kaz_complete_{JUMP}() {
    builtin emulate -L zsh
    builtin local __kaz_word=${(Q)words[CURRENT]} __kaz_line='' __kaz_none=1
    builtin local -a __kaz_words __kaz_shown
    # A function named cd completes directories too, as zsh's cd does.
    case $words[1] in cd) _cd && __kaz_none=0 ;; esac  #@ cd
    case $__kaz_word in
    ''|.*) return $__kaz_none ;;
    -*) case $words[1] in {PICK}) builtin compadd -- {PICK_SWITCHES} ;; *) builtin compadd -- {JUMP_SWITCHES} ;; esac
        return ;;
    esac
    for __kaz_line in ${(f)"$({KS} list --complete --limit {LIMIT} -- $__kaz_word 2> /dev/null)"}; do
        __kaz_words+=("${__kaz_line%%$'\t'*}")
        __kaz_shown+=("${__kaz_line%%$'\t'*}  -- ${__kaz_line#*$'\t'}")
    done
    (( $#__kaz_words )) || return $__kaz_none
    builtin compadd -V kaz -U -l -d __kaz_shown -- "${__kaz_words[@]}"
    # Words that share no beginning with the text would leave none of it
    # on the line: the best is put there instead, Tab goes on to the next.
    (( $#__kaz_words > 1 )) && compstate[insert]=menu
    builtin return 0
}
__kaz_compdef_{JUMP}() {
    builtin emulate -L zsh
    (( ${+functions[compdef]} )) || return 0
    [[ ${_comps[{JUMP}]-} == __kaz_complete_{JUMP} && ${_comps[{PICK}]-} == __kaz_complete_{JUMP} ]] && return 0
    compdef __kaz_complete_{JUMP} {JUMP} {PICK}
}
__kaz_compdef_{JUMP}
precmd_functions=(${precmd_functions:#__kaz_compdef_{JUMP}} __kaz_compdef_{JUMP})
