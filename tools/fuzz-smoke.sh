#!/usr/bin/env bash
# Runs every fuzz target for a short, bounded time (default 20 s each);
# fails on the first crash, hang, leak or undefined behaviour.
# usage: tools/fuzz-smoke.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
mkdir -p build
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" _fuzz.cpp)
  echo "fuzzing $target for ${seconds}s" >&2
  fuzz/run.sh "$target" "$seconds" 2>"build/fuzz-$target.log" || {
    tail -n 40 "build/fuzz-$target.log" >&2
    echo "fuzz target $target failed; log in build/fuzz-$target.log" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "build/fuzz-$target.log" >&2 || true
done
