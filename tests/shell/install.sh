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
# Component by component, each that a plain cmake --install puts in place:
# that writes the prefix into the build's install_manifest.txt, which the
# user's own install of this build left there for removing it again. Each
# component writes a manifest of its own name instead.
manifest() { if [ -e "$build/install_manifest.txt" ]; then cat "$build/install_manifest.txt"; else echo none; fi; }
manifest_before=$(manifest)
components=$(sed -n 's/.*if(CMAKE_INSTALL_COMPONENT STREQUAL "\([^"]*\)" OR NOT CMAKE_INSTALL_COMPONENT).*/\1/p' \
                 "$build/cmake_install.cmake" | sort -u)
check "the components installed" "licence manual program" "$(echo "$components" | tr '\n' ' ' | sed 's/ $//')"
for component in $components; do
    "$cmake" --install "$build" --prefix "$prefix" --component "$component" > /dev/null || exit 1
done
check "the build's install_manifest.txt left alone" "$manifest_before" "$(manifest)"
check "bin holds kaz-shell alone" kaz-shell "$(ls "$prefix/bin")"
check "the program in libexec/kaz" yes "$([ -x "$prefix/libexec/kaz/kaz" ] && echo yes)"
check "the man pages" "kaz-shell.1 kaz.1" "$(ls "$prefix/share/man/man1" | tr '\n' ' ' | sed 's/ $//')"
check "the documents" "LICENSE README.md bench/README.md docs/charts/compile.svg docs/charts/deep.svg docs/charts/jump.svg docs/charts/search.svg docs/design.md docs/performance.md docs/usage.md" \
    "$(cd "$prefix/share/doc/kaz" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
# Every link between the documents leads to a file installed beside them.
for document in $(cd "$prefix/share/doc/kaz" && find . -name '*.md'); do
    for target in $(grep -o '](\([^)]*\))' "$prefix/share/doc/kaz/$document" | sed 's/^](//; s/)$//; s/#.*//' | grep -v '^[a-z]*:'); do
        check "$document links $target" yes "$([ -f "$prefix/share/doc/kaz/$(dirname "$document")/$target" ] && echo yes)"
    done
done

export HOME="$home" KAZ_DRIVES="C=$base/c" TMPDIR="$base/tmp"
cd "$base/c" || exit 1
eval "$("$prefix/bin/kaz-shell" init sh)"
kaz -m > /dev/null
kaz games;                   check "installed jump status" 0 "$?"; check "installed jump" "$base/c/Games" "$PWD"
help=$(kaz --help)
case $help in *"Manual:    man kaz ($prefix/share/man/man1/kaz.1)"*) where=yes ;; *) where=no ;; esac
check "--help names the installed manual" yes "$where"
case $help in *"Documents: $prefix/share/doc/kaz/docs/usage.md"*) where=yes ;; *) where=no ;; esac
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
    check "new bash: man kaz-shell" "$prefix/share/man/man1/kaz.1" "$(in_new_bash 'man -w kaz-shell')"
fi

# Every other shell that is installed, set up as the README says for the
# build in ~/.local, in a home of its own that holds nothing yet but the
# installed ~/.local: the shell's PATH line, then its start-up line, each
# command typed in sh (nushell's in nu). Then the shell, started as its user
# starts it (elvish reads its start-up file only on a terminal: shell_test
# follows its lines there), finds kaz-shell and jumps.
readme_line() {  # NAME N: the Nth command the README gives for the shell (1 start-up, 2 PATH)
    awk -v name="    $1:" -v n="$2" 'index($0, name) == 1 && ++seen == n { sub(/^    [^:]*: */, ""); print; exit }' "$readme"
}
new_home() {  # NAME: a home holding only the installed ~/.local
    mkdir "$base/home-$1" && ln -s "$prefix" "$base/home-$1/.local" && echo "$base/home-$1"
}
set_up() {  # NAME HOME [SHELL]: the README's two commands, in one sh or the shell named
    path_line=$(readme_line "$1" 2) start_up_line=$(readme_line "$1" 1)
    check "$1: the README's lines" yes "$([ -n "$path_line" ] && [ -n "$start_up_line" ] && echo yes)"
    (cd "$2" && env -i HOME="$2" PATH=/usr/bin:/bin "${3:-sh}" -c "$path_line
$start_up_line") || check "$1: the README's lines run" 0 "$?"
}
in_shell() {  # HOME PROGRAM ARGUMENTS...: the output, from drive C's root
    shell_home=$1
    shift
    (cd "$base/c" && env -i HOME="$shell_home" PATH=/usr/bin:/bin TERM=dumb KAZ_DRIVES="C=$base/c" \
        TMPDIR="$base/tmp" "$@" 2> "${KAZ_TEST_ERRORS:-/dev/null}")
}
jumped() { printf '%s\n' "$1/.local/bin/kaz-shell" "$base/c/Games"; }
if shell=$(command -v zsh); then
    h=$(new_home zsh) && set_up zsh "$h"
    check "zsh: kaz-shell, the jump, its completion registered" "$(jumped "$h")
__kaz_complete_kaz" "$(in_shell "$h" "$shell" -i -c 'whence -p kaz-shell; kaz games; print -r -- $PWD ${_comps[kaz]-}' | tr ' ' '\n')"
fi
if shell=$(command -v fish); then
    h=$(new_home fish) && set_up fish "$h"
    check "fish: kaz-shell and the jump" "$(jumped "$h")" "$(in_shell "$h" "$shell" -c 'command -v kaz-shell; kaz games; echo $PWD')"
fi
if shell=$(command -v dash); then
    h=$(new_home dash) && set_up 'dash, sh' "$h"
    check "dash, logged in: kaz-shell and the jump" "$(jumped "$h")" \
        "$(in_shell "$h" "$shell" -l -i -c 'command -v kaz-shell; kaz games; echo "$PWD"')"
fi
for name in tcsh csh; do
    shell=$(command -v "$name") || continue
    h=$(new_home "$name") && set_up "$name" "$h"
    check "$name: kaz-shell and the jump" "$(jumped "$h")" "$(in_shell "$h" "$shell" -c 'which kaz-shell; kaz games; echo $cwd')"
done
if shell=$(command -v xonsh); then
    h=$(new_home xonsh) && set_up xonsh "$h"
    check "xonsh: kaz-shell and the jump" "$(jumped "$h")" \
        "$(in_shell "$h" "$shell" -i -c "sh -c 'command -v kaz-shell'; kaz games; print(\$PWD)")"
fi
if shell=$(command -v nu); then
    h=$(new_home nushell) && set_up nushell "$h" "$shell"
    check "nushell: the jump" "$base/c/Games" \
        "$(in_shell "$h" "$shell" --config "$h/.config/nushell/config.nu" -c 'kaz games; print $env.PWD')"
fi
[ "$failures" -eq 0 ]
