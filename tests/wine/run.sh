#!/usr/bin/env bash
# The Windows program end to end under Wine's cmd.exe, a real command
# interpreter that this project did not write.
#   tests/wine/run.sh BUILD_WIN_DIR
# Makes a private WINEPREFIX whose drives D: and T: are temporary folders
# (dosdevices links); never touches the real home directory.
set -u
build=$(cd "$1" && pwd)
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
base=$(mktemp -d /tmp/kaz-wine.XXXXXX)
trap 'rm -rf "$base"' EXIT
export HOME="$base/home" WINEPREFIX="$base/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
timeout 300 "$wine" wineboot -i > /dev/null 2>&1
"$wine" wineserver -w > /dev/null 2>&1 || true

d="$base/d"
mkdir -p "$d/Games/Id" "$d/Work/Old" "$d/R&D" "$d/100%" "$d/a^b" "$d/My Docs" "$base/e/Only" "$base/tools"
# A name beginning with a period is left out with its subtree; a double quote,
# which a network or Wine drive may serve, cannot reach CD: left out and counted.
mkdir -p "$d/.dotted/Inner" "$d/Quo\"te"
cp "$build/kaz.exe" "$build/kaz.cmd" "$base/tools/"
ln -sfn "$d" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$base/e" "$WINEPREFIX/dosdevices/e:"
ln -sfn "$base/tools" "$WINEPREFIX/dosdevices/t:"

# Each step prints its name, then where cmd.exe really is.
{
  printf '@echo off\r\nd:\r\ncd \\\r\n'
  step() { printf 'echo step %s\r\ncall t:\\kaz.cmd %s\r\necho status %%errorlevel%%\r\ncd\r\n' "$1" "$2"; }
  step compile "-m"
  step games "games"
  step up ".."
  step ampersand '"r&d"'
  step percent '100%%%%'
  step caret '"a^b"'
  step blank "docs"
  step named "e.only"
  step drive "d.games"
  step back "d.games/id"
  printf 'rd d:\\Work\\Old\r\nmd d:\\Work\\New\\Old\r\n'
  step stale "old"
  printf 'md d:\\Fresh\r\n'
  step retry "-y fresh"
  step missing "zzz"
  printf 'echo step attrib\r\nattrib d:\\dir.lst\r\n'
} > "$base/tools/test.bat"

output=$(cd "$base" && timeout 300 "$wine" cmd /c 't:\test.bat' 2>&1 | tr -d '\r')
failures=0
passed=0
# The lines that follow "step NAME" up to the next step.
after() { printf '%s\n' "$output" | awk -v s="step $1" '$0 == s {on = 1; next} /^step / {on = 0} on'; }
check() {  # check STEP EXPECTED-LINES
    local got
    got=$(after "$1")
    if [ "$got" = "$2" ]; then
        passed=$((passed + 1)); echo "ok   $1"
    else
        failures=$((failures + 1)); printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$got"
    fi
}
check compile   $'KAZ: compiling directory list\nKAZ: 1 directory left out\nstatus 0\nd:\\'
check games     $'status 1\nd:\\Games'
check up        $'status 0\nd:\\'
check ampersand $'status 1\nd:\\R&D'
check percent   $'status 1\nd:\\100%'
check caret     $'status 1\nd:\\a^b'
check blank     $'status 1\nd:\\My Docs'
check named     $'KAZ: compiling directory list for E:\nstatus 1\nE:\\Only'
check drive     $'status 1\nd:\\Games'
check back      $'status 1\nd:\\Games\\Id'
check stale     $'KAZ: directory list requires updating\nKAZ: compiling directory list\nKAZ: 1 directory left out\nstatus 1\nd:\\Work\\New\\Old'
check retry     $'KAZ: couldn\'t find \'fresh\'\nKAZ: compiling directory list\nKAZ: 1 directory left out\nstatus 1\nd:\\Fresh'
check missing   $'KAZ: couldn\'t find \'zzz\'\nKAZ: recompile and retry [Y/n]: N\nstatus 0\nd:\\Fresh'
case "$(cat "$d/dir.lst")" in
  *dotted*|*Inner*|*Quo*) failures=$((failures + 1)); echo "FAIL left out names are in the list" ;;
  *) passed=$((passed + 1)); echo "ok   left out names" ;;
esac
# The list's hidden attribute as Windows reports it.
attrib=$(after attrib)
case "$attrib" in
  *H*'d:\dir.lst') passed=$((passed + 1)); echo "ok   attrib ($attrib)" ;;
  *) failures=$((failures + 1)); echo "FAIL attrib: $attrib" ;;
esac
# The question answered by a key on Wine's console, which needs a terminal:
# script(1) gives cmd.exe one. A key sent before the question is discarded by
# the tool, so y is sent every second until the run is over.
if command -v script > /dev/null; then
  mkdir -p "$d/Asked"
  printf '@echo off\r\nd:\r\ncd \\\r\ncall t:\\kaz.cmd asked\r\necho status %%errorlevel%%\r\ncd\r\n' > "$base/tools/question.bat"
  asked=$(cd "$base" && { for _ in $(seq 30); do sleep 1; printf y; done; } |
          timeout 60 script -qfc "'$wine' cmd /c 't:\question.bat'" /dev/null 2>&1 |
          sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r ')
  case "$asked" in
    *"[Y/n]:Y"*KAZ:compilingdirectorylist*status1*'d:\Asked'*) passed=$((passed + 1)); echo "ok   question answered by a key" ;;
    *) failures=$((failures + 1)); printf 'FAIL question answered by a key\n%s\n' "$asked" ;;
  esac
fi

# kaz.cmd keeps its first line and holds only the lines of the last run.
first=$(head -n 1 "$base/tools/kaz.cmd" | tr -d '\r')
[ "$first" = '@"%~dp0kaz.exe" "%~f0" %*' ] && passed=$((passed + 1)) || { failures=$((failures + 1)); echo "FAIL kaz.cmd first line: $first"; }

"$wine" wineserver -k > /dev/null 2>&1 || true
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
