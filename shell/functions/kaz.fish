# The jump and the picking function for fish, and their Tab completion;
# kaz-shell init prints them with the words filled in (README.md in this
# folder says how). The function is the one of kaz.sh in fish's words: it
# creates the command file (>? refuses one that is there), opens it for
# reading, calls kaz-shell once, reads the line it left and goes there;
# status 126 or 127 means kaz-shell itself could not be run.
#
# set, test, read, switch and the keywords cannot be functions in fish; cd,
# printf, true and commandline are reached through builtin. fish has no
# $RANDOM variable.
#@ for each function
function {NAME} --description {SUMMARY}
    switch "$argv[1]"
        case -h --help
            builtin printf '%s\n' {HELP}
            return 0
        case --version
            builtin printf '%s\n' {VERSION}
            return 0
    end
    set -l kaz_folder /tmp
    if set -q TMPDIR[1]; and test -n "$TMPDIR[1]"
        set kaz_folder $TMPDIR[1]
    end
    if not test -x {KS}
        builtin printf '%s\n' {CANNOT_RUN} >&2
        return 1
    end
    set -l kaz_file
    # fish warns of a redirection into a missing folder past any 2> /dev/null.
    test -d $kaz_folder; and for kaz_try in 1 2 3 4 5
        set -l kaz_name "$kaz_folder/kaz.$fish_pid.$kaz_try"
        if not test -e $kaz_name; and not test -L $kaz_name
            and begin; builtin true >? $kaz_name; end 2> /dev/null
            set kaz_file $kaz_name
            break
        end
    end
    if test -z "$kaz_file"
        builtin printf '%s\n' "kaz-shell: couldn't create a command file in '$kaz_folder'" >&2
        return 1
    end
    set -l kaz_status 0
    set -l kaz_dir ''
    begin
        {KS} {SUB} $kaz_file $argv; or set kaz_status $status
        read kaz_dir; or set kaz_dir ''
    end < $kaz_file
    if test $kaz_status -le 1; and test -n "$kaz_dir"
        builtin cd $kaz_dir; or set kaz_status 1
    else if test $kaz_status -eq 126; or test $kaz_status -eq 127
        builtin printf '%s\n' {CANNOT_RUN} >&2
        command rm -f -- $kaz_file
    end
    return $kaz_status
end
#@ once
# Completion: the words kaz-shell list gives for the token at the cursor
# (unescaped, as kaz will receive it), each with the path it stands for, in
# rank order (-k); never file names (-f). fish itself keeps only the words
# the token matches, so a wildcard text offers nothing.
function __kaz_complete_{JUMP}
    set -l kaz_word (builtin commandline -ct | string unescape)
    switch "$kaz_word"
        case '' '.*'
            return 0
        case '-*'
            if test "$argv[1]" = pick
                builtin printf '%s\n' {PICK_SWITCHES}
            else
                builtin printf '%s\n' {JUMP_SWITCHES}
            end
            return 0
    end
    {KS} list --complete --limit {LIMIT} -- $kaz_word 2> /dev/null
    return 0
end
builtin complete -c {JUMP} -e
builtin complete -c {JUMP} -f -k -a '(__kaz_complete_{JUMP} jump)'
builtin complete -c {PICK} -e
builtin complete -c {PICK} -f -k -a '(__kaz_complete_{JUMP} pick)'
