# The code kaz-shell init prints, read by the shell's own parser and, where
# it knows the shell, by shellcheck, for every set of names (the defaults,
# two others, and a function named cd) and with --prefer-exact. kaz-shell
# runs from a folder whose name holds a quote, a dollar, a bang and blanks,
# so every quoting of the path is read too.
# Run as: sh syntax.sh KAZ_SHELL SHELL (bash, zsh, sh, fish, tcsh, elvish,
# xonsh or nushell; sh is read by dash). Exits 77 when the shell is not
# installed.
kaz_shell=$1
shell=$2
parser=$shell
[ "$shell" = sh ] && parser=dash
[ "$shell" = nushell ] && parser=nu
command -v "$parser" > /dev/null || { echo "SKIP: $parser is not installed"; exit 77; }
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-syntax-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
odd="$base/it's \$HOME! a dir"
mkdir -p "$odd" && cp "$kaz_shell" "$odd/kaz-shell" || exit 1
if command -v shellcheck > /dev/null; then lint=yes; else lint=no; echo "note: shellcheck is not installed"; fi
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

for names in "" "--cmd j --pick-cmd ji" "--cmd cd" "--prefer-exact"; do
    before=$failures
    code=$base/code
    # shellcheck disable=SC2086 # the names are words to split
    "$odd/kaz-shell" init "$shell" $names > "$code" || { fail "init $shell $names: status $?"; continue; }
    what="init $shell${names:+ $names}"
    # Nothing of the function files' own form is left: no word unfilled, no mark.
    if grep -n -E '\{[A-Z][A-Z_]*\}|#@' "$code"; then fail "$what: the template shows through"; fi
    case $shell in
    bash|zsh|sh) "$parser" -n "$code" ;;
    fish) fish --no-execute "$code" ;;
    tcsh) tcsh -f -n "$code" ;;
    elvish) elvish -norc -compileonly "$code" ;;
    xonsh) KAZ_CODE=$code xonsh --no-rc -c "_ = compilex(open(\$KAZ_CODE).read(), filename=\$KAZ_CODE)" ;;
    nushell) KAZ_CODE=$code nu -n -c 'if not (nu-check --debug $env.KAZ_CODE) { exit 1 }' ;;
    *) echo "unknown shell $shell"; exit 2 ;;
    esac || fail "$what: the shell's parser refused it"
    if [ "$lint" = yes ]; then
        case $shell in
        bash) shellcheck --shell=bash "$code" || fail "$what: shellcheck" ;;
        sh) for dialect in sh dash; do shellcheck --shell=$dialect "$code" || fail "$what: shellcheck as $dialect"; done ;;
        esac
    fi
    [ "$failures" -eq "$before" ] && echo "ok   $what"
done
[ "$failures" -eq 0 ]
