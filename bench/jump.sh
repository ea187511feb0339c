#!/usr/bin/env bash
# One jump through the kaz shell function in bash, zsh and fish, over the
# lists of trees of compile.sh (by default of 10,000 and 300,000
# directories), against cd by hand, one process start (/bin/true) and, where
# installed, zoxide's z over databases of 500 and 50,000 entries.
#   bench/jump.sh [--rounds R] [--jumps N] [--lists SIZES] [--zoxide SIZES]
#     --lists SIZES   the trees whose lists are jumped over, comma-separated
#                     (default 10000,300000): rows kaz-10k, kaz-300k ...
#     --zoxide SIZES  zoxide's database sizes, at most 100000 (default
#                     500,50000): rows zoxide-500, zoxide-50k ...
# Every round (default 11) starts each shell once; inside it each way of
# jumping runs N times (default 100) in a loop timed by the shell itself,
# each jump followed by a cd back, so that the shell's own start weighs on no
# figure. Each text names a single late line of its list. KAZ_BEFORE names
# another kaz-shell (an earlier build, see build_base.sh) whose function,
# kazb, is timed in the same loops (rows before-10k ...). The raw figures are
# appended to $BENCH_OUT/figures.jsonl (default BENCH_OUT: $BENCH_DIR/results).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kaz=${KAZ:-$here/../build/kaz}
kaz_shell=${KAZ_SHELL:-$(dirname "$kaz")/kaz-shell}
bench=${BENCH_DIR:-/tmp/kaz-bench}
rounds=11 jumps=100 lists=10000,300000 zoxides=500,50000
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift ;;
    --jumps) jumps=$2; shift ;;
    --lists) lists=$2; shift ;;
    --zoxide) zoxides=$2; shift ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
  shift
done
mapfile -t lists < <(tr ',' '\n' <<< "$lists" | sort -n)
mapfile -t zoxides < <(tr ',' '\n' <<< "$zoxides" | sort -n)

label() {  # 10000 -> 10k, 1000000 -> 1M: the rows' names
  if [ $(($1 % 1000000)) = 0 ]; then echo "$(($1 / 1000000))M"
  elif [ $(($1 % 1000)) = 0 ]; then echo "$(($1 / 1000))k"
  else echo "$1"; fi
}

work=$bench/jump
mkdir -p "$work"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share LC_ALL=C
printf 'start\r\n' > "$work/cmd"
# Each list is compiled by the kaz measured; the text names one late line of
# it. The scripts find list i's tree, text and target in L<i>_ROOT, L<i>_TEXT
# and L<i>_TARGET.
tags=(--tag bench=jump --tag "rounds=$rounds" --tag "jumps=$jumps")
described=()
for i in "${!lists[@]}"; do
  root=$bench/tree-${lists[i]}/root
  [ -d "$root" ] || python3 "$here/generate.py" tree "$root" "${lists[i]}" 1
  KAZ_DRIVES="C=$root" "$kaz" "$work/cmd" -m > /dev/null
  IFS=$'\t' read -r _ text _ line < <(python3 "$here/texts.py" "$root/dir.lst" | grep '^late')
  export "L${i}_ROOT=$root" "L${i}_TEXT=$text" "L${i}_TARGET=$root${line//\\//}"
  lines=$(wc -l < "$root/dir.lst")
  tags+=(--tag "lines-kaz-$(label "${lists[i]}")=$lines")
  described+=("'$text' over $lines lines")
done
# cd, the process start and zoxide jump to the first (smallest) list's target.
export TARGET=$L0_TARGET N=$jumps KAZ_SHELL=$kaz_shell KAZ_BEFORE=${KAZ_BEFORE:-} Z=

# zoxide's databases live in private data directories, with real directories
# (of the 100,000-directory tree) and the target ranked above them.
zoxide_database() {
  local data=$work/zoxide-$1 entries=$1
  [ -f "$data/complete" ] && return
  rm -rf "$data" && mkdir -p "$data"
  local tree=$bench/tree-100000/root
  [ -d "$tree" ] || python3 "$here/generate.py" tree "$tree" 100000 1
  find "$tree" -mindepth 1 -type d | awk -v n="$entries" 'NR <= n' > "$data/dirs"
  if [ "$entries" -le 1000 ]; then
    while read -r dir; do _ZO_DATA_DIR=$data zoxide add "$dir"; done < "$data/dirs"
  else  # one zoxide add rewrites the whole database: 75,000 of them take many minutes, one import 15 s
    awk -v now="$(date +%s)" '{ print $0 "|1|" now }' "$data/dirs" > "$data/z.txt"
    _ZO_DATA_DIR=$data zoxide import "$data/z.txt" > /dev/null
  fi
  for _ in 1 2 3; do _ZO_DATA_DIR=$data zoxide add "$TARGET"; done
  echo "zoxide database of $(_ZO_DATA_DIR=$data zoxide query -l | wc -l) entries in $data"
  touch "$data/complete"
}
export _ZO_MAXAGE=1000000  # no aging: the databases keep every entry
if command -v zoxide > /dev/null; then
  for i in "${!zoxides[@]}"; do
    zoxide_database "${zoxides[i]}"
    export "ZDB$i=$work/zoxide-${zoxides[i]}" Z=1
    entries=$(_ZO_DATA_DIR=$work/zoxide-${zoxides[i]} zoxide query -l | wc -l)
    tags+=(--tag "entries-zoxide-$(label "${zoxides[i]}")=$entries")
  done
else
  echo "(zoxide is not installed: its rows are left out)"
  zoxides=()
fi

