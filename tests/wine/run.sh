#!/usr/bin/env bash
# The Windows program end to end under Wine's cmd.exe, a real command
# interpreter that this project did not write.
#   tests/wine/run.sh BUILD_WIN_DIR
# Makes a private WINEPREFIX, under TMPDIR, whose drives D:, E: and T: are
# temporary folders (dosdevices links); never touches the real home
# directory. Wine shows names beginning with a period there (ShowDotFiles),
# as Windows does, so that the tool's own rule leaves them out. The
# program is installed as users install it (cmake --install) into T:, which
# goes on PATH, and every call is typed as a user types it: "kaz games" at
# cmd.exe's prompt (cmd.exe reading its commands from a pipe), "call kaz"
# in a batch file.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-wine.XXXXXX")
trap 'rm -rf "$base"' EXIT
export HOME="$base/home" WINEPREFIX="$base/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine maps Unix file names through the locale's character set.
export LC_ALL=C.UTF-8
mkdir -p "$HOME"
timeout 300 "$wine" wineboot -i > /dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f > /dev/null 2>&1
"$wine" wineserver -w > /dev/null 2>&1 || true

cmake --install "$build" --prefix "$base/kaz" > /dev/null || { echo "FAIL cmake --install"; exit 1; }
cp "$base/kaz/bin/kaz.cmd" "$base/kaz.cmd.installed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
d="$base/d"
mkdir -p "$d/Games/Id" "$d/Work/Old" "$d/R&D" "$d/100%" "$d/a^b" "$d/My Docs" "$base/e/Only"
# Beyond ASCII. The console code page of Wine's cmd.exe (437) has all but
# the CJK letters; the ANSI one (1252), which argv is in, has no sigma.
mkdir -p "$d/Música" "$d/Niño" "$d/Über" "$d/Σ" "$d/漢字 Kanji"
# For delayed expansion: a ! alone, two names with one, ^ and ! in one name,
# and a ! name whose wildcard form also matches a file beside it.
mkdir -p "$d/Hey!You/In!ner" "$d/x/Yahoo!/c^d!e" "$d/Bang!Decoy"
: > "$d/Bang_Decoy"
# Two windows at once, each between two folders of its own.
mkdir -p "$d/alpha1" "$d/alpha2" "$d/beta1" "$d/beta2"
# A name beginning with a period is left out with its subtree; a double quote,
# which a network or Wine drive may serve, cannot reach CD: left out and counted.
mkdir -p "$d/.dotted/Inner" "$d/Quo\"te"
# Windows drops a period or a blank at a name's end, so these would be
# reached as the folders beside them: left out with their subtrees, counted.
mkdir -p "$d/Uniqdot./Beneath" "$d/Uniqdot" "$d/Uniqblank /Beneath" "$d/Uniqblank"
# Names Windows cannot open as folders of those names, which a network, WSL
# or Wine drive may serve: devices, also with an extension (and blanks
# before it), and names holding a character Windows forbids. They are left
# out with their subtrees and counted, so no search picks one: "report"
# reaches \Odd\Report past those below it. Names that only look like a
# device are listed.
devices=(CON nul Aux prn COM1 lpt9 'COM²' 'CONIN$' 'conout$' con.txt 'nul .d' 'Prn.tar.gz' 'con.report')
forbidden=('Report|old' 'Report<' 'Report>' 'Report*' 'Report?' 'Report:x' 'Report\x' $'Report\tx')
lookalikes=(COM0 LPT0 COM10 CONSOLE NULL 'CLOCK$' 'x.con')
for name in "${devices[@]}" "${forbidden[@]}" "${lookalikes[@]}"; do mkdir -p "$d/Odd/Report/$name/Below"; done
# Windows counts a path's length in UTF-16 units, not in the bytes of UTF-8 a
# list holds: every é below is one unit and two bytes. The longest drive path
# a list takes has 255 units ("d:", the path and "\*" fill the 260 of
# MAX_PATH): Rand... ends there, Zu tief... goes one unit past and is left out.
e() { printf "é%.0s" $(seq "$1"); }
deep="$d/$(e 45)/$(e 45)/$(e 45)/$(e 45)/Tief$(e 40)"
deep_windows="d:\\$(e 45)\\$(e 45)\\$(e 45)\\$(e 45)\\Tief$(e 40)"
mkdir -p "$deep/Rand$(e 21)" "$deep/Zu tief$(e 19)"
ln -sfn "$d" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$base/e" "$WINEPREFIX/dosdevices/e:"
ln -sfn "$base/kaz/bin" "$WINEPREFIX/dosdevices/t:"

failures=0
passed=0
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failures=$((failures + 1)); printf 'FAIL %s\n' "$1"; }

# What is typed at the prompt goes to cmd.exe in its console code page, and
# what cmd.exe and the tool write to a pipe comes back in the ANSI one.
typed() { iconv -f UTF-8 -t CP437; }
shown() { tr -d '\r' | iconv -f CP1252 -t UTF-8; }
# cmd.exe at its prompt, the commands on standard input typed in UTF-8:
# session [OPTION...]. Wine's cmd.exe reads commands from a file, not from
# a pipe. The prompt before "echo off" shares a line with what follows.
session() {
    local typed_in="$base/typed.$RANDOM"
    typed > "$typed_in"
    (cd "$base" && timeout 300 "$wine" cmd "$@" < "$typed_in" 2>&1) | shown | sed 's/^[A-Za-z]:\\[^>]*>//'
}
prologue() { printf '@echo off\nset PATH=t:\\;%%PATH%%\nd:\ncd \\\n'; }
# Each step prints its name, then what the tool printed, its status and
# where cmd.exe really is.
step() { printf 'echo step %s\nkaz %s\necho status %%errorlevel%%\ncd\n' "$1" "$2"; }
# The lines that follow "step NAME" up to the next step.
after() { printf '%s\n' "$1" | awk -v s="step $2" '$0 == s {on = 1; next} /^step / {on = 0} on && NF'; }
check() {  # check OUTPUT STEP EXPECTED-LINES
    local got
    got=$(after "$1" "$2")
    if [ "$got" = "$3" ]; then pass "$2"; else fail "$2"; printf -- '--- expected\n%s\n--- got\n%s\n' "$3" "$got"; fi
}

