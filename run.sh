#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts starfield
# with the options given. With --web first it builds the web page instead
# and serves it on 127.0.0.1, the other options as its query string;
# --web --lan serves it on the local network too (for a phone) and prints
# the address to open there.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web ]]; then
  shift
  tools/install-packages.sh tools/packages-web.txt
  echo "building the web page (web preset; the log is in build/web-build.log)" >&2
  page=$(tools/build-web.sh)
  lan=()
  if [[ ${1:-} == --lan ]]; then
    lan=(--lan)
    shift
  fi
  exec python3 tools/serve_page.py "${lan[@]}" "$page" "$@"
fi
tools/install-packages.sh tools/packages-run.txt
log=build/run-build.log
mkdir -p build
echo "building starfield (release preset; the log is in $log)" >&2
if ! { cmake --preset release -DSTARFIELD_TESTS=OFF -DSTARFIELD_BENCHMARKS=OFF &&
       cmake --build --preset release; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "the build failed; the whole log is in $log" >&2
  exit 1
fi
exec build/release/starfield "$@"
