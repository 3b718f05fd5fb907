#!/usr/bin/env bash
# Without a display server the window display gives a clear error, status 2.
set -uo pipefail
starfield=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$starfield" --display=window \
      </dev/null 2>&1)
status=$?
if grep -q 'not built in' <<<"$out"; then echo "skip: the window display is not built in"; exit 77; fi
[[ $status == 2 ]] || { echo "FAIL: status $status, output: $out" >&2; exit 1; }
grep -q 'no display server' <<<"$out" || { echo "FAIL: unclear error: $out" >&2; exit 1; }
out=$(env -u WAYLAND_DISPLAY DISPLAY=:999 SDL_VIDEODRIVER=x11 "$starfield" --display=window \
      </dev/null 2>&1)
status=$?
[[ $status == 2 ]] || { echo "FAIL: status $status for an unreachable display: $out" >&2; exit 1; }
grep -q 'no display server' <<<"$out" || { echo "FAIL: unclear error: $out" >&2; exit 1; }
echo "pass"
