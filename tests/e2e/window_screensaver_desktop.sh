#!/usr/bin/env bash
# --screensaver as desktops run it. The resting point is where the pointer
# is on the screen as the run starts, so a deliberate movement means the
# same with or without a window manager (openbox's frame once offset the
# first report): 1 pixel does not end the run, 40 pixels do, and so does
# the wheel. Started while the X server's own saver is on (xss-lock's
# case), the stars come on view at once.
source "$(dirname "$0")/window_helpers.bash"
start_x

# moves_end_it: in a screensaver's run, one pixel is jitter, forty are not.
# The pointer rests where it was before the start: the window opens under it.
moves_end_it() {
    xdotool mousemove 640 512
    sleep 0.2
    "$py" "$here/run_in_pty.py" "$starfield" --display=window --screensaver --refresh=280 \
        2>"$work/starfield.err" &
    sf=$!
    pids+=("$sf")
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
        fail "no window titled starfield appeared ($1)"
    retry 15 tool stars "$wid" || fail "no star field ($1)"
    sleep 1
    xdotool mousemove_relative 1 0
    sleep 1
    still_running "a movement of one pixel ended the run ($1)"
    xdotool mousemove_relative -- 0 -1
    sleep 1
    still_running "a movement of one pixel ended the run ($1)"
    xdotool mousemove_relative 40 0
    await_exit 15
    [[ $status == 0 ]] || fail "forty pixels ended the run with status $status ($1)"
}
moves_end_it "without a window manager"

# The wheel, after the first half second.
start_starfield --screensaver --refresh=280
retry 15 tool stars "$wid" || fail "no star field before the wheel"
sleep 1
xdotool click 5
await_exit 15
[[ $status == 0 ]] || fail "the wheel ended the run with status $status"

# The X server's saver is on (blanking) as the run starts: the stars show.
mkfifo "$work/saver"
tool saver-after 60 <"$work/saver" &
pids+=($!)
exec 4>"$work/saver"
sleep 0.5
xset s activate
retry 5 tool saver-on 0 || fail "the X server's saver did not come on"
"$starfield" --window-console --screensaver </dev/null >"$work/out" 2>"$work/starfield.err" &
sf=$!
pids+=("$sf")
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
    fail "no window titled starfield appeared under the X server's saver"
retry 15 tool stars "$wid" || fail "the X server's saver hides the stars"
tool saver-on 0 2>/dev/null && fail "the X server's saver stays on over the stars"
kill -TERM "$sf"
await_exit 10
exec 4>&-

start_wm
moves_end_it "under openbox"
echo "pass"
