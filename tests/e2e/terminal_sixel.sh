#!/usr/bin/env bash
# The sixel path for real: xterm as a VT340 under Xvfb answers the primary
# attributes with sixel graphics, and every screenshot of it shows one of the
# pictures the program held (written beside it with --frames): the stars
# where the picture has them, each layer in its own brightness.
source "$(dirname "$0")/lib/x_terminal.bash"
command -v xterm >/dev/null || { echo "xterm is not installed"; exit 77; }
start_xvfb 800x600

mkdir "$WORK/frames"
start_vt340 80x25 "$STARFIELD -X --frames=$WORK/frames"
sleep 0.5

window=$(xdotool search --class xterm | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# Inside the window's border of 2 pixels: the picture starts at its top.
inner_shot() {
    import -window root shot.png
    convert shot.png -crop $((WIDTH - 4))x$((HEIGHT - 4))+$((X + 2))+$((Y + 2)) +repage "$1"
}
# xterm has no synchronized output: a screenshot may catch a picture half
# drawn, a few of its stars still where the last one had them (1 to 13 of
# about 295 here, more on a busy machine).
for n in 1 2 3; do
    check_held_shot "$n" "inner-$n.png" 8 inner_shot "inner-$n.png"
    sleep 0.3
done

# No window manager: the pointer gives the focus.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key Escape
for ((i = 0; i < 300; i++)); do
    kill -0 "$TERMINAL_PID" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$TERMINAL_PID" 2>/dev/null && fail "starfield did not end after Esc"
TERMINAL_PID=
grep -qF 'the end.' typescript || fail "no 'the end.'"
exit 0
