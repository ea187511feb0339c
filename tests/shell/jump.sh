# End-to-end test of the shell function in a POSIX shell (bash, zsh, dash).
# Run as: SHELL jump.sh KAZ_SHELL INIT_NAME SHELL
#   INIT_NAME is what kaz-shell init is asked for (bash, zsh or sh), SHELL the
#   shell that runs this script, started again for the --cmd cases.
# Builds its own drive map and home in a temporary folder (tree.txt); never
# touches the real home directory. The jumps every shell makes are in
# cases.tsv; this script adds what is the POSIX shells' own.
kaz_shell=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
shell_name=${2:-sh}
shell_binary=${3:-sh}
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-shell-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
while IFS= read -r dir; do
    case $dir in ''|'#'*) ;; *) mkdir -p "$base/$dir" ;; esac
done < "$here/tree.txt"
export HOME="$base/home" KAZ_DRIVES="C=$base/c:D=$base/d" TMPDIR="$base/tmp"
results=$base/results
: > "$results"

check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
        echo ok >> "$results"
    else
        echo "FAIL $1: expected '$2', got '$3'"
        echo FAIL >> "$results"
    fi
}
contains() { case $2 in *"$1"*) echo yes ;; *) echo no ;; esac; }
clobber_state() { case $- in *C*) echo on ;; *) echo off ;; esac; }
leftovers() { ls -A "$base/tmp"; }

eval "$("$kaz_shell" init "$shell_name")"

