# End-to-end test of the shell function in fish.
# Run as: fish jump.fish KAZ_SHELL
# Builds its own drive map and home in a temporary folder (tree.txt); never
# touches the real home directory. The jumps every shell makes are in
# cases.tsv; this script adds what is fish's own.
set kaz_shell (realpath $argv[1])
set here (dirname (realpath (status filename)))
set base (mktemp -d -t kaz-shell-test.XXXXXX); or exit 1
for dir in (string match -rv '^(#|$)' < $here/tree.txt)
    mkdir -p "$base/$dir"
end
set -x HOME "$base/home"
set -x KAZ_DRIVES "C=$base/c:D=$base/d"
set -x TMPDIR "$base/tmp"
set -g failures 0
set -g passed 0

function check
    if test "$argv[2]" = "$argv[3]"
        echo "ok   $argv[1]"
        set -g passed (math $passed + 1)
    else
        echo "FAIL $argv[1]: expected '$argv[2]', got '$argv[3]'"
        set -g failures (math $failures + 1)
    end
end
function leftovers
    ls -A "$base/tmp" | string collect
end

$kaz_shell init fish | source

# The jumps of a table, from drive C's root. A directory that begins with /
# is itself; an argument that begins with ~/ is given as fish gives it.
function run_table
    cd "$base/c"
    for row in (string match -rv '^(#|$)' < $here/$argv[1])
        set -l field (string split \t -- $row)
        set -l where "$base/$field[2]"
        string match -q '/*' -- $field[2]; and set where $field[2]
        set -l command (string replace -r '^~/' "$HOME/" -- $field[3..-1])
        $command > /dev/null 2>&1
        set -l st $status
        check "$argv[2]$field[3..-1]: status" $field[1] $st
        check "$argv[2]$field[3..-1]: where" $where "$PWD"
    end
end
run_table cases.tsv ''
# The same functions named cd stand in for fish's cd; its own comes back
# from fish's functions once they are gone.
$kaz_shell init fish --cmd cd | source
set -g CDPATH . $HOME
run_table cd_cases.tsv '--cmd cd: '
set -e CDPATH
cd "$base/c"
cd -P . 2> /dev/null; check "--cmd cd: fish's cd takes no -P" "1:$base/c" "$status:$PWD"
check "--cmd cd: directories completed too" "./Games/" (complete -C 'cd ./Ga' | string replace -r '\t.*' '' | string join ' ')
functions -e cd
check "command files removed" "" (leftovers)
check "a text is never code" "" (find $base -name pwned | string collect)
check "no variable of the function left" "" (set -n | string match -r '^kaz_(folder|file|try|name|status|dir)$' | string collect)

# What --help, -h and --version print (the table shows that the functions
# answer them themselves and stay).
set -l kaz_version (string replace 'kaz-shell ' '' ($kaz_shell --version))
cd "$base/c"
set -l help (kaz --help | string collect)
check "--help: the usage text" yes (string match -q '*Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]*' -- $help; and echo yes; or echo no)
check "--help: where the manual is" yes (string match -q '*Manual:    man kaz*' -- $help; and echo yes; or echo no)
check "-h is --help" "$help" (kaz -h | string collect)
check "--version" "kaz $kaz_version" (kaz --version)
check "kazi --help" yes (kazi --help | string match -q 'Usage:    kazi [[<drive>.]<search_string>]'; and echo yes; or echo no)

# Tab completion: what fish offers for the token at the cursor.
function offered
    complete -C "$argv" | string replace -r '\t.*' '' | string join ' '
end
check "complete a last name" "Games" (offered kaz gam)
check "complete another drive" "d.Work" (offered kaz d.wo)
check "complete a name with a blank" "My Docs" (offered kaz doc)
check "complete an escaped blank" "My Docs" (offered 'kaz my\\ d')
check "complete shows the path" "My Docs	$base/c/My Docs" (complete -C 'kaz doc')
check "complete repeated last names as paths" "/Old/Notes /Work/Notes" (offered kaz note | string split ' ' | sort | string join ' ')
check "complete a dash: the switches" "-m -y --help --version" (offered kaz -)
check "complete a dash for kazi" "--help --version" (offered kazi -)
check "complete nothing for a move up" "" (offered kaz ..)
check "complete no file names" "" (offered kaz zzz)

# One process a jump: no command of the system is needed.
cd "$base/c"
set -l saved_path $PATH; set PATH "$base/empty"
kaz games;                   set -l st $status
set PATH $saved_path;        check "no PATH: status" 0 $st; check "no PATH: jumps" "$base/c/Games" "$PWD"

# The command file cannot be created: the function says where, and fails.
cd "$base/c"
set TMPDIR "$base/none"
set -l message (kaz games 2>&1 | string collect); set -l st $pipestatus[1]
set TMPDIR "$base/tmp"
check "no temporary folder: status" 1 $st; check "no temporary folder: stays" "$base/c" "$PWD"
check "no temporary folder: message" "kaz-shell: couldn't create a command file in '$base/none'" "$message"

# The functions loaded from a copy of kaz-shell that a script then takes
# the place of: what they hand kaz-shell, and what they do when it ends as
# the script ends it.
function stand_in
    mkdir -p "$base/stand-in"; and cp $kaz_shell "$base/stand-in/kaz-shell"
    "$base/stand-in/kaz-shell" init fish | source
    printf '#!/bin/sh\n%s\n' $argv[1] > "$base/stand-in/kaz-shell"
end

