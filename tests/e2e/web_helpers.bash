# Shared by the web tests (sourced): the page, built if need be, driven in
# headless Chromium over the DevTools protocol by web_tool.py.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/test_processes.bash"
trap end_test_processes EXIT
starfield=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
py=/usr/bin/python3  # Debian's, with python3-xlib (the window tests' picture checks)

skip() { echo "skip: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v chromium >/dev/null || skip "chromium is not installed"
command -v em++ >/dev/null || skip "emscripten is not installed"
"$py" -c 'import Xlib' 2>/dev/null || skip "python3-xlib is not installed"
page=$("$root/tools/build-web.sh") || fail "the web page did not build"

# web_tool SCENARIO: runs one scenario of web_tool.py against the page.
web_tool() { "$py" "$here/web_tool.py" "$1" "$page" "$starfield"; }