# The laps, in bash's words (fish's are made from them): the first list's
# tree is the drive, and its root the place every jump starts from and
# returns to, for cd, the process start, kaz and zoxide; then each other
# list's, for kaz alone.
laps() {
  local i z name
  # shellcheck disable=SC2016 # the variables are the script's
  printf '%s\n' 'use_list "$L0_ROOT" "$L0_TARGET"' 'lap cd by_hand' 'lap process by_process'
  for i in "${!lists[@]}"; do
    name=$(label "${lists[i]}")
    [ "$i" = 0 ] || echo "use_list \"\$L${i}_ROOT\" \"\$L${i}_TARGET\""
    echo "lap kaz-$name kaz \"\$L${i}_TEXT\""
    [ -z "$KAZ_BEFORE" ] || echo "lap before-$name kazb \"\$L${i}_TEXT\""
    if [ "$i" = 0 ]; then
      for z in "${!zoxides[@]}"; do
        echo "export _ZO_DATA_DIR=\$ZDB$z; lap zoxide-$(label "${zoxides[z]}") z \"\$L0_TEXT\""
      done
    fi
  done
}

# Each script checks that every way lands on its target, then prints
# "NAME START END" a way, the times in seconds. use_list makes a list's tree
# the drive, and its root the place every jump starts from and returns to.
cat > "$work/jump.bash" <<'EOF'
eval "$("$KAZ_SHELL" init bash)"
[ -z "$KAZ_BEFORE" ] || eval "$("$KAZ_BEFORE" init bash --cmd kazb --pick-cmd kazbi)"
[ -z "$Z" ] || eval "$(zoxide init bash --hook none)"
lap() {
  local name=$1 i t0 t1; shift
  "$@"; [ "$PWD" = "$TARGET" ] || { echo "$name went to $PWD" >&2; exit 1; }; builtin cd "$START"
  t0=$EPOCHREALTIME
  for ((i = 0; i < N; i++)); do "$@"; builtin cd "$START"; done
  t1=$EPOCHREALTIME
  echo "$name $t0 $t1"
}
use_list() { export KAZ_DRIVES="C=$1" START=$1 TARGET=$2; builtin cd "$1"; }
by_hand() { builtin cd "$TARGET"; }
by_process() { /bin/true; builtin cd "$TARGET"; }
EOF
laps >> "$work/jump.bash"
# zsh runs the same loop with its own function and zoxide's zsh hook.
{ echo 'zmodload zsh/datetime'; sed 's/ init bash/ init zsh/' "$work/jump.bash"; } > "$work/jump.zsh"
cat > "$work/jump.fish" <<'EOF'
$KAZ_SHELL init fish | source
test -z "$KAZ_BEFORE"; or $KAZ_BEFORE init fish --cmd kazb --pick-cmd kazbi | source
test -z "$Z"; or zoxide init fish --hook none | source
function lap
    set -l name $argv[1]
    $argv[2..-1]; test "$PWD" = "$TARGET"; or begin; echo "$name went to $PWD" >&2; exit 1; end; builtin cd $START
    set -l t0 (date +%s.%N)
    for i in (seq $N)
        $argv[2..-1]
        builtin cd $START
    end
    echo $name $t0 (date +%s.%N)
end
function use_list
    set -gx KAZ_DRIVES C=$argv[1]; set -gx START $argv[1]; set -gx TARGET $argv[2]; builtin cd $argv[1]
end
function by_hand; builtin cd $TARGET; end
function by_process; /bin/true; builtin cd $TARGET; end
EOF
# shellcheck disable=SC2016 # a sed script
laps | sed 's/^export _ZO_DATA_DIR=\(\$ZDB[0-9]*\);/set -gx _ZO_DATA_DIR \1;/' >> "$work/jump.fish"

echo "jump: kaz ${described[*]}; $rounds rounds of $jumps jumps"
shells=(bash zsh fish)
for shell in "${shells[@]}"; do : > "$work/$shell.samples"; done
for _ in $(seq "$rounds"); do
  for shell in "${shells[@]}"; do
    case $shell in
      bash) run=(bash --norc --noprofile "$work/jump.bash") ;;
      zsh) run=(zsh -f "$work/jump.zsh") ;;
      fish) run=(fish --no-config "$work/jump.fish") ;;
    esac
    "${run[@]}" < /dev/null 2>&1 > "$work/$shell.out" | sed "s/^/$shell: /" >&2
    awk -v n="$jumps" 'NF == 3 { printf "%s %.9f\n", $1, ($3 - $2) / n }' "$work/$shell.out" >> "$work/$shell.samples"
  done
done
small=kaz-$(label "${lists[0]}") big=kaz-$(label "${lists[-1]}")
for shell in "${shells[@]}"; do
  targets=()
  for size in "${lists[@]}"; do targets+=(--ratio "kaz-$(label "$size")/process"); done
  if [ ${#zoxides[@]} -gt 0 ]; then
    targets+=(--ratio "$big/zoxide-$(label "${zoxides[0]}")<=1")
    for size in "${zoxides[@]}"; do targets+=(--ratio "$small/zoxide-$(label "$size")"); done
  fi
  if [ -n "$KAZ_BEFORE" ]; then
    for size in "${lists[@]}"; do targets+=(--ratio "kaz-$(label "$size")/before-$(label "$size")"); done
  fi
  [ "$shell" != bash ] || targets+=(--time "$small<=3")
  python3 "$here/measure.py" --samples "$work/$shell.samples" --title "one jump in $shell (medians of $rounds rounds)" \
    --record "${BENCH_OUT:-$bench/results}/figures.jsonl" "${tags[@]}" --tag "shell=$shell" "${targets[@]}"
done
