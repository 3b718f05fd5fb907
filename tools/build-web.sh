#!/usr/bin/env bash
# Builds the web page (the web preset: Emscripten) and prints the folder that
# holds it. Several may run at once (the web tests do): one builds, the
# others wait for it and then find it built.
# usage: tools/build-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
exec 9>build/web-build.lock
flock 9
log=build/web-build.log
if ! { [[ -f build/web/build.ninja ]] || cmake --preset web; } >"$log" 2>&1 ||
   ! cmake --build --preset web >>"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "the web page did not build; the whole log is in $log" >&2
  exit 1
fi
echo "$PWD/build/web/page"
