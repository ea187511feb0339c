#!/usr/bin/env bash
# kaz -m against find, fd, bfs and plocate's updatedb on the same generated
# tree, in one run, warm and with the page cache dropped before every run.
#   bench/compile.sh [--check] [--syscalls] [--runs N] [--cold-runs N] [DIRECTORIES...]
#     DIRECTORIES   tree sizes (default 100000), or usrN for a real tree: N
#                   copies of /usr, files hard-linked; trees are cached in $BENCH_DIR
#     --check       before timing, compare the list byte for byte with a
#                   single-threaded walk (KAZ_THREADS=1), with KAZ_BASE's and
#                   with find's output
#     --syscalls    count the system calls of each walker (strace -c)
#     --runs N      warm runs (default 11, 0 skips); --cold-runs N cold runs (default 3, 0 skips)
# KAZ names the binary to measure (default build/kaz), KAZ_BASE the binary the
# speed target is set against (see build_base.sh); without it that row is left
# out. KAZ_BASE_TARGET is that target (default 1: no slower; empty for none).
# Each table's raw figures are appended to $BENCH_OUT/figures.jsonl (default
# BENCH_OUT: $BENCH_DIR/results), which charts.py draws.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kaz=${KAZ:-$here/../build/kaz}
bench=${BENCH_DIR:-/tmp/kaz-bench}
record=${BENCH_OUT:-$bench/results}/figures.jsonl
check=0 syscalls=0 runs=11 cold_runs=3 sizes=()
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=1 ;;
    --syscalls) syscalls=1 ;;
    --runs) runs=$2; shift ;;
    --cold-runs) cold_runs=$2; shift ;;
    -*) sed -n '2,16p' "$0" >&2; exit 2 ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)

# find's lines in the list's form: relative to the root, hidden names pruned, backslashes, CR LF.
find_as_list() {
  find "$1" -xdev -mindepth 1 -type d | awk -v root="$1/" '
    index($0, root) == 1 { p = substr($0, length(root) + 1); if (p ~ /(^|\/)\./) next; gsub("/", "\\", p); printf "\\%s\r\n", p }'
}

check_lists() {
  local work=$1 root=$1/root
  KAZ_THREADS=1 "$kaz" "$work/cmd" -m > /dev/null
  cp "$root/dir.lst" "$work/single.lst"
  "$kaz" "$work/cmd" -m > /dev/null
  if cmp -s "$root/dir.lst" "$work/single.lst"; then
    echo "list: the same bytes as the single-threaded walk ($(wc -l < "$work/single.lst") lines)"
  else
    echo "LIST DIFFERS from the single-threaded walk: cmp $root/dir.lst $work/single.lst" >&2; exit 1
  fi
  if [ -n "${KAZ_BASE:-}" ]; then
    cp "$root/dir.lst" "$work/now.lst"
    "$KAZ_BASE" "$work/cmd" -m > /dev/null
    if cmp -s "$root/dir.lst" "$work/now.lst"; then
      echo "list: the same bytes as the before binary's"
    else
      echo "LIST DIFFERS from the before binary's: cmp $root/dir.lst $work/now.lst" >&2; exit 1
    fi
    cp "$work/now.lst" "$root/dir.lst"
  fi
  find_as_list "$root" > "$work/find.lst"
  if cmp -s "$root/dir.lst" "$work/find.lst"; then
    echo "list: the same bytes as find's output in the list's form"
  elif cmp -s <(sort "$root/dir.lst") <(sort "$work/find.lst"); then
    echo "list: the same lines as find's output, in another order"
  else
    echo "LIST DIFFERS from find's output: diff $root/dir.lst $work/find.lst" >&2; exit 1
  fi
}

# Calls a directory in all, and of the four most frequent calls: printed, and
# appended as "NAME CALL PER-DIRECTORY" lines to $work/syscalls, which
# measure.py --counts records.
count_syscalls() {
  local work=$1 count=$2 name=$3; shift 3
  strace -f -c -o "$work/strace.txt" "$@" > /dev/null
  awk '$1 ~ /^[0-9.]+$/ { print $4, $NF }' "$work/strace.txt" | sort -nr | head -5 |
    awk -v name="$name" -v dirs="$count" -v counts="$work/syscalls" '
      { line = line sprintf(" %s %.2f,", $2, $1 / dirs); printf "%s %s %.4f\n", name, $2, $1 / dirs >> counts }
      END { sub(/,$/, "", line); printf "%-6s%s\n", name, line }'
}

# The same compile through sh, with the list's name index written from
# nothing, or left out: a file of the index's name that is not an index
# keeps a compile from writing one. The second removes that file again, so
# that the other rows always compile with an index.
index_scripts() {
  local work=$1
  printf '#!/bin/sh\nrm -f "$1/dir.idx" && exec "$2" "$3" -m\n' > "$work/with-index.sh"
  printf '#!/bin/sh\necho "no index here" >| "$1/dir.idx" || exit 2\n"$2" "$3" -m\nstatus=$?\nrm -f "$1/dir.idx"\nexit $status\n' \
    > "$work/without-index.sh"
  chmod +x "$work/with-index.sh" "$work/without-index.sh"
}