output=$({
  prologue
  step compile "-m"
  step games "games"
  step up ".."
  step ampersand '"r&d"'
  step percent '100%'
  step caret '"a^b"'
  step blank "docs"
  step named "e.only"
  step drive "d.games"
  step back "d.games/id"
  printf 'rd d:\\Work\\Old\nmd d:\\Work\\New\\Old\n'
  step stale "old"
  printf 'md d:\\Fresh\n'
  step retry "-y fresh"
  step missing "zzz"
  step acute "música"
  step tilde "niño"
  step umlaut "Über"
  step folded_tilde "NIÑO"
  step folded_umlaut "über"
  step sigma "Σ"
  step cjk "kanji"
  step bang "hey"
  step bangs "ner"
  step caret_bang '"c^d"'
  step decoy "decoy"
  step deepest "rand"
  step long_text "/$(e 45)/$(e 45)/$(e 45)"
  step report "report"
  printf 'echo step attrib\nattrib d:\\dir.lst\n'
} | session)

# The message names the first left out, whichever the walk meets first, and
# counts the rest.
left_out=$((4 + ${#devices[@]} + ${#forbidden[@]}))
check_left_out() {  # check_left_out OUTPUT STEP BEFORE AFTER: BEFORE, the compile's lines, AFTER
    local got
    got=$(after "$1" "$2")
    if [[ $got == "$3KAZ: compiling directory list"$'\n'"KAZ: $left_out directories left out: 'D:\\"*") and $((left_out - 1)) more$4" ]]; then
      pass "$2"
    else
      fail "$2"; printf -- '--- got\n%s\n' "$got"
    fi
}
check_left_out "$output" compile "" $'\nstatus 0\nd:\\'
check "$output" games     $'status 1\nd:\\Games'
check "$output" up        $'status 0\nd:\\'
check "$output" ampersand $'status 1\nd:\\R&D'
check "$output" percent   $'status 1\nd:\\100%'
check "$output" caret     $'status 1\nd:\\a^b'
check "$output" blank     $'status 1\nd:\\My Docs'
check "$output" named     $'KAZ: compiling directory list for E:\nstatus 1\nE:\\Only'
check "$output" drive     $'status 1\nd:\\Games'
check "$output" back      $'status 1\nd:\\Games\\Id'
check_left_out "$output" stale $'KAZ: directory list requires updating\n' $'\nstatus 1\nd:\\Work\\New\\Old'
check_left_out "$output" retry $'KAZ: couldn\'t find \'fresh\'\n' $'\nstatus 1\nd:\\Fresh'
check "$output" missing   $'KAZ: couldn\'t find \'zzz\'\nKAZ: recompile and retry [Y/n]: N\nstatus 0\nd:\\Fresh'
check "$output" acute     $'status 1\nd:\\Música'
check "$output" tilde     $'status 1\nd:\\Niño'
check "$output" umlaut    $'status 1\nd:\\Über'
# Letters beyond A to Z match without regard to case, as on POSIX (Ú cannot
# be typed in code page 437).
check "$output" folded_tilde  $'status 1\nd:\\Niño'
check "$output" folded_umlaut $'status 1\nd:\\Über'
# cmd.exe shows where it is in the ANSI code page, a sigma as its best fit S.
check "$output" sigma     $'status 1\nd:\\S'
# No CD to another place: the name is left out of the jump, with a message.
check "$output" cjk       $'KAZ: couldn\'t enter \\?? Kanji: code page 437 cannot carry its name\nstatus 0\nd:\\S'
check "$output" bang      $'status 1\nd:\\Hey!You'
check "$output" bangs     $'status 1\nd:\\Hey!You\\In!ner'
check "$output" caret_bang $'status 1\nd:\\x\\Yahoo!\\c^d!e'
check "$output" decoy     $'status 1\nd:\\Bang!Decoy'
check "$output" deepest   $'status 1\n'"$deep_windows\\Rand$(e 21)"
# 138 units, 275 bytes: not too long for a search text.
check "$output" long_text $'status 1\nd:\\'"$(e 45)\\$(e 45)\\$(e 45)"
check "$output" report   $'status 1\nd:\\Odd\\Report'
odd=$(grep -a '^\\Odd\\Report\\' "$d/dir.lst" | tr -d '\r' | sort)
[ "$odd" = "$(for n in "${lookalikes[@]}"; do printf '\\Odd\\Report\\%s\n\\Odd\\Report\\%s\\Below\n' "$n" "$n"; done | sort)" ] &&
  pass "names Windows cannot open left out, look-alikes listed" || fail "names Windows cannot open: $odd"
case "$(cat "$d/dir.lst")" in
  *dotted*|*Inner*|*Quo*|*Zu\ tief*|*Beneath*|*$'.\r'*|*$' \r'*) fail "left out names are in the list" ;;
  *) pass "left out names" ;;
esac
grep -q $'^\\\\Uniqdot\r$' "$d/dir.lst" && grep -q $'^\\\\Uniqblank\r$' "$d/dir.lst" && pass "folders beside them listed" ||
  fail "folders beside them listed: $(grep -a Uniq "$d/dir.lst" | od -c)"
grep -q $'^\\\\漢字 Kanji\r$' "$d/dir.lst" && pass "list in UTF-8" || fail "list in UTF-8: $(grep -a Kanji "$d/dir.lst")"
# The list's hidden attribute as Windows reports it.
attrib=$(after "$output" attrib)
case "$attrib" in
  *H*'d:\dir.lst') pass "attrib ($attrib)" ;;
  *) fail "attrib: $attrib" ;;
