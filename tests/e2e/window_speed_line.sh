#!/usr/bin/env bash
# "s" in the star field shows "Speed : 0" in the window's picture. The display
# runs at 10 Hz so that the line's 50 frames last long enough to be seen.
source "$(dirname "$0")/window_helpers.bash"
start_x
start_starfield --refresh=10 -X
retry 15 tool stars "$wid" || fail "no star field"
if tool speed-line "$wid" 2>/dev/null; then fail "a speed line before any key"; fi
key s
retry 15 tool speed-line "$wid" || fail "\"Speed : 0\" is not shown after 's'"
echo "pass"
