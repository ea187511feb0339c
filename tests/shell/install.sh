# The installed layout: kaz-shell is the only program on PATH, the program
# itself lies off it in libexec/kaz, and the function from the installed
# kaz-shell finds it there; then the README's set-up for bash, as written, in a
# new bash: kaz-shell and man kaz work, the functions are loaded.
# Run as: sh install.sh CMAKE BUILD_DIR README
cmake=$1
build=$2
readme=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-install-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
. "$(dirname "$0")/../check.sh"

home=$base/home
prefix=$home/.local
mkdir -p "$base/c/Games" "$home" "$base/tmp"
# Component by component: a plain cmake --install writes the prefix into
# the build's install_manifest.txt, which the user's own install of this
# build left there for removing it again. Each component writes a manifest
# of its own name instead.
manifest() { if [ -e "$build/install_manifest.txt" ]; then cat "$build/install_manifest.txt"; else echo none; fi; }
manifest_before=$(manifest)
for component in program manual; do
    "$cmake" --install "$build" --prefix "$prefix" --component "$component" > /dev/null || exit 1
done
check "the build's install_manifest.txt left alone" "$manifest_before" "$(manifest)"
check "bin holds kaz-shell alone" kaz-shell "$(ls "$prefix/bin")"
check "the program in libexec/kaz" yes "$([ -x "$prefix/libexec/kaz/kaz" ] && echo yes)"
check "the man page" yes "$([ -f "$prefix/share/man/man1/kaz.1" ] && echo yes)"
check "the documents" "README.md performance.md usage.md" "$(ls "$prefix/share/doc/kaz" | tr '\n' ' ' | sed 's/ $//')"

export HOME="$home" KAZ_DRIVES="C=$base/c" TMPDIR="$base/tmp"
cd "$base/c" || exit 1
eval "$("$prefix/bin/kaz-shell" init sh)"
kaz -m > /dev/null
kaz games;                   check "installed jump status" 0 "$?"; check "installed jump" "$base/c/Games" "$PWD"
help=$(kaz --help)
case $help in *"Manual:    man kaz ($prefix/share/man/man1/kaz.1)"*) where=yes ;; *) where=no ;; esac
check "--help names the installed manual" yes "$where"
case $help in *"Documents: $prefix/share/doc/kaz/usage.md"*) where=yes ;; *) where=no ;; esac
check "--help names the installed documents" yes "$where"

# The README's PATH and start-up line for bash, without its exec bash, then a new bash.
setup=$(sed -n "s/^    \(echo 'export PATH=.*\) && exec bash\$/\1/p" "$readme")
check "the README has the line" yes "$([ -n "$setup" ] && echo yes)"
(cd "$home" && sh -c "$setup") || check "the README's line runs" 0 "$?"
cd "$base/c" || exit 1
in_new_bash() {
    env -i HOME="$home" PATH=/usr/bin:/bin TERM=dumb KAZ_DRIVES="C=$base/c" TMPDIR="$base/tmp" \
        bash -i -c "$1" 2> /dev/null
}
check "new bash: kaz-shell on PATH" "$prefix/bin/kaz-shell" "$(in_new_bash 'command -v kaz-shell')"
check "new bash: the functions" "function function" "$(in_new_bash 'type -t kaz; type -t kazi' | tr '\n' ' ' | sed 's/ $//')"
check "new bash: a jump" "$base/c/Games" "$(in_new_bash 'kaz games; echo "$PWD"')"
if command -v man > /dev/null; then
    check "new bash: man kaz" "$prefix/share/man/man1/kaz.1" "$(in_new_bash 'man -w kaz')"
fi

# The README's PATH line of every other shell that is installed, run in it:
# the programs it starts find the installed kaz-shell first.
path_line() { sed -n "s/^    $1: *//p" "$readme"; }
with_path_line() {  # SHELL OPTION LINE
    shell=$(command -v "$1") || return 0
    check "$1: the README's PATH line" "$prefix/bin/kaz-shell" \
        "$(cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin "$shell" "$2" -c "$3; sh -c 'command -v kaz-shell'" 2>&1)"
}
with_path_line zsh -f "$(path_line 'zsh, dash, sh')"
with_path_line dash -e "$(path_line 'zsh, dash, sh')"
with_path_line fish --no-config "$(path_line fish)"
with_path_line tcsh -f "$(path_line 'tcsh, csh')"
with_path_line elvish -norc "$(path_line elvish)"
with_path_line xonsh --no-rc "$(path_line xonsh)"
with_path_line nu -n "$(sed -n '/^    nushell (in nu, before the save line/{n;s/^ *//p;}' "$readme")"
[ "$failures" -eq 0 ]
