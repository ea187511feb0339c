# End-to-end test of the shell function in fish.
# Run as: fish jump.fish KAZ_SHELL
set kaz_shell (realpath $argv[1])
set base (mktemp -d /tmp/kaz-shell-test.XXXXXX); or exit 1
mkdir -p "$base/c/Games/Id" "$base/c/My Docs" "$base/c/cost\$5" "$base/c/-dash" "$base/c/quo'te" "$base/c/R&D" "$base/c/100%" "$base/c/a^b" \
         "$base/d/Games/Id" "$base/d/Work/Old" "$base/home" "$base/tmp"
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

$kaz_shell init fish | source
cd "$base/c"

kaz -m > /dev/null;          check "-m status" 0 $status;     check "-m stays" "$base/c" "$PWD"
kaz games;                   check "games status" 1 $status;  check "games" "$base/c/Games" "$PWD"
kaz d.games > /dev/null;     check "d.games" "$base/d/Games" "$PWD"
kaz ..;                      check ".. status" 0 $status;     check ".." "$base/d" "$PWD"
kaz /games/id;               check "/games/id" "$base/d/Games/Id" "$PWD"
kaz c.games/id;              check "c.games/id" "$base/c/Games/Id" "$PWD"
kaz ...;                     check "... stops at the root" "$base/c" "$PWD"
kaz docs;                    check "blank" "$base/c/My Docs" "$PWD"
kaz 'cost$';                 check "dollar" "$base/c/cost\$5" "$PWD"
kaz dash;                    check "leading dash" "$base/c/-dash" "$PWD"
kaz "quo'te";                check "quote" "$base/c/quo'te" "$PWD"
kaz 'r&d';                   check "ampersand" "$base/c/R&D" "$PWD"
kaz 100%;                    check "percent" "$base/c/100%" "$PWD"
kaz 'a^b';                   check "caret" "$base/c/a^b" "$PWD"
kaz zzz > /dev/null;         check "not found status" 0 $status
check "command files removed" "" (ls -A "$base/tmp" | string collect)

$kaz_shell init fish --cmd jump | source
jump games;                  check "--cmd jump" "$base/c/Games" "$PWD"

rm -rf "$base"
echo "$passed passed, $failures failed"
test $failures -eq 0
