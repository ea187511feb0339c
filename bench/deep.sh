#!/usr/bin/env bash
# kaz -m on deep trees: the same number of directories in chains of several
# depths, against find, fd and bfs, in one run, warm caches.
#   bench/deep.sh [--check] [--runs N] [--count C] [SHALLOW [MIDDLE...] DEEP]
#     SHALLOW ... DEEP  the depths of the chains, two or more (default 50 100
#                   200 400); the targets compare the first and the last
#     --count C     directories in chains (default 30000; with their top-level
#                   directory, C + 1 are listed)
#     --check       before timing, compare each list byte for byte with the
#                   one-thread walk's, find's in the list's form and, with
#                   KAZ_BASE, the "before" binary's
# KAZ names the binary to measure (default build/kaz), KAZ_BASE a "before"
# binary to measure beside it (build_base.sh). The targets: kaz's cost
# relative to find grows at most 1.3 times from SHALLOW to DEEP, and at DEEP
# kaz takes at most 0.5 of fd and 0.25 of find. The raw figures are appended
# to $BENCH_OUT/figures.jsonl (default BENCH_OUT: $BENCH_DIR/results).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kaz=${KAZ:-$here/../build/kaz}
bench=${BENCH_DIR:-/tmp/kaz-bench}
check=0 runs=11 count=30000 depths=()
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=1 ;;
    --runs) runs=$2; shift ;;
    --count) count=$2; shift ;;
    -*) sed -n '2,17p' "$0" >&2; exit 2 ;;
    *) depths+=("$1") ;;
  esac
  shift
done
[ ${#depths[@]} -ge 2 ] || depths=(50 100 200 400)
shallow=${depths[0]} deep=${depths[-1]}

# find's lines in the list's form: relative to the root, hidden names pruned, backslashes, CR LF.
find_as_list() {
  find "$1" -xdev -mindepth 1 -type d | awk -v root="$1/" '
    index($0, root) == 1 { p = substr($0, length(root) + 1); if (p ~ /(^|\/)\./) next; gsub("/", "\\", p); printf "\\%s\r\n", p }'
}

same_or_fail() {  # name, list, reference
  if cmp -s "$2" "$3"; then echo "list: the same bytes as $1"; else echo "LIST DIFFERS from $1: cmp $2 $3" >&2; exit 1; fi
}

commands=() fd=(fdfind -td -HI --one-file-system --color never)
for depth in "${depths[@]}"; do
  work=$bench/deep-$count-$depth root=$work/root
  [ -d "$root" ] || python3 "$here/generate.py" deep "$root" "$count" "$depth"
  printf 'start\r\n' > "$work/cmd"
  drive="KAZ_DRIVES=C=$root HOME=$work"
  if [ "$check" = 1 ]; then
    env KAZ_DRIVES="C=$root" HOME="$work" KAZ_THREADS=1 "$kaz" "$work/cmd" -m > /dev/null
    cp "$root/dir.lst" "$work/single.lst"
    env KAZ_DRIVES="C=$root" HOME="$work" "$kaz" "$work/cmd" -m > /dev/null
    echo "depth $depth: $(wc -l < "$root/dir.lst") lines"
    same_or_fail "the one-thread walk" "$root/dir.lst" "$work/single.lst"
    find_as_list "$root" > "$work/find.lst"
    same_or_fail "find's output in the list's form" "$root/dir.lst" "$work/find.lst"
    if [ -n "${KAZ_BASE:-}" ]; then
      cp "$root/dir.lst" "$work/now.lst"
      env KAZ_DRIVES="C=$root" HOME="$work" "$KAZ_BASE" "$work/cmd" -m > /dev/null
      same_or_fail "the before binary's" "$work/now.lst" "$root/dir.lst"
    fi
  fi
  commands+=("kaz-$depth=$drive $kaz '$work/cmd' -m"
             "kaz-1-$depth=KAZ_THREADS=1 $drive $kaz '$work/cmd' -m")
  [ -z "${KAZ_BASE:-}" ] || commands+=("kaz-base-$depth=$drive $KAZ_BASE '$work/cmd' -m")
  commands+=("find-$depth=find '$root' -xdev -type d > '$work/find.out'"
             "fd-$depth=${fd[*]} . '$root' > '$work/fd.out'")
  ! command -v bfs > /dev/null || commands+=("bfs-$depth=bfs '$root' -xdev -type d > '$work/bfs.out'")
done
ratios=(--ratio "kaz-$shallow/find-$shallow" --ratio "kaz-$deep/find-$deep<=0.25" --ratio "kaz-$deep/fd-$deep<=0.5"
        --ratio "kaz-$deep/find-$deep/kaz-$shallow/find-$shallow<=1.3" --ratio "kaz-1-$deep/find-$deep/kaz-1-$shallow/find-$shallow")
[ -z "${KAZ_BASE:-}" ] || ratios+=(--ratio "kaz-$shallow/kaz-base-$shallow" --ratio "kaz-$deep/kaz-base-$deep")
python3 "$here/measure.py" --runs "$runs" --title "kaz -m, $count directories in chains ${depths[*]} deep, warm caches" \
  --record "${BENCH_OUT:-$bench/results}/figures.jsonl" --tag bench=deep --tag "count=$count" --tag "depths=${depths[*]}" \
  "${ratios[@]}" --peak 'kaz-*<8192' "${commands[@]}"