# The names are fish's random numbers, in TMPDIR: the names a pid gives
# cannot stop a jump. An empty TMPDIR counts as unset. All are removed.
stand_in "printf '%s\\n' \"\$2\" >> '$base/names'; exec '$kaz_shell' \"\$@\""
cd "$base/c"
for try in 1 2 3 4 5; touch $base/tmp/kaz.$fish_pid.$try; end
kaz games;                   check "names taken: jumps" "$base/c/Games" "$PWD"
rm -f $base/tmp/kaz.$fish_pid.*
set TMPDIR ''
kaz games;                   check "empty TMPDIR: jumps" "$base/c/Games" "$PWD"
set TMPDIR "$base/tmp"
set -l names (cat $base/names)
check "random names: in TMPDIR, then /tmp" "$base/tmp /tmp" (dirname $names | string join ' ')
check "random names: not the pid's" "" (string match "*.$fish_pid.*" -- $names)
check "random names: removed" "" (ls $names 2> /dev/null)
rm -f $base/names

# kaz-shell ended by a signal before it could remove anything (kill -9):
# the function says so by its status and leaves nothing behind.
cd "$base/c"
stand_in 'kill -9 $$'
kaz games 2> /dev/null;      check "kill -9: status" 137 $status
check "kill -9: stays" "$base/c" "$PWD"
check "kill -9: nothing left" "" (leftovers)

# KAZ_ECHO=1 prints where a move led, on a line of its own after the move,
# on standard output; nothing is printed without a move, or without it.
$kaz_shell init fish | source
set -l printed (KAZ_ECHO=1 kaz games 2> /dev/null; echo "$status:$PWD")
check "KAZ_ECHO=1: the directory" "$base/c/Games 0:$base/c/Games" "$printed"
check "KAZ_ECHO=1 after no move" "1:$base/c/Games" (KAZ_ECHO=1 kaz zzz > /dev/null 2>&1; echo "$status:$PWD")
for value in '' 0 yes
    check "KAZ_ECHO='$value'" "" (KAZ_ECHO=$value kaz games 2> /dev/null)
end
# A control character in the name is printed escaped, as kaz-shell list
# shows it; a write of the line that fails (a closed or a full output)
# changes no status: the move was made.
mkdir $base/c/ansi\e\[31m; and kaz -m > /dev/null 2>&1
check "KAZ_ECHO=1: a control escaped" "$base/c/ansi\\x1b[31m" (KAZ_ECHO=1 kaz ansi 2> /dev/null)
cd $base/c
KAZ_ECHO=1 kaz games >&- 2> /dev/null; check "KAZ_ECHO=1, output closed: the move's status" "0:$base/c/Games" "$status:$PWD"
cd $base/c
KAZ_ECHO=1 kaz games > /dev/full 2> /dev/null; check "KAZ_ECHO=1, output full: the move's status" "0:$base/c/Games" "$status:$PWD"

# kaz-shell moved away after the function was loaded.
cd "$base/c"
mkdir "$base/moved"; and cp $kaz_shell "$base/moved/kaz-shell"
"$base/moved/kaz-shell" init fish | source
rm "$base/moved/kaz-shell"
set -l message (kaz games 2>&1 | string collect); set -l st $pipestatus[1]
check "kaz-shell gone: status" 1 $st; check "kaz-shell gone: stays" "$base/c" "$PWD"
check "kaz-shell gone: message" "kaz-shell: cannot run '$base/moved/kaz-shell': it was moved or deleted; load the function again from where it is now" "$message"

# kaz-shell alone, in a folder of its own: the tool's logic is in it, so it
# needs no program beside it.
set -l odd (printf 'odd\033]0;title\007')
mkdir -p "$base/$odd/bin"; and cp $kaz_shell "$base/$odd/bin/kaz-shell"
"$base/$odd/bin/kaz-shell" init fish | source
kaz games > /dev/null; set -l st $status
check "kaz-shell alone: status" 0 $st; check "kaz-shell alone: moves" "$base/c/Games" "$PWD"
check "kaz-shell alone: command files removed" "" (leftovers)
cd "$base/c"
$kaz_shell init fish | source

# Other function names. Names the function relies on either work (it reaches
# them past functions) or are refused with a word; none makes it call itself.
$kaz_shell init fish --cmd jump | source
jump games;                  check "--cmd jump" "$base/c/Games" "$PWD"
for option in --cmd --pick-cmd
    for name in builtin command set test read return begin end if printf cd true contains switch kaz-shell
        set -l code ($kaz_shell init fish $option $name 2>&1 | string collect); set -l st $pipestatus[1]
        if test $st -eq 2
            check "$option $name: refused with a word" yes (string match -q "kaz-shell: $option '$name' cannot name the fish function*" -- $code; and echo yes; or echo no)
        else
            set -l outcome (cd "$base/c"; and timeout 10 fish -c "$code
                $name games; set s1 \$status; set TMPDIR $base/none; $name games 2>/dev/null; echo \"\$s1:\$status:\$PWD\"" 2>&1 | string collect)
            check "$option $name: works" "0:1:$base/c/Games" "$outcome"
            contains $name builtin command set test read return begin end if switch; and check "$option $name: refused" refused accepted
        end
    end
end

# A directory line longer than a read buffer: 18 names of 125 % each, 2,268
# characters, which the list writes as a quoted line of 4,524.
set -l name (string repeat -n 125 %)
set -l deep "$base/e"
mkdir "$deep"
for level in (seq 18)
    set deep "$deep/$name"
    mkdir "$deep"
end
set -x KAZ_DRIVES "C=$base/c:D=$base/d:E=$base/e"
kaz -me > /dev/null
kaz "e.$name";               check "long line: status" 0 $status; check "long line: jumps" "$deep" "$PWD"
cd /

rm -rf "$base"
echo "$passed passed, $failures failed"
test $failures -eq 0
