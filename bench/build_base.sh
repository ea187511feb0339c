#!/usr/bin/env bash
# Builds kaz and kaz-shell as they were at COMMIT (default: the last commit
# before the faster walk and scan, the figures' "before"), once, and prints
# the path of kaz; kaz-shell is beside it.
#   bench/build_base.sh [COMMIT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
commit=$(git -C "$here" rev-parse --short "${1:-f3cab9f}")
base=${BENCH_DIR:-/tmp/kaz-bench}/base-$commit
if [ ! -x "$base/build/kaz" ] || [ ! -x "$base/build/kaz-shell" ]; then
  rm -rf "$base" && mkdir -p "$base/src"
  git -C "$here/.." archive "$commit" | tar -x -C "$base/src"
  cmake -S "$base/src" -B "$base/build" -DBUILD_TESTING=OFF > /dev/null
  cmake --build "$base/build" -j8 --target kaz kaz-shell > /dev/null
fi
echo "$base/build/kaz"
