#!/usr/bin/env bash
# Closing the window during the animation ends the run at once with status 0,
# as closing it on the final screen does.
source "$(dirname "$0")/window_helpers.bash"
start_x
start_starfield -X
retry 15 tool stars "$wid" || fail "no star field"
close_window
[[ $status == 0 ]] || fail "a close ended the run with status $status"

start_starfield -X
retry 15 tool stars "$wid" || fail "no star field"
key Escape
retry 15 tool the-end "$wid" || fail "\"the end.\" is not on view after the fall"
close_window
[[ $status == 0 ]] || fail "a close of the final screen ended the run with status $status"
echo "pass"
