#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one of them.
# usage: fuzz/run.sh TARGET SECONDS [libFuzzer option...]
#   TARGET   key_decoder, command_line or redirected_input
#   SECONDS  how long to run; 0 for no limit (then give -runs=N)
# New inputs go to build/fuzz/corpus/TARGET; the committed corpus in
# fuzz/corpus/TARGET is read, never written. A crash is kept in
# build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# < 2)); then
  echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer option...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
[[ -f fuzz/${target}_fuzz.cpp ]] || { echo "no fuzz target '$target'" >&2; exit 2; }
build=build/fuzz
# std::source_location needs clang 15 or later.
compiler=$(command -v clang++-16 || command -v clang++)
if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$compiler" -DSTARFIELD_FUZZ=ON \
    -DSTARFIELD_WERROR=ON -DSTARFIELD_TESTS=OFF -DSTARFIELD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" --target "${target}_fuzz" | grep -vE "^\[|^ninja: no work to do" || true
[[ -x $build/fuzz/${target}_fuzz ]] || { echo "building ${target}_fuzz failed" >&2; exit 1; }
dictionary=()
[[ -f fuzz/$target.dict ]] && dictionary=(-dict="fuzz/$target.dict")
mkdir -p "$build/corpus/$target" "$build/artifacts" "fuzz/corpus/$target"
exec "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 "${dictionary[@]}" "$@" \
  "$build/corpus/$target" "fuzz/corpus/$target"
