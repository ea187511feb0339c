# End-to-end test of the functions in elvish.
# Run as: elvish -norc jump.elv KAZ_SHELL
# A script has no edit: module, so it takes the functions from eval's
# &on-end; the interactive shell's eval (kaz-shell init elvish | slurp) is
# seen through a terminal by shell_test. Builds its own drive map and home
# in a temporary folder (tree.txt); never touches the real home directory.
# The jumps every shell makes are in cases.tsv; this script adds what is
# elvish's own.
use str
use path

var kaz-shell = (path:abs $args[0])
var here = (path:dir (path:abs (src)[name]))
var base = (mktemp -d -t kaz-shell-test.XXXXXX)
for dir [(from-lines < $here/tree.txt)] {
    if (not (or (eq $dir '') (str:has-prefix $dir '#'))) { mkdir -p $base/$dir }
}
set E:HOME = $base/home
set E:KAZ_DRIVES = 'C='$base'/c:D='$base'/d'
set E:TMPDIR = $base/tmp
var passed = 0
var failed = 0

fn check {|what expected actual|
    if (eq $expected $actual) {
        echo 'ok   '$what
        set passed = (+ $passed 1)
    } else {
        echo 'FAIL '$what': expected ['(to-string $expected)'], got ['(to-string $actual)']'
        set failed = (+ $failed 1)
    }
}
# The exit status a call ended with: 0, or that of kaz-shell's exception
# (128 and the signal's number for one a signal ended).
fn status-of {|f|
    try {
        $f
        put 0
    } catch e {
        if (has-key $e[reason] exit-status) {
            put (to-string $e[reason][exit-status])
        } elif (has-key $e[reason] signal-number) {
            put (to-string (+ 128 $e[reason][signal-number]))
        } else {
            put failed
        }
    }
}

var kaz~ = $nil
var kazi~ = $nil
fn load {|@init-args|
    eval ($kaz-shell init elvish $@init-args | slurp) &on-end={|ns| set kaz~ = $ns[kaz~]; set kazi~ = $ns[kazi~] }
}
load

# The jumps of a table, from drive C's root, with the functions given by
# name. A directory that begins with / is itself; an argument that begins
# with ~/ is given as elvish gives it. A row can be expected otherwise here.
fn run-table {|table functions &otherwise=[&]|
    cd $base/c
    for row [(from-lines < $here/$table)] {
        if (or (eq $row '') (str:has-prefix $row '#')) { continue }
        var field = [(str:split "\t" $row)]
        var function = $functions[$field[2]]
        var arguments = [(for a $field[3..] { str:replace &max=1 '~/' $E:HOME'/' $a })]
        var what = (str:join ' ' $field[2..])
        var expected = $field[0..2]
        if (has-key $otherwise $what) { set expected = $otherwise[$what] }
        var where = $base/$expected[1]
        if (str:has-prefix $expected[1] /) { set where = $expected[1] }
        check $what': status' $expected[0] (status-of { $function $@arguments > /dev/null 2>&1 })
        check $what': where' $where $pwd
    }
}
run-table cases.tsv [&kaz=$kaz~ &kazi=$kazi~]
# The same functions named cd stand in for elvish's cd, which has no "-"
# (it fails there, and the shell stays) and no CDPATH (the name is a jump).
var cd-function = $nil
eval ($kaz-shell init elvish --cmd cd | slurp) &on-end={|ns| set cd-function = $ns[cd~] }
set E:CDPATH = .:$E:HOME
run-table cd_cases.tsv [&cd=$cd-function] &otherwise=[&'cd -'=[failed c] &'cd x'=[0 'c/{x}']]
unset-env CDPATH
check 'command files removed' '' (ls -A $base/tmp | slurp)
check 'a text is never code' '' (find $base -name pwned | slurp)

# What --help, -h and --version print (the table shows that the functions
# answer them themselves and stay).
var version = (str:trim-prefix ($kaz-shell --version) 'kaz-shell ')
cd $base/c
var help = (kaz --help | slurp)
check '--help: the usage text' $true (str:contains $help 'Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]')
check '--help: where the manual is' $true (str:contains $help 'Manual:    man kaz')
check '-h is --help' $help (kaz -h | slurp)
check '--version' 'kaz '$version (kaz --version)
check 'kazi --help' $true (str:contains (kazi --help | slurp) 'Usage:    kazi [[<drive>.]<search_string>]')

# No PATH: a jump needs no command of the system.
cd $base/c
var saved-path = $E:PATH
set E:PATH = $base/empty
var st = (status-of { kaz games })
set E:PATH = $saved-path
check 'no PATH: status' 0 $st
check 'no PATH: jumps' $base/c/Games $pwd

