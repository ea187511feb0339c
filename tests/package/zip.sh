# The Windows zip as users get it, made by cpack -G ZIP in the Windows
# build: named for the version, holding kaz.cmd and the folder kaz with
# kaz.exe and the licence at its top and nothing else, so that it unpacks
# straight into the folder that goes on Path; then, where Wine is installed, a jump in Wine's
# cmd.exe with that unpacked folder on PATH. Never touches the real home.
# Run as: sh zip.sh BUILD_WIN_DIR
build=$(cd "$1" && pwd) || exit 1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-zip-test.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
. "$(dirname "$0")/../check.sh"
. "$(dirname "$0")/make_package.sh"

zip=$build/kaz-$version-win64.zip
make_package ZIP "$zip"
check "the contents" "kaz.cmd kaz/ kaz/LICENSE kaz/kaz.exe" "$(cmake -E tar tf "$zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
unpacked=$base/unpacked
mkdir -p "$unpacked" && (cd "$unpacked" && cmake -E tar xf "$zip") || exit 1
# The build fills in kaz.cmd's version and nothing else.
cmp -s "$build/kaz.cmd" "$unpacked/kaz.cmd"
check "kaz.cmd as the build made it, line ends and all" 0 "$?"
check "kaz.cmd's version" 1 "$(grep -c "kaz $version" "$unpacked/kaz.cmd")"
check "kaz.exe a Windows program" MZ "$(head -c 2 "$unpacked/kaz/kaz.exe")"

wine=$(command -v wine64 || command -v wine || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; })
if [ -z "$wine" ]; then
    echo "skip the jump in cmd.exe: Wine is not installed"
else
    export HOME="$base/home" WINEPREFIX="$base/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$HOME" "$base/d/Games/Id" "$base/d/Work"
    timeout 300 "$wine" wineboot -i > /dev/null 2>&1
    ln -sfn "$base/d" "$WINEPREFIX/dosdevices/d:"
    ln -sfn "$unpacked" "$WINEPREFIX/dosdevices/t:"
    # What is typed at cmd.exe's prompt, read from a file (Wine's cmd.exe
    # does not read a pipe); the last line shows where cmd.exe is.
    printf '@echo off\r\nset PATH=t:\\;%%PATH%%\r\nd:\r\nkaz -m\r\nkaz id\r\ncd\r\n' > "$base/typed.txt"
    shown=$(cd "$base" && timeout 300 "$wine" cmd < "$base/typed.txt" 2>&1 | tr -d '\r' | sed -n '$p')
    "$wine" wineserver -k > /dev/null 2>&1
    check "a jump in cmd.exe from the unpacked folder" 'd:\Games\Id' "$shown"
fi
[ "$failures" -eq 0 ]