esac

# The name index a compile writes beside a list large enough to have one:
# hidden as the list is, replaced by the next compile, used the same way,
# and passed by once the list is edited by hand (a line appended names a
# later src).
i="$base/i"
for n in $(seq 0 99); do for sub in src docs build tests assets; do mkdir -p "$i/Project$n/$sub"; done; done
mkdir -p "$i/Project7/src/deep" "$i/Project8/docs/deep"
ln -sfn "$i" "$WINEPREFIX/dosdevices/i:"
indexed=$({
  printf '@echo off\nset PATH=t:\\;%%PATH%%\ni:\ncd \\\n'
  step index_compile "-m"
  step index_again "-m"
  printf 'echo step index_attrib\nattrib i:\\dir.idx\n'
  step index_deep "deep"
} | session)
check "$indexed" index_compile $'KAZ: compiling directory list\nstatus 0\ni:\\'
check "$indexed" index_again $'KAZ: compiling directory list\nstatus 0\ni:\\'
case "$(after "$indexed" index_attrib)" in
  *H*'i:\dir.idx') pass "index_attrib ($(after "$indexed" index_attrib))" ;;
  *) fail "index_attrib: $(after "$indexed" index_attrib)" ;;
esac
deepest=$(grep -a $'deep\r$' "$i/dir.lst" | tail -n 1 | tr -d '\r')
check "$indexed" index_deep $'status 1\ni:'"$deepest"
mkdir -p "$i/Extra/src"
printf '\\Extra\\src\r\n' >> "$i/dir.lst"
edited=$({
  printf '@echo off\nset PATH=t:\\;%%PATH%%\ni:\ncd \\\n'
  step index_edited "src"
} | session)
check "$edited" index_edited $'status 1\ni:\\Extra\\src'
# An edit in place that keeps the list's size and puts its write time back
# (as a sync tool or an editor may) is a change all the same: the list's
# change time says so, and the index of the list before is passed by.
recompiled=$({
  printf '@echo off\nset PATH=t:\\;%%PATH%%\ni:\ncd \\\n'
  step index_recompile "-m"
} | session)
check "$recompiled" index_recompile $'KAZ: compiling directory list\nstatus 0\ni:\\'
mkdir -p "$i/Project7/srx"
python3 -c 'import os, sys
path = sys.argv[1]
before = os.stat(path)
with open(path, "r+b") as f:
    at = f.read().index(b"\r\n\\Project7\\src\r\n") + len(b"\r\n\\Project7\\sr")
    f.seek(at)
    f.write(b"x")
os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
after = os.stat(path)
assert (after.st_size, after.st_mtime_ns, after.st_ino) == (before.st_size, before.st_mtime_ns, before.st_ino)' "$i/dir.lst"
edited_in_place=$({
  printf '@echo off\nset PATH=t:\\;%%PATH%%\ni:\ncd \\\n'
  step index_edited_in_place "srx"
} | session)
check "$edited_in_place" index_edited_in_place $'status 1\ni:\\Project7\\srx'

# A list written by the POSIX build or by hand may name a folder Windows
# reaches as another one: \P\Uniq.\Sub would enter \P\Uniq\Sub. The search
# passes it by, as the Windows compile leaves such a name out.
h="$base/h"
mkdir -p "$h/Other/Sub" "$h/P/Uniq/Sub" "$h/P/Uniq./Sub"
printf '\\Other\\Sub\r\n\\P\\Uniq.\\Sub\r\n' > "$h/dir.lst"
ln -sfn "$h" "$WINEPREFIX/dosdevices/h:"
foreign=$({
  printf '@echo off\nset PATH=t:\\;%%PATH%%\nh:\ncd \\\n'
  step foreign_line "sub"
} | session)
check "$foreign" foreign_line $'status 1\nh:\\Other\\Sub'

# Delayed expansion on: ! names are entered by their wildcard form, and a
# wildcard form that is not unique enters nothing, with a message and
# status 0.
delayed=$({
  prologue
  step games_on "games"
  step bang_on "hey"
  step bangs_on "ner"
  step caret_bang_on '"c^d"'
  step decoy_on "decoy"
} | session /v:on)
check "$delayed" games_on $'status 1\nd:\\Games'
check "$delayed" bang_on $'status 1\nd:\\Hey!You'
check "$delayed" bangs_on $'status 1\nd:\\Hey!You\\In!ner'
check "$delayed" caret_bang_on $'status 1\nd:\\x\\Yahoo!\\c^d!e'
check "$delayed" decoy_on $'KAZ: couldn\'t enter this directory with delayed expansion on\nstatus 0\nd:\\x\\Yahoo!\\c^d!e'

