# The jump and the picking function for sh, bash and zsh; kaz-shell init
# prints them with the words filled in (README.md in this folder says how).
#
# Each jump costs the shell one process, kaz-shell jump (or pick). In bash
# and zsh the function creates the command file in TMPDIR with its own
# noclobber redirection, opens it for reading, makes the call, reads the one
# line kaz-shell left in it (empty when the shell stays), and changes
# directory with the builtin cd. sh has no random source to name a file
# that nobody could make first, so there the call is "-" in a command
# substitution: kaz-shell makes no file and prints the directory, and its
# messages and its question go to standard error. Status 0 or 1 from
# kaz-shell means "go to the line, if there is one"; 126 or 127 means
# kaz-shell itself could not be run (it was moved or deleted since the
# function was loaded), and the command file is left to remove, as it is
# after a signal that kaz-shell could not clean up after (kill -9).
#
# The file's name is random: bash's $SRANDOM (the system's random source),
# zsh reads /dev/urandom with its builtin read, and either falls back on
# several $RANDOMs; a name that is taken is tried again, ten times.
#
# {BUILTIN} reaches a builtin past a function of the same name: builtin in
# bash and zsh, command in sh (whose special builtins functions cannot
# replace), so a --cmd name never makes the function call itself. {LOCAL}
# is builtin local in bash and zsh; sh has none, so there the variables are
# the shell's own and are unset before every return.
#
# A user's function named builtin, or a builtin that was disabled (enable -n
# read, zsh's disable read), must never lead the function astray: the
# folder and the names are plain assignments, the file is made and tested
# with keywords ([[ ]] and a bare redirection), noclobber is checked in $-
# before a file is made, a line that was not read is told from an empty one
# by a value no read leaves, and a cd is checked to have entered the
# directory. What cannot be done so fails, never returns 0 without a move.
#
# Every step is safe under set -e, set -u, noclobber and zsh's err_return:
# nothing that can fail stands outside a condition or an || list. In zsh,
# emulate -L gives the function zsh's own options for its duration (no
# err_return, no_unset, clobber_empty or sh_word_split of the user's) and
# puts the user's back when it returns. The user's noclobber is remembered
# and put back by hand (in zsh, emulate -L would put it back anyway).
#
# A function named cd stands in for the shell's cd: no argument, "-", an
# option of the shell's cd, an argument that names a directory and one the
# shell's cd finds some other way (CDPATH) go to the builtin, under the
# user's own options, with its meaning and its status; anything else is a
# jump. --help and --version are answered before anything else, without
# kaz-shell. With KAZ_ECHO=1 the function prints the directory after a move,
# as kaz-shell shows it on a second line (control characters escaped); a
# failed write of it (a closed or full output) changes no status: the move
# was made.
#@ for each function
# shellcheck disable=SC1003,SC2016 # the help and the paths are quoted whole: quotes, backslashes and $ in them are text
{NAME}() {
    case $# in 0) {BUILTIN} cd || return; return 0 ;; esac  #@ cd
    case $1 in -|--|-[LPe@]*) builtin cd "$@" || return; return 0 ;; esac  #@ bash cd
    case $1 in -|--|-[qsLP]*|[+-][0-9]*) builtin cd "$@" || return; return 0 ;; esac  #@ zsh cd
    case $1 in -|--|-[LP]*) command cd "$@" || return; return 0 ;; esac  #@ sh cd
    if [[ -d $1 ]]; then builtin cd "$@" || return; return 0; fi  #@ bash zsh cd
    if command test -d "$1"; then command cd "$@" || return; return 0; fi  #@ sh cd
    case ${1-} in -h|--help|--version)
        case $1 in
        --version) {BUILTIN} printf '%s\n' {VERSION} ;;
        *) {BUILTIN} printf '%s\n' {HELP} ;;
        esac
        return 0 ;;
    esac
    if {BUILTIN} cd "$@" 2> /dev/null; then return 0; fi  #@ cd
    builtin emulate -L zsh  #@ zsh
    builtin setopt no_multibyte  #@ zsh
    {LOCAL} __kaz_folder __kaz_file __kaz_try __kaz_name __kaz_bytes __kaz_byte __kaz_dir __kaz_shown __kaz_status __kaz_noclobber  #@ bash zsh
    __kaz_folder=${TMPDIR:-/tmp} __kaz_file='' __kaz_shown='' __kaz_status=0 __kaz_noclobber=''  #@ bash zsh
    # No line that read gives holds a line feed.
    __kaz_dir=$'\n'  #@ bash zsh
    __kaz_dir='' __kaz_shown='' __kaz_status=0  #@ sh
    if [[ ! -x {KS} ]]; then  #@ bash zsh
    if command test ! -x {KS}; then  #@ sh
        {BUILTIN} printf '%s\n' {CANNOT_RUN} >&2
        {BUILTIN} unset __kaz_dir __kaz_shown __kaz_status  #@ sh
        return 1
    fi
    case $- in *C*) __kaz_noclobber=1 ;; esac  #@ bash zsh
    {BUILTIN} set -C  #@ bash zsh
    for __kaz_try in 1 2 3 4 5 6 7 8 9 10; do  #@ bash zsh
        case $- in *C*) ;; *) break ;; esac  #@ bash zsh
        __kaz_name=${SRANDOM-}${SRANDOM-}  #@ bash
        __kaz_name=''  #@ zsh
        if IFS= builtin read -r -k 8 -u 0 __kaz_bytes < /dev/urandom 2> /dev/null; then  #@ zsh
            for __kaz_byte in ${(s::)__kaz_bytes}; do __kaz_name+=$(( #__kaz_byte )); done  #@ zsh
        fi  #@ zsh
        case $__kaz_name in '') __kaz_name=$RANDOM$RANDOM$RANDOM$RANDOM ;; esac  #@ bash zsh
        __kaz_file=$__kaz_folder/kaz.$__kaz_name.$__kaz_try  #@ bash zsh
        # A keyword, with the redirection that makes the file.
        if [[ ! -e $__kaz_file && ! -L $__kaz_file ]] && { [[ -n $__kaz_try ]] > "$__kaz_file"; } 2> /dev/null; then  #@ bash zsh
            break  #@ bash zsh
        fi  #@ bash zsh
        __kaz_file=''  #@ bash zsh
    done  #@ bash zsh
    case $__kaz_noclobber in '') {BUILTIN} set +C ;; esac  #@ bash zsh
    case $__kaz_file in '')  #@ bash zsh
        {BUILTIN} printf '%s\n' "kaz-shell: couldn't create a command file in '$__kaz_folder'" >&2  #@ bash zsh
        {BUILTIN} unset __kaz_folder __kaz_file __kaz_try __kaz_name __kaz_bytes __kaz_byte __kaz_dir __kaz_shown __kaz_status __kaz_noclobber  #@ bash zsh
        return 1 ;;  #@ bash zsh
    esac  #@ bash zsh
    # The file is open for reading before kaz-shell runs: it reads the
    # command file's name from its arguments, writes the line and removes
    # the file, and the line is read through the descriptor still open.
    # shellcheck disable=SC2094 # the file is written by kaz-shell and read after it has ended  #@ bash zsh
    { {KS} {SUB} "$__kaz_file" "$@" || __kaz_status=$?  #@ bash zsh
      IFS= {BUILTIN} read -r __kaz_dir || __kaz_dir=$'\n'  #@ bash zsh
      IFS= {BUILTIN} read -r __kaz_shown || __kaz_shown=''; } < "$__kaz_file"  #@ bash zsh
    __kaz_dir=$({KS} {SUB} - "$@") || __kaz_status=$?  #@ sh
    # The substitution holds both lines: the directory, then how it is shown.
    case $__kaz_dir in *'  #@ sh
