#!/usr/bin/env bash
# kaz-shell list against the search bar: over the same list of LINES lines,
# in one run, grep -i -F printing the matching lines (the same work as a
# listing), kaz-shell list and cat (the reading limit), for a text that
# matches late and once (with the whole kaz search of it beside: the bar),
# a common text, a wildcard and the empty text of "c." (every line a
# candidate), with the peak memory of each. (The search itself is timed for
# the late text alone: for the others its choice names no directory of the
# generated list, and it would compile the list anew.)
#   bench/list.sh [LINES] [RUNS]     (default 1000000 lines, 11 runs)
# Target: each listing at most grep's time. With KAZ_BEFORE (an earlier
# build's kaz-shell, as build_base.sh makes one), a row before lists too.
# KAZ names the kaz measured (default build/kaz), its kaz-shell beside it.
# The raw figures are appended to $BENCH_OUT/figures.jsonl (default
# BENCH_OUT: $BENCH_DIR/results).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$(dirname "${KAZ:-$here/../build/kaz}")" && pwd)
count=${1:-1000000}
runs=${2:-11}
bench=${BENCH_DIR:-/tmp/kaz-bench}
work=$bench/list-$count
record=${BENCH_OUT:-$bench/results}/figures.jsonl
mkdir -p "$work/root"
[ -f "$work/root/dir.lst" ] || python3 "$here/generate.py" list "$work/root/dir.lst" "$count" 2
list=$work/root/dir.lst
# A text that matches only near the end of the list: the last name of a line late in it.
target=$(tail -n 3 "$list" | head -n 1 | tr -d '\r')
late=$(printf '%s' "$target" | sed 's/.*\\//' | tr 'a-z' 'A-Z')
mkdir -p "$work/root$(printf '%s' "$target" | tr '\\' '/')"
printf 'start\r\n' > "$work/cmd"
export KAZ_DRIVES="C=$work/root" HOME="$work"
cd "$work/root"

# The listing's first line must be the search's choice, or the figures compare nothing.
"$build/kaz" "$work/cmd" "$late" > /dev/null || true
chosen=$(tail -n 1 "$work/cmd" | tr -d '\r')
first=$("$build/kaz-shell" list --drive-form --limit 1 "$late")
case "$chosen" in
  "@CD ${first#C:}"|"@CD \"${first#C:}\"") ;;
  *) echo "the search chose '$chosen', the list '$first'" >&2; exit 1 ;;
esac

kinds=(late common wildcard every)
for text in "$late" Documents "games.2020" ""; do
  kind=${kinds[0]} kinds=("${kinds[@]:1}")
  candidates=$("$build/kaz-shell" list "c.$text" | wc -l)
  echo "text '$text': $candidates candidates"
  options=(--runs "$runs" --title "kaz-shell list, $count lines, text '$text'" --ratio 'list/grep<=1' --peak 'list<8192'
           --record "$record" --tag bench=list --tag "lines=$count" --tag "kind=$kind" --tag "text=$text"
           --tag "candidates=$candidates")
  # A wildcard text's pieces in order, for grep: games.*2020.
  if [ "${text#*.}" != "$text" ]; then
    commands=("grep=grep -i -e '${text//./.*}' '$list' > '$work/grep.out'")
  else
    commands=("grep=grep -i -F -e '$text' '$list' > '$work/grep.out'")
  fi
  if [ "$text" = "$late" ]; then
    options+=(--ratio list/kaz)
    commands+=("kaz=$build/kaz '$work/cmd' 'c.$text' > '$work/kaz.out'")
  fi
  commands+=("list=$build/kaz-shell list 'c.$text' > '$work/list.out'"
             "cat=cat '$list' > '$work/cat.out'")
  if [ -n "${KAZ_BEFORE:-}" ]; then
    commands+=("before=$KAZ_BEFORE list 'c.$text' > '$work/before.out'")
    options+=(--ratio list/before)
  fi
  python3 "$here/measure.py" "${options[@]}" "${commands[@]}"
done