# TEMP as users may set it. A relative or drive-relative TEMP is taken where
# kaz.cmd starts, so the run's folder is found again after the jump, and
# nothing stays in the user's folders; a drive's root is a folder too; a
# TEMP that is no folder is refused with nothing made; quotes around it are
# dropped; TMP stands in for a TEMP that is not set; a caret in it is kept;
# one with a percent sign works, or is refused with a message naming it
# (Wine's cmd.exe expands what follows a percent sign in a variable's value,
# so there it names the folder as cmd.exe read it, never another one); and
# no variable of kaz.cmd outlives it.
mkdir -p "$d/UserDir" "$d/UserTemp" "$d/Quoted Temp" "$d/Caret^Temp" "$d/Temp 100%" "$d/RunTemp"
temps=$({
  prologue
  printf 'set KAZ_KEPT_TEMP=%%TEMP%%\nset KAZ_KEPT_TMP=%%TMP%%\nset TEMP=e:\\NewTemp\\Sub\n'
  step temp_missing "games"
  printf 'cd \\UserDir\nset TEMP=.\n'
  step temp_here "games"
  printf 'cd \\\nset TEMP=\\UserTemp\n'
  step temp_drive_relative "e.only"
  printf 'd:\ncd \\\nset TEMP=e:\\\n'
  step temp_root "games"
  printf 'cd \\\nset TEMP="d:\\Quoted Temp"\n'
  step temp_quoted "games"
  printf 'cd \\\nset TEMP=\nset TMP=d:\\UserTemp\n'
  step temp_from_tmp "games"
  printf 'cd \\\nset TMP=\n'
  step temp_unset "games"
  printf 'cd \\\nset "TEMP=d:\\Caret^Temp"\n'
  step temp_caret "games"
  printf 'cd \\\nset "TEMP=d:\\Temp 100%%"\n'
  step temp_percent "games"
  # The run's folder, in a TEMP on the drive being compiled, is never listed.
  printf 'cd \\\nset TEMP=d:\\RunTemp\n'
  step run_folder_compile "-m"
  step run_folder "kaz"
  printf 'set TEMP=%%KAZ_KEPT_TEMP%%\nset TMP=%%KAZ_KEPT_TMP%%\nset KAZ_KEPT_TEMP=\nset KAZ_KEPT_TMP=\necho step cleared\nset KAZ_\n'
} | session)
check "$temps" temp_missing $'KAZ: couldn\'t create a .CMD file in "e:\\NewTemp\\Sub"\nstatus 0\nd:\\'
check "$temps" temp_here $'status 1\nd:\\Games'
check "$temps" temp_drive_relative $'status 1\nE:\\Only'
check "$temps" temp_root $'status 1\nd:\\Games'
check "$temps" temp_quoted $'status 1\nd:\\Games'
check "$temps" temp_from_tmp $'status 1\nd:\\Games'
check "$temps" temp_unset $'KAZ: TEMP is not set\nstatus 0\nd:\\'
check "$temps" temp_caret $'status 1\nd:\\Games'
percent=$(after "$temps" temp_percent)
case "$percent" in
  $'status 1\nd:\\Games' | 'KAZ: couldn'\''t create a .CMD file in "d:\Temp 100'*$'"\nstatus 0\nd:\\') pass "temp_percent ($(head -n 1 <<< "$percent"))" ;;
  *) fail "temp_percent"; printf '%s\n' "$percent" ;;
esac
check "$temps" run_folder $'KAZ: couldn\'t find \'kaz\'\nKAZ: recompile and retry [Y/n]: N\nstatus 0\nd:\\'
listed=$(grep -a 'RunTemp\\' "$d/dir.lst")
[ -z "$listed" ] && pass "the run's folder is not listed" || fail "the run's folder is listed: $listed"
left=$(find "$d/UserDir" "$d/UserTemp" "$d/Quoted Temp" "$d/Caret^Temp" "$d/Temp 100%" "$d/RunTemp" "$base/e" -name '*kaz-*')
[ -z "$left" ] && pass "no command file left in the folders TEMP named" || fail "left in the folders TEMP named: $left"
[ ! -e "$base/e/NewTemp" ] && [ ! -e "$d/Temp 100" ] && pass "a missing TEMP is not made" ||
  fail "a missing TEMP was made: $(find "$base/e/NewTemp" "$d/Temp 100" 2> /dev/null)"
case "$(after "$temps" cleared)" in
  *KAZ_*=*) fail "variables of kaz.cmd left: $(after "$temps" cleared)" ;;
  *) pass "variables of kaz.cmd cleared" ;;
esac

# A TEMP holding a %. Wine's cmd.exe expands what follows a % in a value
# once more in every line that reads it, so there kaz.cmd refuses such a
# TEMP (or TMP) with its message, naming it as the environment holds it;
# Windows' cmd.exe reads it once, and the jump is made. Either way nothing is
# written or removed but the run's own folder: not the user's \kaz.cmd at the
# drive's root (where "p:\x%%y" once put the command file, and removed it),
# nor anything in the folders the value names once expanded again, nor in
# the current folder, holding a %, that a relative TEMP names.
p="$base/p"
mkdir -p "$p/Games" "$p/x" "$p/xy" "$p/x%y" "$p/x%%y" "$p/xgamesy" "$p/Here 100%"
for folder in "$p" "$p/x" "$p/xy" "$p/x%y" "$p/x%%y" "$p/xgamesy"; do printf '@echo mine\r\n' > "$folder/kaz.cmd"; done
ln -sfn "$p" "$WINEPREFIX/dosdevices/p:"
percent_temps=(  # STEP|VARIABLE|VALUE|FOLDER the call is made in
  'percent_doubled|TEMP|p:\x%%y|Games'
  'percent_single|TEMP|p:\x%y|Games'
  'percent_argument|TEMP|p:\x%1y|Games'
  'percent_variable|TEMP|p:\x%unset%y|Games'
  'percent_last|TEMP|p:\x%|Games'
  'percent_quoted|TEMP|"p:\x%%y"|Games'
  'percent_tmp|TMP|p:\x%y|Games'
  'percent_relative|TEMP|.|Here 100%'
)
printf '@echo off\nset PATH=t:\\;%%PATH%%\np:\ncd \\Games\nkaz -m\n' | session > /dev/null
tree() { (cd "$p" && find . -type d | sort && find . -type f ! -name dir.lst -exec md5sum {} + | sort); }
tree_before=$(tree)
percents=$({
  printf '@echo off\nset PATH=t:\\;%%PATH%%\np:\nset KAZ_KEPT_TEMP=%%TEMP%%\nset KAZ_KEPT_TMP=%%TMP%%\n'
  for row in "${percent_temps[@]}"; do
    IFS='|' read -r name variable value folder <<< "$row"
    printf 'set TEMP=%%KAZ_KEPT_TEMP%%\nset TMP=%%KAZ_KEPT_TMP%%\n'
    [ "$variable" = TMP ] && printf 'set TEMP=\n'
    printf 'cd "\\%s"\nset "%s=%s"\n' "$folder" "$variable" "$value"
    printf 'echo step %s\nkaz games\necho status %%errorlevel%%\ncd\n' "$name"
  done
  printf 'set TEMP=%%KAZ_KEPT_TEMP%%\nset TMP=%%KAZ_KEPT_TMP%%\nset KAZ_KEPT_TEMP=\nset KAZ_KEPT_TMP=\necho step percent_cleared\nset KAZ_\n'
} | session)
for row in "${percent_temps[@]}"; do
  IFS='|' read -r name variable value folder <<< "$row"
  [ "$value" = . ] && value="p:\\$folder"
  got=$(after "$percents" "$name")
  case "$got" in
    "KAZ: couldn't create a .CMD file in \"$value\""$'\nstatus 0\np:\\'"$folder" | $'status 1\np:\\Games') pass "$name ($(head -n 1 <<< "$got"))" ;;
    *) fail "$name"; printf '%s\n' "$got" ;;
  esac
