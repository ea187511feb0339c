#!/bin/sh
# Runs a Windows test program under Wine, for ctest (the build's
# CMAKE_CROSSCOMPILING_EMULATOR): PROGRAM.exe [ARGUMENT...]. Every run of a
# build shares one private Wine prefix in the build folder, made by the
# first run that finds it missing; the real home directory and its ~/.wine
# are never touched. The temporary folder is the test's own (TMPDIR, which
# Wine's Z: drive reaches), so the tests' files stay where ctest put them.
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
program_dir=$(cd "$(dirname "$1")" && pwd)
build=${KAZ_WINE_BUILD:-$program_dir}
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
[ -f "$build/CMakeCache.txt" ] || { echo "emulator.sh: no build folder above $1" >&2; exit 2; }
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export HOME="$build/wine-home"
temp=${TMPDIR:-/tmp}
# Wine hands the Windows program TMP and TEMP from the environment as they
# are: Unix paths, which it reaches through Z:.
export TMP="Z:$temp" TEMP="Z:$temp"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$HOME"
    # One run makes the prefix while the others wait for it.
    flock "$build/wine-prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { "$1" wineboot -i && "$1" wineserver -w; } > /dev/null 2>&1' sh "$wine"
fi
exec "$wine" "$@"
