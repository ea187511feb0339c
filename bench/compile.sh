#!/usr/bin/env bash
# kaz -m against find on the same warm tree, in one run.
#   bench/compile.sh [DIRECTORIES] [RUNS]     (default 100000 directories, 11 runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kaz=${KAZ:-$here/../build/kaz}
count=${1:-100000}
runs=${2:-11}
work=${BENCH_DIR:-/tmp/kaz-bench}/tree-$count
if [ ! -d "$work/root" ]; then
  mkdir -p "$work"
  python3 "$here/generate.py" tree "$work/root" "$count" 1
fi
printf 'start\r\n' > "$work/cmd"
export KAZ_DRIVES="C=$work/root" HOME="$work"
python3 "$here/measure.py" "$runs" \
  "find=find '$work/root' -xdev -mindepth 1 -type d > '$work/find.out'" \
  "kaz -m=$kaz '$work/cmd' -m > /dev/null"
echo "directories listed: $(wc -l < "$work/root/dir.lst"), find: $(wc -l < "$work/find.out")"