done
tree_after=$(tree)
[ "$tree_after" = "$tree_before" ] && pass "nothing written or removed outside the run's folder" ||
  { fail "written or removed outside the run's folder"; diff <(printf '%s\n' "$tree_before") <(printf '%s\n' "$tree_after"); }
case "$(after "$percents" percent_cleared)" in
  *KAZ_*=*) fail "variables of kaz.cmd left after a refused TEMP: $(after "$percents" percent_cleared)" ;;
  *) pass "variables of kaz.cmd cleared after a refused TEMP" ;;
esac

# kaz.cmd installed in folders users may have: a caret in the name works;
# a percent sign works, or is refused with a message naming the folder (as
# Wine's cmd.exe reads it); a missing program and a file that is no program
# end with status 0, as nothing moved.
#
# kaz.cmd's own rules, run on outcomes a stand-in program chooses
# (tests/wine/stub.cpp: "kaz STATUS LINE..." appends the lines as moves and
# ends with STATUS): status 1 with a move that works is a jump; status 1
# without a move, or with a CD that fails, is 0; moves of a run that Ctrl-C
# ended (STATUS_CONTROL_C_EXIT) are not run, status 0; a move with any
# other status is run, with status 0.
u="$base/u"
for name in 'Caret^Kaz' 'Kaz 100%' NoProgram NotAProgram Stub; do
  mkdir -p "$u/$name"
  cp -R "$base/kaz/bin/." "$u/$name/"
done
rm "$u/NoProgram/kaz/kaz.exe"
printf 'not a program\r\n' > "$u/NotAProgram/kaz/kaz.exe"
cp "$build/tests/wine/kaz-stub.exe" "$u/Stub/kaz/kaz.exe"
ln -sfn "$u" "$WINEPREFIX/dosdevices/u:"
installed_in() {  # installed_in STEP FOLDER ARGUMENTS
  printf 'cd \\\necho step %s\ncall "u:\\%s\\kaz.cmd" %s\necho status %%errorlevel%%\ncd\n' "$1" "$2" "$3"
}
installs=$({
  prologue
  installed_in install_caret 'Caret^Kaz' games
  installed_in install_percent 'Kaz 100%' games
  installed_in install_missing NoProgram games
  installed_in install_not_a_program NotAProgram games
  installed_in stub_jump Stub '1 "@cd \Games"'
  installed_in stub_no_move Stub 1
  installed_in stub_failed_cd Stub '1 "@cd \Nowhere"'
  installed_in stub_interrupted Stub '0xC000013A "@cd \Games"'
  installed_in stub_other_status Stub '3 "@cd \Games"'
  printf 'echo step installs_cleared\nset KAZ_\n'
} | session)
check "$installs" install_caret $'status 1\nd:\\Games'
percent=$(after "$installs" install_percent)
case "$percent" in
  $'status 1\nd:\\Games' | 'KAZ: couldn'\''t find the program "u:\Kaz 100'*$'\\kaz\\kaz.exe"\nstatus 0\nd:\\') pass "install_percent ($(head -n 1 <<< "$percent"))" ;;
  *) fail "install_percent"; printf '%s\n' "$percent" ;;
esac
check "$installs" install_missing $'KAZ: couldn\'t find the program "u:\\NoProgram\\kaz\\kaz.exe"\nstatus 0\nd:\\'
check "$installs" stub_jump $'status 1\nd:\\Games'
check "$installs" stub_no_move $'status 0\nd:\\'
check "$installs" stub_interrupted $'status 0\nd:\\'
check "$installs" stub_other_status $'status 0\nd:\\Games'
# Each prints its own complaint first (the program's, cmd.exe's).
for name in install_not_a_program stub_failed_cd; do
  got=$(after "$installs" "$name")
  [ "$(tail -n 2 <<< "$got")" = $'status 0\nd:\\' ] && pass "$name" || { fail "$name"; printf '%s\n' "$got"; }
done
case "$(after "$installs" installs_cleared)" in
  *KAZ_*=*) fail "variables of kaz.cmd left: $(after "$installs" installs_cleared)" ;;
  *) pass "variables of kaz.cmd cleared after a failed start" ;;
esac

