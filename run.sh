#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts starfield
# with the options given.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh tools/packages-run.txt
cmake --preset release -DSTARFIELD_TESTS=OFF -DSTARFIELD_BENCHMARKS=OFF >/dev/null
cmake --build --preset release --target starfield >/dev/null
exec build/release/starfield "$@"
