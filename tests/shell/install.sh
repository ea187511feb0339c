# The installed layout: kaz-shell is the only program on PATH, the program
# itself lies off it in libexec/kaz, and the function from the installed
# kaz-shell finds it there.
# Run as: sh install.sh CMAKE BUILD_DIR
cmake=$1
build=$2
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-install-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
failures=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
    else
        echo "FAIL $1: expected '$2', got '$3'"
        failures=$((failures + 1))
    fi
}

"$cmake" --install "$build" --prefix "$base/prefix" > /dev/null || exit 1
check "bin holds kaz-shell alone" kaz-shell "$(ls "$base/prefix/bin")"
check "the program in libexec/kaz" yes "$([ -x "$base/prefix/libexec/kaz/kaz" ] && echo yes)"
check "the man page" yes "$([ -f "$base/prefix/share/man/man1/kaz.1" ] && echo yes)"

mkdir -p "$base/c/Games" "$base/home" "$base/tmp"
export HOME="$base/home" KAZ_DRIVES="C=$base/c" TMPDIR="$base/tmp"
cd "$base/c" || exit 1
eval "$("$base/prefix/bin/kaz-shell" init sh)"
kaz -m > /dev/null
kaz games;                   check "installed jump status" 0 "$?"; check "installed jump" "$base/c/Games" "$PWD"
[ "$failures" -eq 0 ]