# What kaz.cmd answers itself, as the shell functions do: the help, by any
# of its names, is the program's usage text and the lines for cmd.exe; the
# version is the build's. Nothing is searched or compiled. Only a first
# argument that is one of those names, as the program splits its arguments
# (at blanks), is a question: cmd.exe's %1 also ends at ; , and =, and
# "kaz --help=x" is a search for "--help=x", as in every shell.
answers=$({
  prologue
  step help "--help"
  step help_h "-h"
  step help_slash "/?"
  step help_quoted '"--help"'
  step help_more '"--help" games'
  step help_semicolon ';--help'
  step help_equals '--help=x'
  step help_h_equals '-h=x'
  step help_comma ',-h'
  step help_blank '"--help x"'
  step version "--version"
  printf 'echo step usage\n"t:\\kaz\\kaz.exe" x\n'
} | session)
usage=$(after "$answers" usage)
help=$(after "$answers" help)
[ "${help%%<Shell>*}" = "$usage"$'\n' ] && [ -n "$usage" ] && pass "help holds the usage text" ||
  { fail "help holds the usage text"; printf -- '--- usage\n%s\n--- help\n%s\n' "$usage" "$help"; }
check "$answers" help "$usage"$'\n<Shell>\n  kaz /?, -h, --help: this text; kaz --version: the version\nDocuments: docs/usage.md ("cmd.exe (Windows)") and README.md in the source\nstatus 0\nd:\\'
for name in help_h help_slash help_quoted help_more; do check "$answers" "$name" "$help"; done
for name in help_semicolon:';--help' help_equals:--help=x help_h_equals:-h=x help_comma:,-h help_blank:'--help x'; do
  check "$answers" "${name%%:*}" "KAZ: couldn't find '${name#*:}'"$'\nKAZ: recompile and retry [Y/n]: N\nstatus 0\nd:\\'
done
check "$answers" version "kaz $version"$'\nstatus 0\nd:\\'

# KAZ_ECHO=1: the directory after a move, on a line of its own; nothing
# when nothing moved.
echoed=$({
  prologue
  printf 'set KAZ_ECHO=1\n'
  step echo_jump "games"
  step echo_up ".."
  step echo_none "zzz"
} | session)
check "$echoed" echo_jump $'d:\\Games\nstatus 1\nd:\\Games'
check "$echoed" echo_up $'d:\\\nstatus 0\nd:\\'
check "$echoed" echo_none $'KAZ: couldn\'t find \'zzz\'\nKAZ: recompile and retry [Y/n]: N\nstatus 0\nd:\\'

# With echo on at the prompt, a jump shows no line of kaz.cmd: it reaches
# no label on its way (Wine's cmd.exe shows each one it runs into).
echo_on=$(printf 'set PATH=t:\\;%%PATH%%\nd:\ncd \\\nkaz games\ncd\nkaz zzz\n' | session)
case "$echo_on" in
  *:kaz*) fail "a label of kaz.cmd shown with echo on"; printf '%s\n' "$echo_on" ;;
  *$'\nd:\\Games\n'*) pass "no label of kaz.cmd shown with echo on" ;;
  *) fail "echo on: no jump"; printf '%s\n' "$echo_on" ;;
esac

# Windows compiling the same list at once: a replace waits out the moment
# another run holds the list open (to set its attributes; on Windows an
# indexer, a virus scanner or an editor does the same), so none fails.
mkdir -p "$base/g/One/Two" "$base/g/Three"
ln -sfn "$base/g" "$WINEPREFIX/dosdevices/g:"
{ printf '@echo off\nset PATH=t:\\;%%PATH%%\ng:\ncd \\\n'; for _ in $(seq 40); do echo 'kaz -m'; done; } > "$base/compiler.txt"
compilers=()
for i in 1 2 3 4 5; do session < "$base/compiler.txt" > "$base/compiler$i.out" & compilers+=($!); done
session < "$base/compiler.txt" > "$base/compiler6.out"
wait "${compilers[@]}"
compiled=$(cat "$base"/compiler?.out | grep -c '^KAZ: compiling directory list$')
unwritten=$(cat "$base"/compiler?.out | grep -c "couldn't write")
unstarted=$(cat "$base"/compiler?.out | grep -c "^Can't recognize")
if [ "$unwritten" -eq 0 ] && [ $((compiled + unstarted)) -eq 240 ] && [ "$unstarted" -le 3 ]; then
  pass "six windows compiling at once (compiled $compiled, not started $unstarted, of 240)"
else
  fail "six windows compiling at once: compiled $compiled, not written $unwritten, not started $unstarted, of 240"
fi

