#!/usr/bin/env bash
# The star field in a window: colours 15, 7 and 8 on black, crisp, in the 4:3
# picture, also after a resize; Esc runs the fall, "the end." stays on view
# until a key, and the run ends with status 0.
source "$(dirname "$0")/window_helpers.bash"
start_x
start_starfield
retry 15 tool title "$wid" || fail "the title screen is not on view"
key x
retry 15 tool stars "$wid" || fail "no star field after a key on the title screen"
xdotool windowsize "$wid" 1000 500
retry 15 tool stars "$wid" || fail "the star field is not letterboxed in 4:3 after a resize"
xdotool windowsize "$wid" 600 900
retry 15 tool stars "$wid" || fail "the star field is not letterboxed in 4:3 in a tall window"
key Escape
retry 15 tool the-end "$wid" || fail "\"the end.\" is not on view after the fall"
sleep 1
still_running "\"the end.\" must stay on view until a key"
tool the-end "$wid" || fail "\"the end.\" left the window before a key"
key space
await_exit 5
[[ $status == 0 ]] || fail "the run ended with status $status"
echo "pass"
