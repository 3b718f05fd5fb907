#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts starfield
# with the options given.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh tools/packages-run.txt
log=build/run-build.log
mkdir -p build
echo "building starfield (release preset; the log is in $log)" >&2
if ! { cmake --preset release -DSTARFIELD_TESTS=OFF -DSTARFIELD_BENCHMARKS=OFF &&
       cmake --build --preset release --target starfield; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "the build failed; the whole log is in $log" >&2
  exit 1
fi
exec build/release/starfield "$@"
