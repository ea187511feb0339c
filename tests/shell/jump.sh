# End-to-end test of the shell function in a POSIX shell (bash, zsh, dash).
# Run as: SHELL_TO_TEST jump.sh KAZ_SHELL
# Builds its own drive map and home in a temporary folder; never touches the
# real home directory.
kaz_shell=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shell_name=${2:-sh}
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-shell-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
mkdir -p "$base/c/Games/Id" "$base/c/My Docs" "$base/c/cost\$5" "$base/c/-dash" "$base/c/quo'te" "$base/c/R&D" "$base/c/100%" "$base/c/a^b" \
         "$base/d/Games/Id" "$base/d/Work/Old" "$base/home" "$base/tmp"
export HOME="$base/home" KAZ_DRIVES="C=$base/c:D=$base/d" TMPDIR="$base/tmp"
failures=0
passed=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
        passed=$((passed + 1))
    else
        echo "FAIL $1: expected '$2', got '$3'"
        failures=$((failures + 1))
    fi
}

eval "$("$kaz_shell" init "$shell_name")"
cd "$base/c" || exit 1

kaz -m > /dev/null;          check "-m status" 0 "$?";        check "-m stays" "$base/c" "$PWD"
kaz games;                   check "games status" 1 "$?";     check "games" "$base/c/Games" "$PWD"
kaz d.games > /dev/null;     check "d.games" "$base/d/Games" "$PWD"
kaz ..;                      check ".. status" 0 "$?";        check ".." "$base/d" "$PWD"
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
kaz zzz > /dev/null;         check "not found status" 0 "$?"; check "not found stays" "$base/c/a^b" "$PWD"
check "command files removed" "" "$(ls -A "$base/tmp")"

# Another function name.
eval "$("$kaz_shell" init "$shell_name" --cmd jump)"
jump games;                  check "--cmd jump" "$base/c/Games" "$PWD"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
