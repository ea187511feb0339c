#!/usr/bin/env bash
# One jump through the kaz shell function in bash, zsh and fish, over the
# lists of the 10,000- and the 300,000-directory trees of compile.sh, against
# cd by hand, one process start (/bin/true) and, where installed, zoxide's z
# over databases of 500 and 75,000 entries.
#   bench/jump.sh [--rounds R] [--jumps N]     (default 11 rounds of 100 jumps)
# Every round starts each shell once; inside it each way of jumping runs N
# times in a loop timed by the shell itself, each jump followed by a cd back,
# so that the shell's own start weighs on no figure. Each text names a single
# late line of its list. KAZ_BEFORE names another kaz-shell (an earlier
# build, see build_base.sh) whose function, kazb, is timed in the same loops.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kaz=${KAZ:-$here/../build/kaz}
kaz_shell=${KAZ_SHELL:-$(dirname "$kaz")/kaz-shell}
bench=${BENCH_DIR:-/tmp/kaz-bench}
rounds=11 jumps=100
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift ;;
    --jumps) jumps=$2; shift ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
  shift
done

work=$bench/jump
mkdir -p "$work"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share LC_ALL=C
printf 'start\r\n' > "$work/cmd"
# Each list is compiled by the kaz measured; the text names one late line of it.
prepare_list() {  # prepare_list SIZE: sets root, text and target
  root=$bench/tree-$1/root
  [ -d "$root" ] || python3 "$here/generate.py" tree "$root" "$1" 1
  KAZ_DRIVES="C=$root" "$kaz" "$work/cmd" -m > /dev/null
  local line
  IFS=$'\t' read -r _ text _ line < <(python3 "$here/texts.py" "$root/dir.lst" | grep '^late')
  target=$root${line//\\//}
}
prepare_list 300000
export BIG=$root BIG_TEXT=$text BIG_TARGET=$target
prepare_list 10000
export SMALL=$root SMALL_TEXT=$text SMALL_TARGET=$target
export TARGET=$target N=$jumps KAZ_SHELL=$kaz_shell KAZ_BEFORE=${KAZ_BEFORE:-} Z=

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
  zoxide_database 500
  zoxide_database 75000
  export Z=1 DB500=$work/zoxide-500 DB75K=$work/zoxide-75000
else
  echo "(zoxide is not installed: its rows are left out)"
fi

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
use_list "$SMALL" "$SMALL_TARGET"
lap cd by_hand
lap process by_process
lap kaz kaz "$SMALL_TEXT"
[ -z "$KAZ_BEFORE" ] || lap before kazb "$SMALL_TEXT"
if [ -n "$Z" ]; then
  export _ZO_DATA_DIR=$DB500; lap zoxide-500 z "$SMALL_TEXT"
  export _ZO_DATA_DIR=$DB75K; lap zoxide-75k z "$SMALL_TEXT"
fi
use_list "$BIG" "$BIG_TARGET"
lap kaz-300k kaz "$BIG_TEXT"
[ -z "$KAZ_BEFORE" ] || lap before-300k kazb "$BIG_TEXT"
EOF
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
use_list $SMALL $SMALL_TARGET
lap cd by_hand
lap process by_process
lap kaz kaz $SMALL_TEXT
test -z "$KAZ_BEFORE"; or lap before kazb $SMALL_TEXT
if test -n "$Z"
    set -gx _ZO_DATA_DIR $DB500; lap zoxide-500 z $SMALL_TEXT
    set -gx _ZO_DATA_DIR $DB75K; lap zoxide-75k z $SMALL_TEXT
end
use_list $BIG $BIG_TARGET
lap kaz-300k kaz $BIG_TEXT
test -z "$KAZ_BEFORE"; or lap before-300k kazb $BIG_TEXT
EOF

lines() { wc -l < "$1/dir.lst"; }
echo "jump: kaz '$SMALL_TEXT' over $(lines "$SMALL") lines, kaz '$BIG_TEXT' over $(lines "$BIG") lines; $rounds rounds of $jumps jumps"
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
for shell in "${shells[@]}"; do
  targets=(--ratio kaz/process --ratio kaz-300k/process)
  [ -z "$Z" ] || targets+=(--ratio kaz/zoxide-500 --ratio 'kaz-300k/zoxide-500<=1' --ratio kaz/zoxide-75k)
  [ -z "$KAZ_BEFORE" ] || targets+=(--ratio kaz/before --ratio kaz-300k/before-300k)
  [ "$shell" != bash ] || targets+=(--time 'kaz<=3')
  python3 "$here/measure.py" --samples "$work/$shell.samples" --title "one jump in $shell (medians of $rounds rounds)" "${targets[@]}"
done
