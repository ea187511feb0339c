# The jump and the picking function for sh, bash and zsh; kaz-shell init
# prints them with the words filled in (README.md in this folder says how).
#
# Each jump costs the shell one process, kaz-shell jump (or pick): the
# function creates the command file with its own noclobber redirection,
# opens it for reading, makes the call, reads the one line kaz-shell left in
# it, and changes directory with the builtin cd. Status 0 or 1 from kaz-shell
# means "go to the line, if there is one"; 126 or 127 means kaz-shell itself
# could not be run (it was moved or deleted since the function was loaded),
# and the command file is left to remove.
#
# {BUILTIN} reaches a builtin past a function of the same name: builtin in
# bash and zsh, command in sh (whose special builtins functions cannot
# replace), so a --cmd name never makes the function call itself. {LOCAL}
# is builtin local in bash and zsh; sh has none, so there the variables are
# the shell's own and are unset before every return (in bash and zsh that
# unsets the locals, which changes nothing).
#
# Every step is safe under set -e, set -u, noclobber and zsh's err_return:
# nothing that can fail stands outside a condition or an || list. In zsh,
# emulate -L gives the function zsh's own options for its duration (no
# err_return, no_unset, clobber_empty or sh_word_split of the user's) and
# puts the user's back when it returns. The user's noclobber is remembered
# and put back by hand (in zsh, emulate -L would put it back anyway).
#
# --help and --version are answered before anything else, without kaz-shell.
# $RANDOM joins the pid in the file's name where the shell has it.
#@ for each function
# shellcheck disable=SC1003,SC2016 # the help and the paths are quoted whole: quotes, backslashes and $ in them are text
{NAME}() {
    case ${1-} in -h|--help|--version)
        case $1 in
        --version) {BUILTIN} printf '%s\n' {VERSION} ;;
        *) {BUILTIN} printf '%s\n' {HELP} ;;
        esac
        return 0 ;;
    esac
    builtin emulate -L zsh  #@ zsh
    {LOCAL} __kaz_folder="${TMPDIR:-/tmp}" __kaz_file='' __kaz_try='' __kaz_dir='' __kaz_status=0 __kaz_noclobber=''
    if {BUILTIN} test ! -x {KS}; then
        {BUILTIN} printf '%s\n' {CANNOT_RUN} >&2
        {BUILTIN} unset __kaz_folder __kaz_file __kaz_try __kaz_dir __kaz_status __kaz_noclobber
        return 1
    fi
    case $- in *C*) __kaz_noclobber=1 ;; esac
    {BUILTIN} set -C
    for __kaz_try in 1 2 3 4 5; do
        # shellcheck disable=SC3028 # a shell without RANDOM names the file by its pid and the try alone
        __kaz_file="$__kaz_folder/kaz.$$.${RANDOM:+$RANDOM.}$__kaz_try"
        if {BUILTIN} test ! -e "$__kaz_file" && {BUILTIN} test ! -L "$__kaz_file" &&
            { {BUILTIN} : > "$__kaz_file"; } 2> /dev/null; then
            break
        fi
        __kaz_file=''
    done
    case $__kaz_noclobber in '') {BUILTIN} set +C ;; esac
    case $__kaz_file in '')
        {BUILTIN} printf '%s\n' "kaz-shell: couldn't create a command file in '$__kaz_folder'" >&2
        {BUILTIN} unset __kaz_folder __kaz_file __kaz_try __kaz_dir __kaz_status __kaz_noclobber
        return 1 ;;
    esac
    # The file is open for reading before kaz-shell runs: it reads the
    # command file's name from its arguments, writes the line and removes
    # the file, and the line is read through the descriptor still open.
    # shellcheck disable=SC2094 # the file is written by kaz-shell and read after it has ended
    { {KS} {SUB} "$__kaz_file" "$@" || __kaz_status=$?
      IFS= {BUILTIN} read -r __kaz_dir || __kaz_dir=''; } < "$__kaz_file"
    case $__kaz_status in
    0|1) case $__kaz_dir in ?*) {BUILTIN} cd -- "$__kaz_dir" || __kaz_status=1 ;; esac ;;
    126|127) {BUILTIN} printf '%s\n' {CANNOT_RUN} >&2
        command rm -f -- "$__kaz_file" ;;
    esac
    {BUILTIN} set -- "$__kaz_status"
    {BUILTIN} unset __kaz_folder __kaz_file __kaz_try __kaz_dir __kaz_status __kaz_noclobber
    return "$1"
}
