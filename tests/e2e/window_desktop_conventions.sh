#!/usr/bin/env bash
# The window as a desktop expects it, under openbox: the menu's icon,
# F11 (as Alt+Enter) switches full screen, where the pointer hides after a
# second at rest; the window keeps to 320 x 240 at least; nothing is drawn
# while it is minimised or fully covered; and a window destroyed by another
# program ends the run as a close does, without an X error.
source "$(dirname "$0")/window_helpers.bash"
start_x
start_wm

start_starfield -X
retry 15 tool stars "$wid" || fail "no star field"
tool icon "$wid" || fail "the window has no icon"

size_is() { [[ $(tool size "$wid") == "$1 $2" ]]; }
key F11
retry 10 size_is 1280 1024 || fail "F11 did not make the window full screen: $(tool size "$wid")"
retry 10 tool stars "$wid" || fail "no star field in full screen"
sleep 1.5
retry 5 tool pointer-hidden "$wid" || fail "the pointer stays on view in full screen"
xdotool mousemove --window "$wid" 200 200
sleep 0.3
tool pointer-hidden "$wid" 2>/dev/null && fail "the pointer stays hidden when it moves"
key F11
retry 10 size_is 960 720 || fail "F11 did not give the window back: $(tool size "$wid")"

# least_size: the window is at least 320 x 240.
least_size() {
    local w h
    read -r w h < <(tool size "$wid")
    ((w >= 320 && h >= 240)) || { echo "the window is $w x $h" >&2; return 1; }
}
xdotool windowsize "$wid" 200 150
sleep 0.5
retry 5 least_size || fail "the window was made smaller than 320 x 240"
xdotool windowsize "$wid" 960 720
retry 10 tool stars "$wid" || fail "no star field at its size again"

# cpu_over SECONDS: the program's processor time over that long, in microseconds.
cpu_over() {
    local before
    before=$(cpu_us "$program")
    sleep "$1"
    echo $(($(cpu_us "$program") - before))
}
# Out of view the run goes on: its processor time falls to its logic (here
# bounded generously at half the time of the window on view).
program=$(program_pid)
shown=$(cpu_over 4)
xdotool windowminimize "$wid"
sleep 0.5
minimised=$(cpu_over 4)
still_running "minimising ended the run"
xdotool windowactivate "$wid" 2>/dev/null || wmctrl -i -a "$wid"
retry 10 tool stars "$wid" || fail "no star field once the window is back"
# A window of another program over the whole screen.
mkfifo "$work/cover"
tool make 1280 1024 <"$work/cover" >"$work/cover.id" &
pids+=($!)
exec 5>"$work/cover"
retry 10 test -s "$work/cover.id" || fail "the covering window was not made"
cover=$(cat "$work/cover.id")
wmctrl -i -r "$cover" -b add,above 2>/dev/null || true
sleep 0.5
covered=$(cpu_over 4)
exec 5>&-
echo "processor time over 4 s: on view $shown us, minimised $minimised us, covered $covered us"
((minimised * 2 <= shown)) || fail "minimised, the window takes $minimised us against $shown"
((covered * 2 <= shown)) || fail "covered, the window takes $covered us against $shown"
retry 10 tool stars "$wid" || fail "no star field once the window is uncovered"

# Destroyed by another program: a quiet end with status 0.
xdotool windowclose "$wid"
await_exit 10
[[ $status == 0 ]] || fail "the destroyed window ended the run with status $status"
grep -q 'X Error\|BadWindow' "$work/starfield.err" &&
    fail "the destroyed window gave an X error: $(cat "$work/starfield.err")"
echo "pass"
