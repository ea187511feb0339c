# The archive of the static Linux programs as users get it, made by cpack -G
# TGZ in a Release build: named for the version and the processor, holding
# one folder laid out as a prefix (the programs, the manual page, the
# documents) and nothing else; its programs are of that processor and load
# no library; unpacked anywhere, its kaz-shell jumps, in a new bash, or
# under the emulator given for another processor, where it is kaz-shell's
# own jump for a command substitution (jump -).
# Run as: sh tgz.sh BUILD_DIR PROCESSOR [EMULATOR]
# shellcheck disable=SC2016 # the code for the new bash is quoted for it
build=$(cd "$1" && pwd) || exit 1
processor=$2
emulator=${3:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-tgz-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
. "$(dirname "$0")/../check.sh"
. "$(dirname "$0")/make_package.sh"
name=kaz-$version-linux-$processor
archive=$build/$name.tar.gz
make_package TGZ "$archive"
check "the contents" "\
$name/bin/kaz-shell
$name/libexec/kaz/kaz
$name/share/doc/kaz/LICENSE
$name/share/doc/kaz/README.md
$name/share/doc/kaz/bench/README.md
$name/share/doc/kaz/docs/charts/compile.svg
$name/share/doc/kaz/docs/charts/deep.svg
$name/share/doc/kaz/docs/charts/jump.svg
$name/share/doc/kaz/docs/charts/search.svg
$name/share/doc/kaz/docs/design.md
$name/share/doc/kaz/docs/performance.md
$name/share/doc/kaz/docs/usage.md
$name/share/man/man1/kaz-shell.1
$name/share/man/man1/kaz.1" "$(tar tzf "$archive" | grep -v '/$' | LC_ALL=C sort)"

tar xzf "$archive" -C "$base" || exit 1
root=$base/$name
case $processor in
    x86_64) machine="X86-64" ;;
    aarch64) machine="AArch64" ;;
    *) machine=$processor ;;
esac
for program in bin/kaz-shell libexec/kaz/kaz; do
    check "$program is for $processor" "$machine" "$(readelf -h "$root/$program" | sed -n 's/^ *Machine: *\(Advanced Micro Devices \)\{0,1\}//p')"
    check "$program loads no library and needs no loader" "" "$(readelf -l -d "$root/$program" | grep -E 'NEEDED|INTERP')"
done
check "the manual page" "$(cat "$source_dir/docs/kaz.1")" "$(cat "$root/share/man/man1/kaz.1")"

home=$base/home
mkdir -p "$base/c/Games" "$base/c/Work" "$home" "$base/tmp"
if [ -z "$emulator" ]; then
    check "a jump" "$base/c/Games" "$(cd "$base/c" && env -i HOME="$home" PATH="$root/bin:/usr/bin:/bin" TERM=dumb \
        KAZ_DRIVES="C=$base/c" TMPDIR="$base/tmp" bash --norc -c 'eval "$(kaz-shell init bash)" && kaz -m > /dev/null && kaz games && echo "$PWD"')"
else
    check "a jump, under $emulator" "$base/c/Games" "$(cd "$base/c" && env -i HOME="$home" PATH=/usr/bin:/bin \
        KAZ_DRIVES="C=$base/c" TMPDIR="$base/tmp" "$emulator" "$root/bin/kaz-shell" jump - games 2> /dev/null)"
fi
[ "$failures" -eq 0 ]
