#!/usr/bin/env bash
# The sixel path for real: xterm as a VT340 under Xvfb answers the primary
# attributes with sixel graphics, and the star field shows as pixels on a
# screenshot of it.
set -u
STARFIELD=$(realpath "${1:?usage: $0 /path/to/starfield}")
for tool in Xvfb xterm xdotool import convert script; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

WORK=$(mktemp -d)
XVFB_PID=
XTERM_PID=
cleanup() {
    [[ -n $XTERM_PID ]] && kill "$XTERM_PID" 2>/dev/null
    [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display number of our own.
for ((n = 90; n < 140; n++)); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break
done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for ((i = 0; i < 100; i++)); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.05
done
xdotool getmouselocation >/dev/null 2>&1 || { echo "Xvfb did not start"; exit 77; }

cd "$WORK"
# script keeps a copy of what starfield sent, to tell pixels from text.
xterm -ti vt340 -geometry 80x25 -e script -q -f -c "$STARFIELD -X" typescript &
XTERM_PID=$!

for ((i = 0; i < 100; i++)); do
    grep -qF $'\eP0;1;0q' typescript 2>/dev/null && break
    sleep 0.05
done
grep -qF $'\eP0;1;0q' typescript || fail "no sixel image sent to a VT340"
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
    kill -0 "$XTERM_PID" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$XTERM_PID" 2>/dev/null && fail "starfield did not end after Esc"
XTERM_PID=
grep -qF 'the end.' typescript || fail "no 'the end.'"
exit 0
