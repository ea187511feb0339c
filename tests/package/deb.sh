# The Debian package as users get it, made by cpack -G DEB in a Release
# build: lintian passes it without errors; it holds exactly the files it
# should, where it should, with their modes; its manual page and changelog
# are gzipped; it depends on what its programs load and on nothing else;
# and unpacked into a scratch root (dpkg -x), its kaz-shell jumps in a new
# bash, man finds its page and --help points into the package. The package
# of a cross build is checked the same way, its programs run by the
# emulator given, which no bash can start by itself: its jump is kaz-shell's
# own, for a command substitution (jump -), and --help is the function's text.
# Run as: sh deb.sh BUILD_DIR [ARCHITECTURE EMULATOR]
# shellcheck disable=SC2016 # the code for the new bash is quoted for it
build=$(cd "$1" && pwd) || exit 1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-deb-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
. "$(dirname "$0")/../check.sh"
. "$(dirname "$0")/make_package.sh"
architecture=${2:-$(dpkg --print-architecture)}
emulator=${3:-}
deb=$build/kaz_${version}_$architecture.deb
make_package DEB "$deb"

lintian --fail-on error,warning "$deb"
check "lintian finds no error and no warning" 0 "$?"

check "its fields" "kaz $version $architecture" "$(dpkg-deb -f "$deb" Package Version Architecture | sed 's/^[^:]*: //' | tr '\n' ' ' | sed 's/ $//')"
check "the contents" "\
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/kaz-shell
drwxr-xr-x root/root ./usr/libexec/
drwxr-xr-x root/root ./usr/libexec/kaz/
-rwxr-xr-x root/root ./usr/libexec/kaz/kaz
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/kaz/
-rw-r--r-- root/root ./usr/share/doc/kaz/README.md
drwxr-xr-x root/root ./usr/share/doc/kaz/bench/
-rw-r--r-- root/root ./usr/share/doc/kaz/bench/README.md
-rw-r--r-- root/root ./usr/share/doc/kaz/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/kaz/copyright
drwxr-xr-x root/root ./usr/share/doc/kaz/docs/
drwxr-xr-x root/root ./usr/share/doc/kaz/docs/charts/
-rw-r--r-- root/root ./usr/share/doc/kaz/docs/charts/compile.svg
-rw-r--r-- root/root ./usr/share/doc/kaz/docs/charts/deep.svg
-rw-r--r-- root/root ./usr/share/doc/kaz/docs/charts/jump.svg
-rw-r--r-- root/root ./usr/share/doc/kaz/docs/charts/search.svg
-rw-r--r-- root/root ./usr/share/doc/kaz/docs/design.md
-rw-r--r-- root/root ./usr/share/doc/kaz/docs/performance.md
-rw-r--r-- root/root ./usr/share/doc/kaz/docs/usage.md
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/kaz
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
lrwxrwxrwx root/root ./usr/share/man/man1/kaz-shell.1.gz -> kaz.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/kaz.1.gz" \
    "$(dpkg-deb -c "$deb" | awk '{ $3 = $4 = $5 = ""; print }' | sed 's/   */ /' | LC_ALL=C sort -k 3)"

root=$base/root
dpkg-deb -x "$deb" "$root" || exit 1
share=$root/usr/share
check "the manual page, gzipped" "$(cat "$source_dir/docs/kaz.1")" "$(gzip -dc "$share/man/man1/kaz.1.gz")"
check "the changelog, gzipped, for this version" "kaz ($version) unstable; urgency=medium" \
    "$(gzip -dc "$share/doc/kaz/changelog.gz" | sed -n 1p)"
# The copyright file in Debian's machine-readable format: LICENSE's holders
# and its terms, the MIT licence (Debian's Expat), as the fields' lines.
copyright=$share/doc/kaz/copyright
check "the copyright file's format" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$(sed -n 1p "$copyright")"
check "the copyright's holders, LICENSE's" "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" \
    "$(grep '^Copyright: ' "$copyright")"
check "the licence of every file" "License: Expat" "$(sed -n '/^Files: \*$/,/^$/s/^License: //p' "$copyright" | sed 's/^/License: /')"
check "the licence's text, LICENSE's" "$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")" \
    "$(awk '/^License: Expat$/ { text = ""; after = 1; next } after { text = text $0 "\n" } END { printf "%s", text }' \
           "$copyright" | sed 's/^ //; s/^\.$//')"
# Maintained by the project, not a person.
check "the maintainer, the project" "The kaz project" "$(dpkg-deb -f "$deb" Maintainer | sed 's/ <.*//')"

# The shared libraries the programs load, each a dependency; none for
# programs linked whole.
needed=$(for program in "$root/usr/bin/kaz-shell" "$root/usr/libexec/kaz/kaz"; do
             readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
         done | sort -u | tr '\n' ' ')
depends=$(dpkg-deb -f "$deb" Depends)
if [ -z "$needed" ]; then
    check "no dependencies: the programs load no library" "" "$depends"
else
    case $depends in *libc6*) libc=yes ;; *) libc=no ;; esac
    check "the dependencies of programs that load $needed" yes "$libc"
fi
check "fzf suggested, for kazi" fzf "$(dpkg-deb -f "$deb" Suggests)"

# From the scratch root, in a new bash that loads the functions.
home=$base/home
mkdir -p "$base/c/Games" "$base/c/Work" "$home" "$base/tmp"
in_new_bash() {
    (cd "$base/c" && env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" TERM=dumb KAZ_DRIVES="C=$base/c" \
        TMPDIR="$base/tmp" MANPATH="$share/man" bash --norc -c 'eval "$(kaz-shell init bash)" && '"$1")
}
# kaz-shell run by the emulator, in the same environment.
emulated() {
    (cd "$base/c" && env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" TERM=dumb KAZ_DRIVES="C=$base/c" \
        TMPDIR="$base/tmp" "$emulator" "$root/usr/bin/kaz-shell" "$@")
}
if [ -z "$emulator" ]; then
    check "a jump" "$base/c/Games" "$(in_new_bash 'kaz -m > /dev/null && kaz games && echo "$PWD"')"
    help=$(in_new_bash 'kaz --help')
else
    check "a jump, under $emulator" "$base/c/Games" "$(emulated jump - games)"
    help=$(emulated function-help help jump kaz kazi)
fi
case $help in *"Manual:    man kaz ($share/man/man1/kaz.1.gz)"*) where=yes ;; *) where=no ;; esac
check "--help names the package's manual" yes "$where"
case $help in *"Documents: $share/doc/kaz/docs/usage.md"*) where=yes ;; *) where=no ;; esac
check "--help names the package's documents" yes "$where"
if command -v man > /dev/null; then
    check "man kaz" "$share/man/man1/kaz.1.gz" "$(env -i HOME="$home" PATH=/usr/bin:/bin MANPATH="$share/man" man -w kaz)"
    check "man kaz-shell" "$share/man/man1/kaz.1.gz" "$(env -i HOME="$home" PATH=/usr/bin:/bin MANPATH="$share/man" man -w kaz-shell)"
fi
[ "$failures" -eq 0 ]
