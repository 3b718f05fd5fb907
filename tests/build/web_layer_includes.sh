#!/usr/bin/env bash
# The layers of the web page's build (the web preset, Emscripten) reach only
# the layers below them, as the native build's do. The page is built first
# if need be, as the web tests build it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v em++ >/dev/null || { echo "skip: emscripten is not installed"; exit 77; }
"$root/tools/build-web.sh" >/dev/null
exec python3 "$root/tests/build/layer_includes.py" "$root/build/web"
