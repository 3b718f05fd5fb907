#!/usr/bin/env bash
# --screensaver in the window: full screen, no title, no pointer, the desktop's own
# blanking goes on; jitter of the mouse is ignored, and a deliberate
# movement, a click or any key (a modifier alone too) ends the run through
# the closing fall, with status 0 and no wait at the end.
source "$(dirname "$0")/window_helpers.bash"
start_x
# The X server's own saver comes on after 2 s without input; starfield must
# not hold it off.
mkfifo "$work/saver"
tool saver-after 2 <"$work/saver" &
pids+=($!)
exec 4>"$work/saver"

start_starfield --screensaver
retry 15 tool stars "$wid" || fail "the star field is not the first picture"
[[ $(tool size "$wid") == "1280 1024" ]] || fail "the window does not fill the screen: $(tool size "$wid")"
tool pointer-hidden "$wid" || fail "the pointer is on view over the window"
sleep 3
tool saver-on "$wid" || fail "the star field held off the X server's screen saver"
# A few pixels of jitter, after the first half second, are no movement.
xdotool mousemove --window "$wid" 33 32
sleep 0.3
xdotool mousemove --window "$wid" 28 31
sleep 1
still_running "a jitter of a few pixels ended the run"
tool stars "$wid" || fail "the star field stopped on jitter"
# A deliberate movement: the fall, then the end without a key.
xdotool mousemove --window "$wid" 200 160
await_exit 15
[[ $status == 0 ]] || fail "a movement ended the run with status $status"

# end_by ACTION...: after the first half second, the action ends the run
# (at four times the pace, for a shorter fall).
end_by() {
    start_starfield --screensaver --refresh=280
    retry 15 tool stars "$wid" || fail "no star field before: $*"
    sleep 1
    "$@"
    await_exit 15
    [[ $status == 0 ]] || fail "'$*' ended the run with status $status"
}
end_by xdotool click 1
end_by key shift
end_by key F7
end_by key bracketleft

# The same keys in a run that is no screensaver do not end it.
start_starfield -X
retry 15 tool stars "$wid" || fail "no star field"
sleep 1
xdotool mousemove --window "$wid" 300 200 click 1
key shift F7 bracketleft
sleep 1
still_running "a key or the mouse ended a run that is no screensaver"
close_window
echo "pass"