# N copies of /usr side by side, their files hard-linked: a real tree's
# shapes and names at a size of choice, for the inodes of its directories only.
copies_of_usr() {
  local root=$1 copies=$2 i
  rm -rf "$root.partial" && mkdir -p "$root.partial"
  for i in $(seq "$copies"); do cp -a --link /usr "$root.partial/usr$i"; done
  mv "$root.partial" "$root"
}

# plocate's updatedb lists the files too, into its database; nothing is pruned
# (its configuration would prune /tmp), and the database of its last run stays
# in place, as for a daily update.
updatedb_of() {  # updatedb_of ROOT DATABASE
  echo "updatedb -U '$1' -o '$2' --prunepaths '' --prunenames '' --prunefs '' --prune-bind-mounts no -l no"
}
command -v bfs > /dev/null || echo "(bfs is not installed: its rows are left out)"
command -v updatedb > /dev/null || echo "(plocate's updatedb is not installed: its rows are left out)"

for count in "${sizes[@]}"; do
  work=$bench/tree-$count root=$bench/tree-$count/root tree=$count
  case $count in
    usr*) [ -d "$root" ] || copies_of_usr "$root" "${count#usr}"
          count=$(find "$root" -xdev -mindepth 1 -type d | wc -l) ;;
    *) [ -d "$root" ] || python3 "$here/generate.py" tree "$root" "$count" 1 ;;
  esac
  printf 'start\r\n' > "$work/cmd"
  export KAZ_DRIVES="C=$root" HOME="$work"
  [ "$check" = 0 ] || check_lists "$work"
  fd=(fdfind -td -HI --one-file-system --color never)
  commands=("kaz=$kaz '$work/cmd' -m")
  index_scripts "$work"
  warm=("kaz-1=KAZ_THREADS=1 $kaz '$work/cmd' -m"
        "kaz-index=$work/with-index.sh '$root' $kaz '$work/cmd'"
        "kaz-no-index=$work/without-index.sh '$root' $kaz '$work/cmd'")
  ratios=(--beyond "kaz-index,kaz-no-index/kaz-index<=0.10")
  if [ -n "${KAZ_BASE:-}" ]; then
    warm+=("kaz-base=$KAZ_BASE '$work/cmd' -m")
    base_target=${KAZ_BASE_TARGET-1}
    ratios+=(--ratio "kaz/kaz-base${base_target:+<=$base_target}")
  fi
  commands+=(
    "find=find '$root' -xdev -type d > '$work/find.out'"
    "fd-j1=${fd[*]} -j1 . '$root' > '$work/fd.out'"
    "fd=${fd[*]} . '$root' > '$work/fd.out'")
  others=()
  if command -v bfs > /dev/null; then
    commands+=("bfs=bfs '$root' -xdev -type d > '$work/bfs.out'")
    others+=(--ratio kaz/bfs)
  fi
  if command -v updatedb > /dev/null; then
    commands+=("updatedb=$(updatedb_of "$root" "$work/updatedb.db")")
    others+=(--ratio kaz/updatedb)
  fi
  tags=(--record "$record" --tag bench=compile --tag "tree=$tree" --tag "dirs=$count")
  if [ "$runs" -gt 0 ]; then
    python3 "$here/measure.py" --runs "$runs" --title "kaz -m, $count directories, warm caches" "${tags[@]}" --tag cache=warm \
      "${ratios[@]}" --ratio kaz/find --ratio kaz/fd-j1 --ratio kaz/fd "${others[@]}" --peak 'kaz<8192' \
      "${commands[0]}" "${warm[@]}" "${commands[@]:1}"
  fi
  if [ "$cold_runs" -gt 0 ]; then
    if [ -w /proc/sys/vm/drop_caches ] && (echo 3 > /proc/sys/vm/drop_caches) 2> /dev/null; then
      python3 "$here/measure.py" --runs "$cold_runs" --cold --title "kaz -m, $count directories, caches dropped before each run" \
        "${tags[@]}" --tag cache=cold --ratio kaz/find --ratio kaz/fd-j1 --ratio 'kaz/fd<=1' "${others[@]}" --peak 'kaz<8192' "${commands[@]}"
    else
      echo "(cold runs skipped: /proc/sys/vm/drop_caches is not writable here)"
    fi
  fi
  if [ "$syscalls" = 1 ]; then
    echo; echo "system calls (strace -f -c), $count directories:"
    : > "$work/syscalls"
    count_syscalls "$work" "$count" kaz "$kaz" "$work/cmd" -m
    count_syscalls "$work" "$count" find find "$root" -xdev -type d
    count_syscalls "$work" "$count" fd-j1 "${fd[@]}" -j1 . "$root"
    count_syscalls "$work" "$count" fd "${fd[@]}" . "$root"
    ! command -v bfs > /dev/null || count_syscalls "$work" "$count" bfs bfs "$root" -xdev -type d
    python3 "$here/measure.py" --counts "$work/syscalls" --title "system calls a directory, $count directories" \
      --record "$record" --tag bench=syscalls --tag "tree=$tree" --tag "dirs=$count"
  fi
done
