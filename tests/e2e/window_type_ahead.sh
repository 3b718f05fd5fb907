#!/usr/bin/env bash
# Esc after a burst of keys in the window is neither late nor lost: at the
# slowest setting (a frame lasts eleven refreshes) the type-ahead holds at
# most 15 keys, so "the end." shows within the fall's time and a few frames.
source "$(dirname "$0")/window_helpers.bash"
start_x
start_starfield -X
retry 15 tool stars "$wid" || fail "no star field"
key $(printf 'bracketright %.0s' {1..10})  # setting 10, a key a frame
sleep 2
xdotool type --delay 1 "$(printf 'x%.0s' {1..255})"
xdotool key Escape
typed=$(date +%s.%N)
retry 60 tool the-end "$wid" || fail "\"the end.\" is not on view a minute after Esc"
took=$(echo "$(date +%s.%N) - $typed" | bc)
echo "Esc after a burst of 255 keys brought \"the end.\" in $took s"
# The fall takes about six seconds; 15 frames at setting 10 about 2.4.
(($(echo "$took < 15" | bc))) || fail "Esc after a burst took $took s to bring \"the end.\""
close_window
[[ $status == 0 ]] || fail "exit status $status"
echo "pass"