# Two windows jumping at the same moment, each between two folders of its
# own, many times: every jump lands in its own window's folder.
window() {  # window NAME: jumps between NAME1 and NAME2, printing where it is
    prologue
    for _ in $(seq 15); do printf 'kaz %s1\ncd\nkaz %s2\ncd\n' "$1" "$1"; done
}
expected_window() { for _ in $(seq 15); do printf 'd:\\%s1\nd:\\%s2\n' "$1" "$1"; done; }
window alpha > "$base/alpha.txt"
window beta > "$base/beta.txt"
session < "$base/alpha.txt" > "$base/alpha.out" &
alpha_pid=$!
session < "$base/beta.txt" > "$base/beta.out"
wait "$alpha_pid"
# Wine now and then fails to start a program while another cmd.exe starts
# one ("Can't recognize '"t:\kaz\kaz.exe" ...' as an internal or external
# command"; about one start in 3,000 here). Such a jump is Wine's loss and the
# window stays where it was; every other jump must land in its own window's
# folder, and nearly all must be made.
window_result() {  # window_result NAME: "made N, not started M, wrong W, of J"
  local name=$1 line jumps=0 made=0 unstarted=0 wrong=0 stayed=0
  local -a want
  mapfile -t want < <(expected_window "$name")
  while IFS= read -r line; do
    case $line in
      '' | 'Microsoft Windows'*) continue ;;
      "Can't recognize '\"t:\\kaz\\kaz.exe\" "*) unstarted=$((unstarted + 1)); stayed=1; continue ;;
    esac
    if [ $stayed = 1 ]; then
      case $line in "d:\\" | "d:\\$name"[12]) ;; *) wrong=$((wrong + 1)) ;; esac
      stayed=0
    elif [ "$line" = "${want[$jumps]-}" ]; then made=$((made + 1))
    else wrong=$((wrong + 1)); fi
    jumps=$((jumps + 1))
  done < "$base/$name.out"
  echo "made $made, not started $unstarted, wrong $wrong, of $jumps"
}
for name in alpha beta; do
  result=$(window_result "$name")
  case $result in
    "made "*", not started "[0-3]", wrong 0, of 30") pass "window $name at once with the other ($result)" ;;
    *) fail "window $name at once with the other ($result)"; grep -v -e '^$' "$base/$name.out" | head -40 ;;
  esac
done

# The question answered by a key on Wine's console, which needs a terminal:
# script(1) gives cmd.exe one. The key is typed once the question is shown
# (the tool discards keys typed before it).
on_a_terminal() {  # on_a_terminal KEY WAIT-FOR COMMAND: prints what the terminal showed, then the exit status
    awaited=$2
    key_when_ready "$1" screen_shows_awaited "$3"
}
screen_shows_awaited() { grep -q -- "$awaited" "$1" 2> /dev/null; }
# The same, the key typed once READY succeeds; it is given the file that
# holds what the terminal has shown so far. script(1) runs COMMAND with
# $SHELL, which differs between machines (dash, when SHELL is unset, dies of
# the terminal's SIGINT at once, where bash waits for Wine): the shell is
# pinned here, and COMMAND ends by exec-ing Wine, so that a Ctrl-C reaches
# Wine alone.
key_when_ready() {  # key_when_ready KEY READY COMMAND
    local keys="$base/keys.$RANDOM" screen="$base/screen.$RANDOM" status
    mkfifo "$keys"
    exec 3<> "$keys"
    (cd "$base" && SHELL=/bin/sh timeout 60 script -qefc "$3" /dev/null < "$keys" > "$screen" 2>&1; printf '\nexit %s\n' $? >> "$screen") &
    local runner=$! waited=0
    until "$2" "$screen" || [ $waited -ge 300 ]; do sleep 0.1; waited=$((waited + 1)); done
    printf '%b' "$1" >&3
    wait "$runner"
    exec 3>&-
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$screen" | tr -d '\r'
}
if command -v script > /dev/null; then
  mkdir -p "$d/Asked"
  printf '@echo off\r\nset PATH=t:\\;%%PATH%%\r\nd:\r\ncd \\\r\ncall kaz asked\r\necho status %%errorlevel%%\r\ncd\r\n' > "$d/question.bat"
  asked=$(on_a_terminal y '\[Y/n\]' "exec '$wine' cmd /c 'd:\\question.bat'" | tr -d ' ')
  case "$asked" in
    *"[Y/n]:Y"*KAZ:compilingdirectorylist*status1*'d:\Asked'*) pass "question answered by a key" ;;
    *) fail "question answered by a key"; printf '%s\n' "$asked" ;;
  esac
  # Ctrl-C at the question. Wine's cmd.exe ends itself at Ctrl-C (it does so
  # at PAUSE too), so the program is run alone here, with a command file of
  # its own: it ends with STATUS_CONTROL_C_EXIT (0xC000013A, whose low byte
  # Wine passes on as the exit status) and prints nothing after the question.
  printf '@rem\r\n' > "$d/interrupted.cmd"
  interrupted=$(on_a_terminal '\003' '\[Y/n\]' "cd '$d' && exec '$wine' 't:\\kaz\\kaz.exe' 'd:\\interrupted.cmd' zzz")
  # The terminal itself may echo the key as ^C; that is not the tool's output.
  if [ "$(printf '%s\n' "$interrupted" | sed 's/\^C//g; s/ *$//' | tail -n 2)" = $'KAZ: recompile and retry [Y/n]:\nexit 58' ] &&
     [ "$(cat "$d/interrupted.cmd")" = $'@rem\r' ]; then pass "Ctrl-C at the question"
  else fail "Ctrl-C at the question"; printf '%s\n' "$interrupted"; fi

  # Ctrl-C while a list is compiled, typed as soon as the unfinished list
  # appears beside the old one: the old list stays as it was, byte for byte,
  # and the unfinished one goes. The console handler that removes it runs
  # while the walk still writes it. 20,000 directories take seconds to walk
  # under Wine; a compile that ends all the same before the key lands is
  # run again.
  f="$base/f"
  python3 -c 'import os, sys
for i in range(200):
    for j in range(100): os.makedirs(f"{sys.argv[1]}/T{i}/S{j}")' "$f"
  ln -sfn "$f" "$WINEPREFIX/dosdevices/f:"
  unfinished_list_shown() { compgen -G "$f/.dir.lst.*" > /dev/null; }
  printf '\\Before\r\n' > "$base/old.lst"
  for round in 1 2 3 4; do
    cp "$base/old.lst" "$f/dir.lst"
    printf '@rem\r\n' > "$f/compile.cmd"
    compiled=$(key_when_ready '\003' unfinished_list_shown "cd '$f' && exec '$wine' 't:\\kaz\\kaz.exe' 'f:\\compile.cmd' -m")
    [ "$(printf '%s\n' "$compiled" | tail -n 1)" = "exit 0" ] || break
    echo "     (round $round: the compile ended before Ctrl-C landed)"
  done
  unfinished=$(compgen -G "$f/.dir.lst.*")
  if [ "$(printf '%s\n' "$compiled" | tail -n 1)" = "exit 58" ] && cmp -s "$base/old.lst" "$f/dir.lst" &&
     [ -z "$unfinished" ] && [ "$(cat "$f/compile.cmd")" = $'@rem\r' ]; then pass "Ctrl-C during a compile"
  else fail "Ctrl-C during a compile (left: ${unfinished:-nothing}; list: $(od -c "$f/dir.lst" | head -2))"; printf '%s\n' "$compiled"; fi
