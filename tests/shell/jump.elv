# End-to-end test of the functions in elvish.
# Run as: elvish -norc jump.elv KAZ_SHELL
# A script has no edit: module, so it takes the functions from eval's
# &on-end; the interactive shell's eval (kaz-shell init elvish | slurp) is
# seen through a terminal by shell_test. Builds its own drive map and home
# in a temporary folder; never touches the real home directory.
use str
use path

var kaz-shell = (path:abs $args[0])
var base = (mktemp -d /tmp/kaz-shell-test.XXXXXX)
mkdir -p $base/c/Games/Id $base'/c/My Docs' $base'/c/cost$5' $base/c/-dash $base"/c/quo'te" $base'/c/R&D' ^
         $base'/c/100%' $base'/c/a^b' $base/c/git-hooks $base/d/Games/Id $base/d/Work/Old ^
         $base/home $base/tmp $base/empty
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
# The exit status a call ended with: 0, or that of kaz-shell's exception.
fn status-of {|f|
    try {
        $f
        put 0
    } catch e {
        if (has-key $e[reason] exit-status) { put (to-string $e[reason][exit-status]) } else { put failed }
    }
}

var kaz~ = $nil
var kazi~ = $nil
fn load {|@init-args|
    eval ($kaz-shell init elvish $@init-args | slurp) &on-end={|ns| set kaz~ = $ns[kaz~]; set kazi~ = $ns[kazi~] }
}
load

cd $base/c
check '-m status' 0 (status-of { kaz -m > /dev/null })
check '-m stays' $base/c $pwd
check 'games status' 0 (status-of { kaz games })
check 'games' $base/c/Games $pwd
check 'd.games status' 0 (status-of { kaz d.games > /dev/null })
check 'd.games' $base/d/Games $pwd
check '.. status' 0 (status-of { kaz .. })
check '..' $base/d $pwd
check 'not found status' 1 (status-of { kaz zzz > /dev/null })
check 'not found stays' $base/d $pwd
check 'unusable drive status' 1 (status-of { kaz q.games > /dev/null })
check 'kazi, one candidate, status' 0 (status-of { kazi id })
check 'kazi, one candidate, jumps at once' $base/d/Games/Id $pwd
check 'kazi, no candidate, status' 1 (status-of { kazi zzz > /dev/null })
check 'command files removed' '' (ls -A $base/tmp | slurp)

cd $base/c
kaz docs;     check 'blank' $base'/c/My Docs' $pwd
kaz 'cost$';  check 'dollar' $base'/c/cost$5' $pwd
kaz dash;     check 'leading dash' $base/c/-dash $pwd
kaz "quo'te"; check 'quote' $base"/c/quo'te" $pwd
kaz 'r&d';    check 'ampersand' $base'/c/R&D' $pwd
kaz 100%;     check 'percent' $base'/c/100%' $pwd
kaz 'a^b';    check 'caret' $base'/c/a^b' $pwd

# --help, -h and --version: "kaz -h" searched for "-h", which git-hooks holds.
var version = (str:trim-prefix ($kaz-shell --version) 'kaz-shell ')
cd $base/c
var help = (kaz --help | slurp)
check '--help: the usage text' $true (str:contains $help 'Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]')
check '--help: where the manual is' $true (str:contains $help 'Manual:    man kaz')
check '-h is --help' $help (kaz -h | slurp)
check '-h stays' $base/c $pwd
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

check 'command files removed at the end' '' (ls -A $base/tmp | slurp)
rm -rf $base
echo $passed' passed, '$failed' failed'
if (!= $failed 0) { exit 1 }