'*) __kaz_shown=${__kaz_dir#*'  #@ sh
'} ;; esac  #@ sh
    __kaz_dir=${__kaz_dir%%'  #@ sh
'*}  #@ sh
    case $__kaz_status in
    0|1) case $__kaz_dir in
        *$'\n'*) case $__kaz_status in 0)  #@ bash zsh
            {BUILTIN} printf '%s\n' "kaz-shell: couldn't read the directory from the command file; the shell stays where it was" >&2  #@ bash zsh
            __kaz_status=1 ;; esac ;;  #@ bash zsh
        ?*) if {BUILTIN} cd -- "$__kaz_dir" && [[ . -ef $__kaz_dir ]]; then  #@ bash zsh
        ?*) if command cd -- "$__kaz_dir" && command test . -ef "$__kaz_dir"; then  #@ sh
                case $__kaz_shown in ?*) {BUILTIN} printf '%s\n' "$__kaz_shown" || __kaz_shown='' ;; esac
            else
                {BUILTIN} printf '%s\n' "kaz-shell: the shell's cd did not enter '$__kaz_dir'" >&2
                __kaz_status=1
            fi ;;
        esac ;;
    126|127) {BUILTIN} printf '%s\n' {CANNOT_RUN} >&2
        command rm -f -- "$__kaz_file" || __kaz_file=''  #@ bash zsh
        ;;
    # A signal ended kaz-shell before it could remove the file (kill -9).
    *) if [[ -e $__kaz_file ]]; then command rm -f -- "$__kaz_file" || __kaz_file=''; fi ;;  #@ bash zsh
    esac
    return "$__kaz_status"  #@ bash zsh
    {BUILTIN} set -- "$__kaz_status"  #@ sh
    {BUILTIN} unset __kaz_dir __kaz_shown __kaz_status  #@ sh
    return "$1"  #@ sh
}
#@ once
# init --prefer-exact sets KAZ_PREFER_EXACT for the shell and what it runs.
export KAZ_PREFER_EXACT=1  #@ prefer-exact
