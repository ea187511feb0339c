#!/usr/bin/env bash
# The static programs of two builds side by side in one hyperfine run: one
# jump of kaz (the program, on its command file) and of kaz-shell (jump -,
# which prints the directory), over the list of a tree of SIZE directories,
# with one process start (/bin/true) for scale. Made for the musl build
# against the glibc one: most of a jump is the start of the process.
#   bench/musl_glibc.sh [--size N] [--runs R] BUILD_A BUILD_B   (default 10000, 500)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
size=10000 runs=500
while [ $# -gt 2 ]; do
  case $1 in
    --size) size=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) sed -n '2,7p' "$0" >&2; exit 2 ;;
  esac
  shift
done
[ $# -eq 2 ] || { sed -n '2,7p' "$0" >&2; exit 2; }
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
hyperfine -N -i --warmup 20 --runs "$runs" --output=pipe --export-markdown "$work/results.md" \
  -n "kaz ($name_a)" "$a/kaz $work/cmd $text" \
  -n "kaz ($name_b)" "$b/kaz $work/cmd $text" \
  -n "kaz-shell jump ($name_a)" "$a/kaz-shell jump - $text" \
  -n "kaz-shell jump ($name_b)" "$b/kaz-shell jump - $text" \
  -n "process start (/bin/true)" "/bin/true"
cat "$work/results.md"
