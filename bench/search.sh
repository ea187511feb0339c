#!/usr/bin/env bash
# Whole kaz searches against grep -i -F -c over the same list, one text at a
# time, with cat as the reading limit (the floor: cat LIST > /dev/null), in
# one run.
#   bench/search.sh [--runs N] [--under TOP] [LINES...]     (default 1000000 lines, 11 runs)
# --under TOP: every line of the list lies under the top-level directory TOP.
# LINES as treeN: the list kaz -m compiles from the generated tree of N
# directories (compile.sh's, generated here where absent), about 100 bytes a
# line, with the search text anchored on its largest top-level directory.
# The texts and the line each must choose come from texts.py. grep looks for
# the same bytes as a fixed string: for the wildcard and the anchored text it
# does not give kaz's answer, it is the cost of one pass of grep over the list.
# The utf8 text is searched under a UTF-8 locale, by grep too. With KAZ_BASE,
# the "before" binary searches each text too (rows base-KIND). Rows idx-KIND
# search a copy of the list with a fresh name index beside it, as kaz -m
# leaves one (written by index_list.cpp, built against the libraries beside
# KAZ): a plain text reads the index, not the list; the kaz-KIND rows have no
# index and scan the list. The raw figures are appended to
# $BENCH_OUT/figures.jsonl (default BENCH_OUT: $BENCH_DIR/results).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kaz=${KAZ:-$here/../build/kaz}
bench=${BENCH_DIR:-/tmp/kaz-bench}
runs=11 sizes=() top=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --under) top=$2; shift ;;
    -*) sed -n '2,19p' "$0" >&2; exit 2 ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000)

# The helper that writes a list's name index, from the build of the kaz measured.
build=$(dirname "$kaz") indexer=
if [ -f "$build/libkazcore.a" ] && [ -f "$build/libkazplatform.a" ]; then
  mkdir -p "$bench"
  indexer=$bench/index_list
  "${CXX:-g++}" -std=c++20 -O2 -I"$here/.." "$here/index_list.cpp" "$build/libkazcore.a" "$build/libkazplatform.a" \
    -pthread -o "$indexer"
else
  echo "(no libkazcore.a beside $kaz: the rows with a name index are left out)"
fi

# The bytes a search read from its files (the list, the index): a search that
# passed its index by reads the whole list.
bytes_read() {
  strace -f -qq -e trace=read,pread64 -o "$1.strace" "${@:2}" < /dev/null > /dev/null || true
  awk '$NF ~ /^[0-9]+$/ { sum += $NF } END { print sum + 0 }' "$1.strace"
}

# The line a search chose, as the command file holds it (quoted or not).
chosen_line() {
  local last
  last=$(tail -n 1 "$1" | tr -d '\r')
  case $last in
    '@CD "'*) last=${last#@CD \"}; last=${last%\"}; printf '%s' "${last//%%/%}" ;;
    '@CD '*) printf '%s' "${last#@CD }" ;;
  esac
}

# The list kaz -m compiles from the generated tree of $1 directories, at $2.
compiled_list() {
  local tree=$bench/tree-$1
  [ -d "$tree/root" ] || python3 "$here/generate.py" tree "$tree/root" "$1" 1
  printf 'start\r\n' > "$tree/cmd"
  KAZ_DRIVES="C=$tree/root" HOME="$tree" "$kaz" "$tree/cmd" -m > /dev/null
  cp "$tree/root/dir.lst" "$2"
}

