#!/usr/bin/env bash
# The title screen in a window: the nine lines in light grey on the empty
# start screen, letterboxed in 4:3 after a resize; "n" ends the run, status 0.
source "$(dirname "$0")/window_helpers.bash"
start_x
start_starfield
retry 15 tool title "$wid" || fail "the title screen is not on view"
xdotool windowsize "$wid" 1000 500
retry 15 eval '[[ $(tool size "$wid") == "1000 500" ]]' || fail "the window was not resized"
retry 15 tool title "$wid" || fail "the title screen is not letterboxed in 4:3 after a resize"
still_running "before any key"
key n
await_exit 5
[[ $status == 0 ]] || fail "'n' ended the run with status $status"
echo "pass"
