#!/usr/bin/env bash
# The static programs of two builds side by side in one hyperfine run: one
# jump of kaz (the program, on its command file) and of kaz-shell (jump -,
# which prints the directory), over the list of a tree of SIZE directories,
# with one process start (/bin/true) for scale. Made for the musl build
# against the glibc one: most of a jump is the start of the process.
#   bench/musl_glibc.sh [--size N] [--runs R] BUILD_A BUILD_B   (default 10000, 500)
# The raw figures are appended to $BENCH_OUT/figures.jsonl (default
# BENCH_OUT: $BENCH_DIR/results): rows kaz-a, kaz-b, jump-a, jump-b and true.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
size=10000 runs=500
while [ $# -gt 2 ]; do
  case $1 in
    --size) size=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
  shift
done
[ $# -eq 2 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
a=$(cd "$1" && pwd) b=$(cd "$2" && pwd)
bench=${BENCH_DIR:-/tmp/kaz-bench}
mkdir -p "$bench/musl-glibc"
bench=$(cd "$bench" && pwd)
work=$bench/musl-glibc
root=$bench/tree-$size/root
[ -d "$root" ] || python3 "$here/generate.py" tree "$root" "$size" 1
printf 'start\r\n' > "$work/cmd"
export HOME=$work KAZ_DRIVES="C=$root" LC_ALL=C
"$a/kaz" "$work/cmd" -m > /dev/null
IFS=$'\t' read -r _ text _ _ < <(python3 "$here/texts.py" "$root/dir.lst" | grep '^late')
name_a=$(basename "$a") name_b=$(basename "$b")
for build in "$a" "$b"; do file -b "$build/kaz" | cut -d, -f1-2,4 | sed "s|^|$(basename "$build"): |"; done
# kaz exits 1 when it has moved the shell.
hyperfine -N -i --warmup 20 --runs "$runs" --output=pipe --export-markdown "$work/results.md" --export-json "$work/results.json" \
  -n "kaz ($name_a)" "$a/kaz $work/cmd $text" \
  -n "kaz ($name_b)" "$b/kaz $work/cmd $text" \
  -n "kaz-shell jump ($name_a)" "$a/kaz-shell jump - $text" \
  -n "kaz-shell jump ($name_b)" "$b/kaz-shell jump - $text" \
  -n "process start (/bin/true)" "/bin/true"
cat "$work/results.md"
# Every run's time, as measure.py's samples, in the order above.
python3 -c '
import json, sys
names = ["kaz-a", "kaz-b", "jump-a", "jump-b", "true"]
for name, result in zip(names, json.load(open(sys.argv[1]))["results"]):
    for seconds in result["times"]:
        print(name, seconds)' "$work/results.json" > "$work/samples"
libc_of() {  # the musl builds are made with a toolchain file for linux-musl
  if grep -q 'linux-musl' "$1/CMakeCache.txt" 2> /dev/null; then echo musl; else echo glibc; fi
}
python3 "$here/measure.py" --samples "$work/samples" --title "one process of each build, $runs runs" \
  --record "${BENCH_OUT:-$bench/results}/figures.jsonl" --tag bench=musl --tag "size=$size" \
  --tag "build-a=$name_a" --tag "build-b=$name_b" --tag "libc-a=$(libc_of "$a")" --tag "libc-b=$(libc_of "$b")" \
  --ratio kaz-b/kaz-a --ratio jump-b/jump-a --ratio kaz-a/true --ratio kaz-b/true
