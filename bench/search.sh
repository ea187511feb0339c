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
text=$(tail -n 3 "$work/root/dir.lst" | head -n 1 | tr -d '\r' | sed 's/.*\\//' | tr 'a-z' 'A-Z')
mkdir -p "$work/root$(tail -n 3 "$work/root/dir.lst" | head -n 1 | tr -d '\r' | tr '\\' '/')"
printf 'start\r\n' > "$work/cmd"
export KAZ_DRIVES="C=$work/root:S=$work/small" HOME="$work"
echo "search text: $text"
python3 "$here/measure.py" "$runs" \
  "grep=grep -i -F -c '$text' '$work/root/dir.lst' > '$work/grep.out'" \
  "kaz=$kaz '$work/cmd' '$text' > '$work/kaz.out'" \
  "cat=cat '$work/root/dir.lst' > '$work/cat.out'" \
  "kaz-10k=$kaz '$work/cmd' 's.$text' > '$work/kaz-small.out'"
tail -n 1 "$work/cmd"