for count in "${sizes[@]}"; do
  work=$bench/list-$count${top:+-under-$top} root=$work/root
  mkdir -p "$root"
  what="$count lines"
  case $count in tree*) what="the list compiled from the tree of ${count#tree} directories" ;; esac
  if [ ! -f "$work/dir.lst" ]; then
    case $count in
      tree*) compiled_list "${count#tree}" "$work/dir.lst" ;;
      *) python3 "$here/generate.py" list "$work/dir.lst" "$count" 2 ${top:+"$top"} ;;
    esac
  fi
  [ -f "$work/texts" ] || python3 "$here/texts.py" "$work/dir.lst" > "$work/texts"
  # The drive holds the list and only the directories the texts choose: a
  # search that chose another line would find it missing and recompile the
  # list from this nearly empty tree, spoiling every later round.
  cmp -s "$work/dir.lst" "$root/dir.lst" || cp "$work/dir.lst" "$root/dir.lst"
  # The same list with its name index, on a drive of its own.
  indexed=$work/indexed
  if [ -n "$indexer" ]; then
    mkdir -p "$indexed"
    cp "$work/dir.lst" "$indexed/dir.lst" && "$indexer" "$indexed/dir.lst"
  fi
  list_size=$(stat -c %s "$root/dir.lst")
  printf 'start\r\n' > "$work/cmd"
  export KAZ_DRIVES="C=$root" HOME="$work"
  commands=("cat=cat '$root/dir.lst' > '$work/cat.out'" "floor=cat '$root/dir.lst'")
  ratios=()
  tags=(--tag bench=search --tag "lines=$count" --tag "under=$top" --tag "list_bytes=$list_size"
        --tag "list_lines=$(wc -l < "$root/dir.lst")")
  # The read floor's target is set for the lists of a million lines or more
  # and the compiled list; not under one top-level directory, where every
  # line holds the anchored texts.
  floor_target=
  case $count in
    tree*) floor_target='<=1.3' ;;
    *) [ -n "$top" ] || [ "$count" -lt 1000000 ] || floor_target='<=1.3' ;;
  esac
  while IFS=$'\t' read -r kind text grep_text line; do
    [ -z "$line" ] || mkdir -p "$root${line//\\//}"
    locale=LC_ALL=C
    [ "$kind" != utf8 ] || locale=LC_ALL=C.UTF-8
    env "$locale" "$kaz" "$work/cmd" "$text" < /dev/null > /dev/null || true  # status 1 means found
    if [ "$(chosen_line "$work/cmd")" != "$line" ]; then
      echo "'$text' chose '$(chosen_line "$work/cmd")', not '$line'" >&2; exit 1
    fi
    how=
    if [ -n "$indexer" ]; then
      [ -z "$line" ] || mkdir -p "$indexed${line//\\//}"
      env "$locale" KAZ_DRIVES="C=$indexed" "$kaz" "$work/cmd" "$text" < /dev/null > /dev/null || true
      if [ "$(chosen_line "$work/cmd")" != "$line" ]; then
        echo "'$text' chose '$(chosen_line "$work/cmd")' with the index, not '$line'" >&2; exit 1
      fi
      read_bytes=$(bytes_read "$work/idx" env "$locale" KAZ_DRIVES="C=$indexed" "$kaz" "$work/cmd" "$text")
      if [ "$read_bytes" -lt "$list_size" ]; then how="with the index: $read_bytes bytes read"; else how="with the index: the list scanned"; fi
      tags+=(--tag "index_read-$kind=$read_bytes")
      commands+=("idx-$kind=$locale KAZ_DRIVES=C=$indexed $kaz '$work/cmd' '$text' > '$work/idx-$kind.out'")
    fi
    printf '%-9s %-40s chooses %s%s\n' "$kind" "'$text'" "${line:-nothing}" "${how:+ ($how)}"
    tags+=(--tag "text-$kind=$text")
    commands+=("grep-$kind=$locale grep -i -F -c -- '$grep_text' '$root/dir.lst' > '$work/grep.out'"
               "kaz-$kind=$locale $kaz '$work/cmd' '$text' > '$work/kaz-$kind.out'")
    if [ -n "${KAZ_BASE:-}" ]; then
      commands+=("base-$kind=$locale $KAZ_BASE '$work/cmd' '$text' > '$work/kaz-$kind.out'")
      ratios+=(--ratio "base-$kind/floor")
    fi
    # The target against grep is set for the first five kinds; the others
    # are held to the floor alone (grep reads a UTF-8 text that matches
    # nothing at the floor itself).
    case $kind in
      common|late|nothing|wildcard|anchored) ratios+=(--ratio "kaz-$kind/grep-$kind<=0.6") ;;
      *) ratios+=(--ratio "kaz-$kind/grep-$kind") ;;
    esac
    ratios+=(--ratio "kaz-$kind/floor$floor_target")
    [ -z "$indexer" ] || ratios+=(--ratio "idx-$kind/floor" --ratio "idx-$kind/kaz-$kind")
  done < "$work/texts"
  before=$(stat -c '%s %Y' "$root/dir.lst")
  [ -z "$indexer" ] || before_indexed=$(stat -c '%i %Y' "$indexed/dir.lst" "$indexed/dir.idx")
  python3 "$here/measure.py" --runs "$runs" --title "search, $what${top:+ under \\$top} ($(stat -c %s "$root/dir.lst") bytes), warm caches" \
    --record "${BENCH_OUT:-$bench/results}/figures.jsonl" "${tags[@]}" "${ratios[@]}" --peak 'kaz-*<8192' "${commands[@]}"
  if [ "$(stat -c '%s %Y' "$root/dir.lst")" != "$before" ] || grep -q 'requires updating' "$work"/kaz-*.out; then
    echo "the list was recompiled during the runs: the figures are not of this list" >&2; exit 1
  fi
  if [ -n "$indexer" ] && { [ "$(stat -c '%i %Y' "$indexed/dir.lst" "$indexed/dir.idx")" != "$before_indexed" ] ||
                            grep -q 'requires updating' "$work"/idx-*.out; }; then
    echo "the indexed list was recompiled during the runs: the figures are not of this list" >&2; exit 1
  fi
done