# The jumps of a table (cases.tsv, cd_cases.tsv), from drive C's root. A
# row that expects success is called bare: under set -e or err_return any
# failure inside the function would end the run there, which the marker of
# the mode's end shows. A directory that begins with / is itself; an
# argument that begins with ~/ is given as the shell gives it.
tab=$(printf '\t')
run_table() {  # run_table TABLE MODE
    case_mode=$2
    cd "$base/c"
    while IFS= read -r row <&3; do
        case $row in ''|'#'*) continue ;; esac
        set --
        while :; do
            case $row in
            *"$tab"*) field=${row%%"$tab"*}; row=${row#*"$tab"} ;;
            *) field=$row; row='' ;;
            esac
            case $field in "~/"*) field=$HOME/${field#"~/"} ;; esac
            set -- "$@" "$field"
            case $row in '') break ;; esac
        done
        want_status=$1 want_dir=$2
        case $want_dir in /*) ;; *) want_dir=$base/$want_dir ;; esac
        shift 2
        if [ "$want_status" = 0 ]; then
            "$@" > /dev/null; st=$?
        else
            st=0; "$@" > /dev/null 2>&1 || st=$?
        fi
        check "$case_mode: $*: status" "$want_status" "$st"
        check "$case_mode: $*: where" "$want_dir" "$PWD"
    done 3< "$here/$1"
}

# The table under each option a user may have set: a successful jump never
# ends the shell or the calling function, and the function leaves
# noclobber as it found it.
core_checks() {  # core_checks MODE NOCLOBBER
    run_table cases.tsv "$1"
    # The same functions named cd stand in for the shell's cd.
    eval "$("$kaz_shell" init "$shell_name" --cmd cd)"
    CDPATH=.:$HOME
    run_table cd_cases.tsv "$1 --cmd cd"
    unset CDPATH
    cd "$base/c/Games"
    cd -P .. > /dev/null;  check "$1 --cmd cd: cd -P ..: the shell's option" "0:$base/c" "$?:$PWD"
    unset -f cd
    check "$1: noclobber as it was" "$2" "$(clobber_state)"
    check "$1: command files removed" "" "$(leftovers)"
    echo "complete $1" >> "$results"
}
for mode in plain errexit nounset noclobber err_return; do
    [ "$mode" = err_return ] && [ "$shell_name" != zsh ] && continue
    (
        case $mode in
        errexit) set -e ;;
        nounset) set -u ;;
        noclobber) set -C ;;
        err_return) setopt err_return no_unset ;;
        esac
        core_checks "$mode" "$(clobber_state)"
    )
    check "$mode: the shell went on to the end" yes "$(contains "complete $mode" "$(cat "$results")")"
done

check "a text is never code" "" "$(find "$base" -name pwned)"

# A wrong use of kazi says why.
check "kazi, two texts: message" "kaz-shell: pick takes one search argument" "$(kazi a b 2>&1)"

# What --help, -h and --version print (the table shows that the functions
# answer them themselves and stay).
version=$("$kaz_shell" --version); version=${version#kaz-shell }
cd "$base/c"
help=$(kaz --help)
check "--help: the usage text" yes "$(contains 'Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]' "$help")"
check "--help: where the manual is" yes "$(contains 'Manual:    man kaz' "$help")"
check "-h is --help" "$help" "$(kaz -h)"
check "--version" "kaz $version" "$(kaz --version)"
check "kazi --help" yes "$(contains 'Usage:    kazi [[<drive>.]<search_string>]' "$(kazi --help)")"
check "kazi --version" "kaz $version" "$(kazi --version)"
# Named otherwise, the functions give their help in the names chosen, and
# the picker is named after the jump unless it is named itself.
eval "$("$kaz_shell" init "$shell_name" --cmd cd)"
help=$(cd --help)
check "--cmd cd --help: the usage in its name" yes "$(contains 'Usage:    cd [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]' "$help")"
check "--cmd cd --help: the examples in its name" yes "$(contains 'Examples: cd ..., cd games, cd -m, cd -y c./os2.sys' "$help")"
check "--cmd cd --help: the picker, cdi" yes "$(contains '  cdi <search_string>: pick one' "$help")"
check "--cmd cd: cdi --help" yes "$(contains 'Usage:    cdi [[<drive>.]<search_string>]' "$(cdi --help)")"
check "--cmd cd: cdi --help names cd" yes "$(contains 'It reads the list only: cd -m compiles it.' "$(cdi --help)")"
unset -f cd cdi

# Tab completion (bash; zsh's is seen through a terminal by shell_test).
if [ "$shell_name" = bash ]; then . "$here/complete.bash" || check "complete.bash" read unread; fi

# One process a jump: no command of the system is needed.
saved_path=$PATH; PATH=$base/empty
kaz games;                   st=$?
PATH=$saved_path;            check "no PATH: status" 0 "$st"; check "no PATH: jumps" "$base/c/Games" "$PWD"

# The functions loaded from a copy of kaz-shell that a script then takes
# the place of: what they hand kaz-shell, and what they do when it ends as
# the script ends it.
stand_in() {  # stand_in SCRIPT
    mkdir -p "$base/stand-in" && cp "$kaz_shell" "$base/stand-in/kaz-shell" &&
        eval "$("$base/stand-in/kaz-shell" init "$shell_name")" &&
        printf '#!/bin/sh\n%s\n' "$1" > "$base/stand-in/kaz-shell"
}
recording="printf '%s\\n' \"\$2\" >> '$base/names'; exec '$kaz_shell' \"\$@\""

if [ "$shell_name" = sh ]; then
    # sh has no random source: kaz-shell makes no file, so no folder is
    # needed and no name that another user made first can stop a jump.
    cd "$base/c"
    TMPDIR=$base/none
    kaz games > /dev/null 2>&1; st=$?
    TMPDIR=$base/tmp
    check "no temporary folder needed: status" 0 "$st"; check "no temporary folder needed: jumps" "$base/c/Games" "$PWD"
    for try in 1 2 3 4 5; do : > "$base/tmp/kaz.$$.$try"; done
    kaz d.games > /dev/null 2>&1; st=$?
    check "names taken: status" 0 "$st"; check "names taken: jumps" "$base/d/Games" "$PWD"
    rm -f "$base/tmp/kaz.$$."*
    stand_in "$recording"
    kaz c.games > /dev/null 2>&1
    check "the call: no file" "-" "$(cat "$base/names")"
    rm -f "$base/names"
else
    # The command file cannot be created: the function says where, and fails.
    cd "$base/c"
    TMPDIR=$base/none
    message=$(kaz games 2>&1);   st=$?
    TMPDIR=$base/tmp
    check "no temporary folder: status" 1 "$st"; check "no temporary folder: stays" "$base/c" "$PWD"
    check "no temporary folder: message" "kaz-shell: couldn't create a command file in '$base/none'" "$message"

    # The names are random: the same process with the same $RANDOM (two
    # subshells, seeded alike) names two files, in TMPDIR; an empty TMPDIR
    # counts as unset. All are removed.
    stand_in "$recording"
    (RANDOM=7; kaz games); (RANDOM=7; kaz games)
    TMPDIR=
    kaz games
    TMPDIR=$base/tmp
    { read -r first; read -r second; read -r third; } < "$base/names"
    check "random names: in TMPDIR" "$base/tmp:$base/tmp" "${first%/*}:${second%/*}"
    check "random names: not the same" yes "$([ "$first" != "$second" ] && echo yes)"
    check "random names: not the pid's" no "$(contains ".$$." "$first$second")"
    check "empty TMPDIR: /tmp used" /tmp "${third%/*}"
    check "random names: removed" no "$([ -e "$first" ] || [ -e "$second" ] || [ -e "$third" ] && echo yes || echo no)"
    rm -f "$base/names"
fi

# kaz-shell ended by a signal before it could remove anything (kill -9):
# the function says so by its status and leaves nothing behind.
cd "$base/c"
stand_in 'kill -9 $$'
st=0; kaz games 2> /dev/null || st=$?
check "kill -9: status" 137 "$st"; check "kill -9: stays" "$base/c" "$PWD"
check "kill -9: nothing left" "" "$(leftovers)"

# A user's function named builtin, or a builtin disabled: the function never
# works outside TMPDIR and never returns 0 without a move. Run where / is not
# writable (as nobody when the tests run as root), so that a function that
# went astray could not write there either.
if [ "$shell_name" != sh ]; then
    as_user() {
        if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
    }
    chmod 755 "$base"
    mkdir -m 1777 "$base/open"
    code=$("$kaz_shell" init "$shell_name")
    # bash's builtin can be a function that passes everything on (its
    # locals then vanish with it); one that does nothing stops the jump.
    passing='builtin() { command builtin "$@"; }' disabled='enable -n read'
    [ "$shell_name" = zsh ] && passing='' disabled='disable read'
    for setting in $([ -n "$passing" ] && echo passing) nothing disabled; do
        case $setting in
        passing) setting=$passing want=0:$base/c/Games ;;
        nothing) setting='builtin() { return 0; }' want=1:$base/c ;;
        disabled) setting=$disabled want=1:$base/c ;;
        esac
        outcome=$(cd "$base/c" && TMPDIR=$base/open as_user timeout 10 "$shell_binary" -c \
            "eval \"\$1\"; $setting; kaz games > /dev/null 2> '$base/open/err'; echo \"\$?:\$PWD\"" sh "$code")
        check "$setting: status and place" "$want" "$outcome"
        check "$setting: nothing left" "err" "$(ls -A "$base/open")"
        case $setting in "$disabled")
            check "$setting: says so" yes "$(contains "couldn't read the directory" "$(cat "$base/open/err")")" ;;
        esac
        rm -f "$base/open/err"
    done
fi

# KAZ_ECHO=1 prints where a move led, on a line of its own after the move,
# on standard output; a move that did not happen prints nothing, and
# nothing is printed without it.
eval "$("$kaz_shell" init "$shell_name")"
printed=$(KAZ_ECHO=1 kaz games 2> /dev/null; echo "$?:$PWD")
check "KAZ_ECHO=1: the directory" "$base/c/Games
0:$base/c/Games" "$printed"
check "KAZ_ECHO=1 after no move" "1:$base/c" "$(KAZ_ECHO=1 kaz zzz > /dev/null 2>&1; echo "$?:$PWD")"
check "KAZ_ECHO=1 after a move up" "$base/c" "$(cd "$base/c/Games" && KAZ_ECHO=1 kaz . 2> /dev/null)"
for value in '' 0 yes; do
    check "KAZ_ECHO='$value'" "" "$(KAZ_ECHO=$value kaz games 2> /dev/null)"
done
# A control character in the name is printed escaped, as kaz-shell list
# shows it; a write of the line that fails (a closed or a full output)
# changes no status: the move was made.
mkdir "$base/c/ansi$(printf '\033')[31m" && kaz -m > /dev/null 2>&1
check "KAZ_ECHO=1: a control escaped" "$base/c/ansi\\x1b[31m" "$(KAZ_ECHO=1 kaz ansi 2> /dev/null)"
check "KAZ_ECHO=1, output closed: the move's status" "0:$base/c/Games" "$(KAZ_ECHO=1 kaz games >&- 2> /dev/null; echo "$?:$PWD")"
check "KAZ_ECHO=1, output full: the move's status" "0:$base/c/Games" "$(KAZ_ECHO=1 kaz games > /dev/full 2> /dev/null; echo "$?:$PWD")"

# kaz-shell moved away after the function was loaded.
cd "$base/c"
mkdir "$base/moved" && cp "$kaz_shell" "$base/moved/kaz-shell"
eval "$("$base/moved/kaz-shell" init "$shell_name")"
rm "$base/moved/kaz-shell"
message=$(kaz games 2>&1);   st=$?
check "kaz-shell gone: status" 1 "$st"; check "kaz-shell gone: stays" "$base/c" "$PWD"
check "kaz-shell gone: message" "kaz-shell: cannot run '$base/moved/kaz-shell': it was moved or deleted; load the function again from where it is now" "$message"

# kaz-shell alone, in a folder of its own: the tool's logic is in it, so it
# needs no program beside it.
odd=$(printf 'odd\033]0;title\007')
mkdir -p "$base/$odd/bin" && cp "$kaz_shell" "$base/$odd/bin/kaz-shell"
eval "$("$base/$odd/bin/kaz-shell" init "$shell_name")"
kaz games > /dev/null;        st=$?
check "kaz-shell alone: status" 0 "$st"; check "kaz-shell alone: moves" "$base/c/Games" "$PWD"
check "kaz-shell alone: command files removed" "" "$(leftovers)"
cd "$base/c"
eval "$("$kaz_shell" init "$shell_name")"

# Other function names. Names the function relies on either work (it reaches
# them past functions) or are refused with a word; none makes it call itself.
eval "$("$kaz_shell" init "$shell_name" --cmd jump --pick-cmd pickone)"
jump games;                  check "--cmd jump" "$base/c/Games" "$PWD"
pickone id;                  check "--pick-cmd pickone" "$base/c/Games/Id" "$PWD"
cd "$base/c"
# The picking function goes the same way: with one candidate ("games") it
# jumps at once.
failing=games
[ "$shell_name" = sh ] && failing=q.games
for option in --cmd --pick-cmd; do
    for name in command set return exec eval unset break if builtin printf read cd test local true emulate kaz-shell __kaz_x; do
        case $name in
        command|set|return|exec|eval|unset|break|if|__kaz_x) must_refuse=yes ;;
        builtin) must_refuse=$([ "$shell_name" = sh ] && echo no || echo yes) ;;
        *) must_refuse=no ;;
        esac
        code=$("$kaz_shell" init "$shell_name" "$option" "$name" 2>&1); st=$?
        if [ "$st" = 2 ]; then
            outcome=$(contains "kaz-shell: $option '$name' cannot name the $shell_name function" "$code")
            check "$option $name: refused with a word" yes "$outcome"
        else
            # The second call fails: in a missing TMPDIR, or (sh, which needs
            # none) on a drive that cannot be used.
            outcome=$(cd "$base/c" && timeout 10 "$shell_binary" -c "eval \"\$1\"; $name games; s1=\$?; TMPDIR=$base/none; $name $failing 2>/dev/null; echo \"\$s1:\$?:\$PWD\"" sh "$code" 2>&1)
            check "$option $name: works" "0:1:$base/c/Games" "$outcome"
            [ "$must_refuse" = yes ] && check "$option $name: refused" refused accepted
        fi
    done
done
message=$("$kaz_shell" init "$shell_name" --cmd kz --pick-cmd kz 2>&1); st=$?
check "one name for both: refused" "2:kaz-shell: --cmd and --pick-cmd name the same function 'kz'; choose two names" "$st:$message"

# A directory line longer than a read buffer: 18 names of 125 % each, 2,268
# characters, which the list writes as a quoted line of 4,524.
mkdir -p "$base/e"
hundred=%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%
name=$hundred%%%%%%%%%%%%%%%%%%%%%%%%%
deep=$base/e
for level in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18; do deep=$deep/$name; mkdir "$deep"; done
export KAZ_DRIVES="C=$base/c:D=$base/d:E=$base/e"
kaz -me > /dev/null
kaz "e.$name";               check "long line: status" 0 "$?"; check "long line: jumps" "$deep" "$PWD"
cd "$base/c"

# Up from a directory deeper than one path can name (21 names of 200 bytes,
# reached a name at a time): one and two levels up, never the file system's root. The
# drive's root is given as the system has it, as -P leaves PWD; dash's cd
# cannot go below PATH_MAX without -P.
croot=$(cd -P "$base/c" && pwd)
saved_drives=$KAZ_DRIVES; export KAZ_DRIVES="C=$croot"
n=nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn
n=$n$n
descend() { cd -P "$croot" && for level in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21; do mkdir -p "$n" && cd -P "$n" || return 1; done; }
descend;                     check "deep: reached" yes "$([ "${#PWD}" -gt 4096 ] && echo yes)"
up1=${PWD%/*}; up2=${up1%/*}
kaz .;                       check "deep: . status" 0 "$?"; check "deep: . goes up one" "$up1" "$PWD"
descend
kaz ..;                      check "deep: .. status" 0 "$?"; check "deep: .. goes up two" "$up2" "$PWD"
KAZ_DRIVES=$saved_drives
cd "$base/c"

# Up from a directory whose parent has been removed too: kaz-shell says which
# move failed and the shell stays; with only the leaf gone both work.
mkdir -p "$base/c/A/B/C" && cd "$base/c/A/B/C" && rm -r "$base/c/A/B"
st=0; kaz .. 2> "$base/err" || st=$?
check "parent gone: status" 1 "$st"; check "parent gone: stays" "$base/c/A/B/C" "$PWD"
check "parent gone: message" "kaz-shell: the system cannot find the path specified: \\A\\B" "$(sort -u "$base/err")"
mkdir -p "$base/c/A/B/C" && cd "$base/c/A/B/C" && rmdir "$base/c/A/B/C"
kaz .;                       check "leaf gone: . status" 0 "$?"; check "leaf gone: ." "$base/c/A/B" "$PWD"
mkdir -p "$base/c/A/B/C" && cd "$base/c/A/B/C" && rmdir "$base/c/A/B/C"
kaz ..;                      check "leaf gone: .. status" 0 "$?"; check "leaf gone: .." "$base/c/A" "$PWD"
cd "$base/c"

passed=$(grep -c '^ok' "$results")
failed=$(grep -c '^FAIL' "$results")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