fi

# A compile killed outright (kill -9) leaves its unfinished list behind,
# which ends in a mark naming its name's random letters. A later compile
# beside it removes it once it is clearly abandoned, untouched for five
# minutes, and nothing it cannot prove it made, whatever the name.
k="$base/k"
python3 -c 'import os, sys
for i in range(100):
    for j in range(100): os.makedirs(f"{sys.argv[1]}/T{i}/S{j}")' "$k"
ln -sfn "$k" "$WINEPREFIX/dosdevices/k:"
printf '@rem\r\n' > "$base/killed.cmd"
ln -sfn "$base/killed.cmd" "$d/killed.cmd"
unfinished_lists() { compgen -G "$k/.dir.lst.kaz-unfinished-*"; }
kill_a_compile() {  # leaves one more unfinished list in k:, if a round lands before the compile ends
  local before pid status round
  before=$(unfinished_lists | wc -l)
  for round in 1 2 3 4; do
    (cd "$k" && exec "$wine" 't:\kaz\kaz.exe' 'd:\killed.cmd' -mk > /dev/null 2>&1) &
    pid=$!
    until [ "$(unfinished_lists | wc -l)" -gt "$before" ] || ! kill -0 "$pid" 2> /dev/null; do sleep 0.01; done
    kill -9 "$pid" 2> /dev/null
    { wait "$pid"; status=$?; } 2> /dev/null
    [ "$status" = 137 ] && return
  done
}
kill_a_compile
old=$(unfinished_lists)
kill_a_compile
fresh=$(unfinished_lists | grep -vxF "$old")
look_alike="$k/.dir.lst.kaz-unfinished-0000000000000000"
printf '\\Mine\r\n' | tee "$k/.dir.lst.backup" "$k/.dir.lst.old123" > "$look_alike"
touch -d '1 hour ago' "$old" "$k/.dir.lst.backup" "$k/.dir.lst.old123" "$look_alike"
touch -d '1 minute ago' "$fresh"
killed=$({
  printf '@echo off\nset PATH=t:\\;%%PATH%%\nk:\ncd \\\n'
  step killed_compile "-m"
} | session)
check "$killed" killed_compile $'KAZ: compiling directory list\nstatus 0\nk:\\'
if [ -n "$old" ] && [ -n "$fresh" ] && [ ! -e "$old" ] && [ -e "$fresh" ] && [ -e "$k/.dir.lst.backup" ] &&
   [ -e "$k/.dir.lst.old123" ] && [ -e "$look_alike" ]; then
  pass "a killed compile's list removed once abandoned, nothing else"
else
  fail "killed compiles: old ${old:-none}, fresh ${fresh:-none}; left: $(compgen -G "$k/.*")"
fi

# At a console a long compile shows how far it has come on one line,
# written over in place and cleared at the end. script(1) gives Wine one;
# the compile is held still for a moment once its walk has begun, so that
# the walk has run for over a second however fast the machine.
if command -v script > /dev/null; then
  cat > "$base/held.sh" << 'HELD'
KAZ_THREADS=1 "$1" 't:\kaz\kaz.exe' 'd:\killed.cmd' -mk < /dev/tty &
pid=$!
until ls "$2"/.dir.lst.kaz-unfinished-* > /dev/null 2>&1 || ! kill -0 "$pid" 2> /dev/null; do sleep 0.01; done
kill -STOP "$pid"; sleep 1.5; kill -CONT "$pid"
wait "$pid"
HELD
  progress=$(cd "$base" && SHELL=/bin/sh timeout 120 script -qefc "sh '$base/held.sh' '$wine' '$k'" /dev/null < /dev/null 2>&1)
  after_progress=${progress##* so far, reading }
  case "$progress" in
    *"KAZ: compiling directory list for K:"*" so far, reading 'K:\T"*)
      # Wine's console draws the blanks written over the line as an erase.
      case "$after_progress" in
        *$'\r\e[K'* | *$'\r'"          "*) pass "progress at a console, cleared at the end" ;;
        *) fail "progress at a console not cleared"; printf '%s\n' "$after_progress" | od -c | tail -5 ;;
      esac ;;
    *) fail "no progress at a console"; printf '%s\n' "$progress" | od -c | head -20 ;;
  esac
fi

# The launcher is never written, and every run removed its own command file.
# The build fills in the version and keeps every other byte.
sed "s/@PROJECT_VERSION@/$version/" "$source_dir/shell/kaz.cmd" | cmp -s - "$base/kaz.cmd.installed" &&
  pass "kaz.cmd installed as it stands, with the version" || fail "kaz.cmd installed otherwise than it stands"
cmp -s "$base/kaz.cmd.installed" "$base/kaz/bin/kaz.cmd" && pass "kaz.cmd unchanged" || fail "kaz.cmd was changed"
left=$(find "$WINEPREFIX/drive_c" -name '*kaz-*' 2> /dev/null)
[ -z "$left" ] && pass "no command file left behind" || fail "left behind: $left"

"$wine" wineserver -k > /dev/null 2>&1 || true
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
