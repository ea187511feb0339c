#!/usr/bin/env bash
# Every benchmark once, in one run: compile, search, jump. Tables of medians,
# peak memory and kaz / reference ratios, with PASS or MISS against targets.
#   bench/run_all.sh 2>&1 | tee bench.log
# Sizes and rounds: TREES, LISTS, LISTS_UNDER_ONE, COMPILED_LISTS, RUNS, COLD_RUNS, JUMP_ROUNDS, JUMPS.
# KAZ_BASE is the "before" binary measured beside kaz (default: the build of
# build_base.sh), KAZ_BEFORE the kaz-shell beside it, for the jump; KAZ the
# binary measured (default build/kaz).
# shellcheck disable=SC2086 # the size lists are split into words
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KAZ=${KAZ:-$here/../build/kaz}
export KAZ_BASE=${KAZ_BASE:-$("$here/build_base.sh")}
export KAZ_BEFORE=${KAZ_BEFORE:-$(dirname "$KAZ_BASE")/kaz-shell}
echo "kaz: $KAZ; before: $KAZ_BASE; $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1); $(date -u '+%Y-%m-%d %H:%M UTC')"
"$here/compile.sh" --syscalls --runs 0 --cold-runs 0 100000  # strace slows every call: one size is enough
"$here/compile.sh" --check --runs "${RUNS:-11}" --cold-runs "${COLD_RUNS:-3}" ${TREES:-10000 100000 300000 1000000 usr8}
"$here/deep.sh" --check --runs "${RUNS:-11}"
"$here/search.sh" --runs "${RUNS:-11}" ${LISTS:-10000 1000000 3000000}
"$here/search.sh" --runs "${RUNS:-11}" --under work ${LISTS_UNDER_ONE:-1000000}
"$here/search.sh" --runs "${RUNS:-11}" ${COMPILED_LISTS:-tree1000000}  # the list compile.sh's tree gave
"$here/list.sh" 1000000 "${RUNS:-11}"
"$here/jump.sh" --rounds "${JUMP_ROUNDS:-11}" --jumps "${JUMPS:-100}"
