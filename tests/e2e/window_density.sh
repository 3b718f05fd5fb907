#!/usr/bin/env bash
# The window opens at a size that suits the screen's pixel density: the
# largest whole multiple of 320 x 240 within three quarters of the screen,
# so that a dense 3840 x 2160 screen gets 1920 x 1440 and a 1280 x 1024 one
# 960 x 720.
source "$(dirname "$0")/window_helpers.bash"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
retry 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
export SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY

start_starfield -X
retry 15 tool stars "$wid" || fail "no star field on the large screen"
[[ $(tool size "$wid") == "1920 1440" ]] || fail "on 3840 x 2160 the window opened at $(tool size "$wid")"
close_window
[[ $status == 0 ]] || fail "the run ended with status $status"
echo "pass"
