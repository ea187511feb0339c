#!/usr/bin/env bash
# A whole kaz search against grep -i -F -c over the same list, in one run,
# with cat as the reading limit; then peak memory for a small and a large list.
#   bench/search.sh [LINES] [RUNS]     (default 1000000 lines, 11 runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kaz=${KAZ:-$here/../build/kaz}
count=${1:-1000000}
runs=${2:-11}
work=${BENCH_DIR:-/tmp/kaz-bench}/list-$count
mkdir -p "$work/root" "$work/small"
[ -f "$work/root/dir.lst" ] || python3 "$here/generate.py" list "$work/root/dir.lst" "$count" 2
[ -f "$work/small/dir.lst" ] || python3 "$here/generate.py" list "$work/small/dir.lst" 10000 2
# A text that matches only near the end of the list: the last name of a line late in it.
target=$(tail -n 3 "$work/root/dir.lst" | head -n 1 | tr -d '\r')
text=$(printf '%s' "$target" | sed 's/.*\\//' | tr 'a-z' 'A-Z')
mkdir -p "$work/root$(printf '%s' "$target" | tr '\\' '/')"
printf 'start\r\n' > "$work/cmd"
export KAZ_DRIVES="C=$work/root:S=$work/small" HOME="$work"
echo "search text: $text"
# The search must choose that line: a stale choice would recompile the list
# from the (almost empty) tree and spoil every later round.
"$kaz" "$work/cmd" "$text" > /dev/null || true  # status 1 means found
chosen=$(tail -n 1 "$work/cmd" | tr -d '\r')
case "$chosen" in
  "@CD $target"|"@CD \"$target\"") ;;
  *) echo "the search chose '$chosen', not '$target': pick another seed" >&2; exit 1 ;;
esac
python3 "$here/measure.py" "$runs" \
  "grep=grep -i -F -c '$text' '$work/root/dir.lst' > '$work/grep.out'" \
  "kaz=$kaz '$work/cmd' '$text' > '$work/kaz.out'" \
  "cat=cat '$work/root/dir.lst' > '$work/cat.out'" \
  "kaz-10k=$kaz '$work/cmd' 's.$text' > '$work/kaz-small.out'"