# The command file cannot be created: the function says where, and fails.
cd $base/c
set E:TMPDIR = $base/none
var message = ''
try { kaz games } catch e { set message = (to-string $e[reason][content]) }
set E:TMPDIR = $base/tmp
check 'no temporary folder: message' "kaz-shell: couldn't create a command file in '"$base"/none'" $message
check 'no temporary folder: stays' $base/c $pwd

# kaz-shell moved away after the functions were loaded.
mkdir $base/moved
cp $kaz-shell $base/moved/kaz-shell
eval ($base/moved/kaz-shell init elvish | slurp) &on-end={|ns| set kaz~ = $ns[kaz~] }
rm $base/moved/kaz-shell
set message = ''
try { kaz games } catch e { set message = (to-string $e[reason][content]) }
check 'kaz-shell gone: message' "kaz-shell: cannot run '"$base"/moved/kaz-shell': it was moved or deleted; load the function again from where it is now" $message
check 'kaz-shell gone: stays' $base/c $pwd
load

# A function of the user's named cd: the function still moves with the builtin.
fn cd {|@a| echo 'not the builtin' }
load
kaz games
check 'cd defined by the user: jumps' $base/c/Games $pwd
del cd~

# Other names: elvish's special commands are refused, others work: a
# function named cd or put still reaches the builtins.
for option [--cmd --pick-cmd] {
    for name [jump cd put var if __kaz_x] {
        var code = ''
        var refused = $false
        try { set code = ($kaz-shell init elvish $option $name 2> /dev/null | slurp) } catch { set refused = $true }
        check $option' '$name' refused' (has-value [var if __kaz_x] $name) $refused
        if (not $refused) {
            var f = $nil
            cd $base/c
            eval $code &on-end={|ns| set f = $ns[$name'~'] }
            $f games
            check $option' '$name' works' $base/c/Games $pwd
        }
    }
}

# The functions loaded from a copy of kaz-shell that a script then takes
# the place of: kaz-shell ended by a signal (kill -9) leaves nothing behind.
cd $base/c
cp $kaz-shell $base/moved/kaz-shell
eval ($base/moved/kaz-shell init elvish | slurp) &on-end={|ns| set kaz~ = $ns[kaz~] }
echo "#!/bin/sh\nkill -9 $$" > $base/moved/kaz-shell
check 'kill -9: status' 137 (status-of { kaz games })
check 'kill -9: stays' $base/c $pwd
check 'kill -9: nothing left' '' (ls -A $base/tmp | slurp)
load

# A failure is kaz-shell's own exception, thrown where the function called
# it: elvish's traceback holds that call and the caller's line alone.
cd $base/c
try {
    kaz zzz > /dev/null
} catch e {
    var places = [(for line [(str:split "\n" (show $e | slurp))] {
        if (and (str:has-prefix $line '  ') (not (str:has-prefix $line '   '))) { put $line }
    })]
    check 'a failure: its reason' external-cmd/exited $e[reason][type]
    check 'a failure: two places in its traceback' 2 (to-string (count $places))
}

# KAZ_ECHO=1 prints where a move led, on a line of its own after the move,
# on standard output; nothing is printed without a move, or without it.
cd $base/c
set E:KAZ_ECHO = 1
check 'KAZ_ECHO=1: the directory' [$base/c/Games] [(kaz games)]
check 'KAZ_ECHO=1 after no move: only its messages' [] [(for line [(try { kaz zzz } catch { })] { if (not (str:has-prefix $line 'KAZ: ')) { put $line } })]
for value ['' 0 yes] {
    set E:KAZ_ECHO = $value
    check 'KAZ_ECHO='$value [] [(kaz games)]
}
# A control character in the name is printed escaped, as kaz-shell list
# shows it; a write of the line that fails (a closed or a full output)
# changes no status: the move was made.
set E:KAZ_ECHO = 1
mkdir $base/c/"ansi\e[31m"
kaz -m > /dev/null 2>&1
check 'KAZ_ECHO=1: a control escaped' [$base/c/ansi'\x1b[31m'] [(kaz ansi)]
cd $base/c
check "KAZ_ECHO=1, output closed: the move's status" [0 $base/c/Games] [(status-of { kaz games >&- 2> /dev/null }) $pwd]
cd $base/c
check "KAZ_ECHO=1, output full: the move's status" [0 $base/c/Games] [(status-of { kaz games > /dev/full 2> /dev/null }) $pwd]
unset-env KAZ_ECHO

check 'command files removed at the end' '' (ls -A $base/tmp | slurp)
rm -rf $base
echo $passed' passed, '$failed' failed'
if (!= $failed 0) { exit 1 }
