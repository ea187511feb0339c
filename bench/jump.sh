#!/usr/bin/env bash
# One jump through the kaz shell function in bash, zsh and fish, against cd
# by hand, one process start (/bin/true) and, where installed, zoxide's z
# over databases of 500 and 75,000 entries.
#   bench/jump.sh [--rounds R] [--jumps N]     (default 11 rounds of 100 jumps)
# Every round starts each shell once; inside it each way of jumping runs N
# times in a loop timed by the shell itself, each jump followed by a cd back,
# so that the shell's own start weighs on no figure. The list is that of the
# 10,000-directory tree of compile.sh, the text one that names a single late line.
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
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
  shift
done

work=$bench/jump root=$bench/tree-10000/root
mkdir -p "$work"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share LC_ALL=C
export KAZ_DRIVES="C=$root"
[ -d "$root" ] || python3 "$here/generate.py" tree "$root" 10000 1
printf 'start\r\n' > "$work/cmd"
"$kaz" "$work/cmd" -m > /dev/null
IFS=$'\t' read -r _ text _ line < <(python3 "$here/texts.py" "$root/dir.lst" | grep '^late')
target=$root${line//\\//}
export TEXT=$text TARGET=$target START=$root N=$jumps KAZ_SHELL=$kaz_shell Z=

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

# Each script checks that every way lands on the target, then prints
# "NAME START END" a way, the times in seconds.
cat > "$work/jump.bash" <<'EOF'
eval "$("$KAZ_SHELL" init bash)"
[ -z "$Z" ] || eval "$(zoxide init bash --hook none)"
lap() {
  local name=$1 i t0 t1; shift
  "$@"; [ "$PWD" = "$TARGET" ] || { echo "$name went to $PWD" >&2; exit 1; }; builtin cd "$START"
  t0=$EPOCHREALTIME
  for ((i = 0; i < N; i++)); do "$@"; builtin cd "$START"; done
  t1=$EPOCHREALTIME
  echo "$name $t0 $t1"
}
by_hand() { builtin cd "$TARGET"; }
by_process() { /bin/true; builtin cd "$TARGET"; }
builtin cd "$START"
lap cd by_hand
lap process by_process
lap kaz kaz "$TEXT"
if [ -n "$Z" ]; then
  export _ZO_DATA_DIR=$DB500; lap zoxide-500 z "$TEXT"
  export _ZO_DATA_DIR=$DB75K; lap zoxide-75k z "$TEXT"
fi
EOF
# zsh runs the same loop with its own function and zoxide's zsh hook.
{ echo 'zmodload zsh/datetime'; sed 's/ init bash/ init zsh/' "$work/jump.bash"; } > "$work/jump.zsh"
cat > "$work/jump.fish" <<'EOF'
$KAZ_SHELL init fish | source
test -n "$Z"; and zoxide init fish --hook none | source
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
function by_hand; builtin cd $TARGET; end
function by_process; /bin/true; builtin cd $TARGET; end
builtin cd $START
lap cd by_hand
lap process by_process
lap kaz kaz $TEXT
if test -n "$Z"
    set -gx _ZO_DATA_DIR $DB500; lap zoxide-500 z $TEXT
    set -gx _ZO_DATA_DIR $DB75K; lap zoxide-75k z $TEXT
end
EOF

echo "jump: kaz '$TEXT' to $TARGET, $rounds rounds of $jumps jumps"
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
  targets=(--ratio kaz/process)
  [ -z "$Z" ] || targets+=(--ratio kaz/zoxide-500 --ratio kaz/zoxide-75k)
  [ "$shell" != bash ] || targets+=(--time 'kaz<=3')
  python3 "$here/measure.py" --samples "$work/$shell.samples" --title "one jump in $shell, 10,000-line list (medians of $rounds rounds)" "${targets[@]}"
done
