#!/usr/bin/env bash
# The sixel path for real: xterm as a VT340 under Xvfb answers the primary
# attributes with sixel graphics, and the star field shows as pixels on a
# screenshot of it.
source "$(dirname "$0")/lib/x_terminal.bash"
command -v xterm >/dev/null || { echo "xterm is not installed"; exit 77; }
start_xvfb 800x600

start_vt340 80x25 "$STARFIELD -X"
sleep 0.5

window=$(xdotool search --class xterm | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root shot.png
# Inside the window, away from its border.
convert shot.png -crop $((WIDTH - 20))x$((HEIGHT - 20))+$((X + 10))+$((Y + 10)) +repage inner.png
lit=$(convert inner.png -colorspace Gray -threshold 25% -format '%[fx:round(mean*w*h)]' info:)
grey=$(convert inner.png -colorspace Gray -fx '(u > 0.2 && u < 0.8) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:)
echo "lit pixels $lit, grey pixels $grey"
((lit > 200)) || fail "too few star pixels on the screenshot: $lit"
((grey > 50)) || fail "no grey stars of the far and middle layers: $grey"
((lit < WIDTH * HEIGHT / 10)) || fail "the picture is not a star field: $lit lit pixels"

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
