# The jump and the picking function for fish, and their Tab completion;
# kaz-shell init prints them with the words filled in (README.md in this
# folder says how). The function is the one of kaz.sh in fish's words: it
# creates the command file (>? refuses one that is there) under a name of
# fish's random numbers, tried again when it is taken, opens it for reading,
# calls kaz-shell once, reads the line it left (empty when the shell stays)
# and goes there; status 126 or 127 means kaz-shell itself could not be
# run, and a file that kaz-shell could not remove (kill -9) is removed.
#
# set, test, read, switch and the keywords cannot be functions in fish; cd,
# printf, true and commandline are reached through builtin. fish has no
# $RANDOM variable.
#
# A function named cd stands in for fish's cd, which is a function itself
# (it keeps the history of cd -): it is kept under another name first, and
# no argument, "-", "--", a directory, and a name fish's cd finds through
# CDPATH go to it; anything else is a jump, and a jump moves through it too.
# With KAZ_ECHO=1 the function prints the directory after a move, as
# kaz-shell shows it on a second line (control characters escaped); a failed
# write of it changes no status: the move was made.
set -gx KAZ_PREFER_EXACT 1  #@ prefer-exact
#@ for each function
if not functions -q __kaz_shell_cd  #@ cd
    functions -q cd; and functions --copy cd __kaz_shell_cd  #@ cd
    or function __kaz_shell_cd; builtin cd $argv; end  #@ cd
end  #@ cd
function {NAME} --description {SUMMARY}
    if not set -q argv[1]; or test "$argv[1]" = -; or test "$argv[1]" = --; or test -d "$argv[1]"  #@ cd
        __kaz_shell_cd $argv  #@ cd
        return  #@ cd
    end  #@ cd
    switch "$argv[1]"
        case -h --help
            builtin printf '%s\n' {HELP}
            return 0
        case --version
            builtin printf '%s\n' {VERSION}
            return 0
    end
    __kaz_shell_cd $argv 2> /dev/null; and return 0  #@ cd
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
    test -d $kaz_folder; and for kaz_try in 1 2 3 4 5 6 7 8 9 10
        set -l kaz_name "$kaz_folder/kaz."(random 0 4294967295)(random 0 4294967295).$kaz_try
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
    set -l kaz_shown ''
    set -l kaz_read yes
    begin
        {KS} {SUB} $kaz_file $argv; or set kaz_status $status
        read kaz_dir; or set kaz_read no
        read kaz_shown; or set kaz_shown ''
    end < $kaz_file
    if test $kaz_status -le 1; and test $kaz_read = no
        if test $kaz_status -eq 0
            builtin printf '%s\n' "kaz-shell: couldn't read the directory from the command file; the shell stays where it was" >&2
            set kaz_status 1
        end
    else if test $kaz_status -le 1; and test -n "$kaz_dir"
        builtin cd $kaz_dir  #@ !cd
        __kaz_shell_cd $kaz_dir  #@ cd
        if test $status -ne 0
            set kaz_status 1
        else if test -n "$kaz_shown"
            builtin printf '%s\n' $kaz_shown
        end
    else if test $kaz_status -eq 126; or test $kaz_status -eq 127
        builtin printf '%s\n' {CANNOT_RUN} >&2
        command rm -f -- $kaz_file
    else if test $kaz_status -gt 1; and test -e $kaz_file
        # A signal ended kaz-shell before it could remove the file (kill -9).
        command rm -f -- $kaz_file
    end
    return $kaz_status
end
# Completion (__kaz_complete_ below), never of file names; a function named
# cd completes directories too, as fish's cd does (fish's own names of
# CDPATH and its names of directories, which -f would take away).
builtin complete -c {NAME} -e
builtin complete -c {NAME} -f -k -a '(__kaz_complete_{JUMP} {SUB})'  #@ !cd
builtin complete -c {NAME} -k -a '(__kaz_complete_{JUMP} {SUB})'  #@ cd
builtin complete -c {NAME} -a '(__fish_complete_cd)'  #@ cd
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
