#!/usr/bin/env bash
# Installs what the tests need, then builds the web page and runs every test
# in both presets (release, and debug with AddressSanitizer and
# UndefinedBehaviorSanitizer), then runs each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh tools/packages-run.txt tools/packages-test.txt
cores=$(nproc)
jobs=$((cores < 8 ? cores : 8))
# The web page, which the web tests drive in headless Chromium.
if command -v em++ >/dev/null; then
  tools/build-web.sh >/dev/null
fi
for preset in release debug; do
  # run.sh may have switched tests and benchmarks off in this build tree.
  extra=()
  [[ $preset == release ]] && extra=(-DSTARFIELD_BENCHMARKS=ON)
  cmake --preset "$preset" -DSTARFIELD_TESTS=ON "${extra[@]}" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" --parallel "$jobs"
done
# Each fuzz target for a bounded time (libFuzzer, clang).
tools/fuzz-smoke.sh "${STARFIELD_FUZZ_SECONDS:-20}"
