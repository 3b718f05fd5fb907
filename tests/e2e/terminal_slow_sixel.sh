#!/usr/bin/env bash
# A terminal that cannot take a picture each refresh: xterm as a VT340 at
# 250 x 75 cells (1504 x 979 pixels) under Xvfb. The run keeps its own pace,
# skipping the pictures xterm cannot take: "s" shows the speed line at once
# and Esc reaches "the end." as soon as the fall is over.
source "$(dirname "$0")/lib/x_terminal.bash"
command -v xterm >/dev/null || { echo "xterm is not installed"; exit 77; }
start_xvfb 1700x1100

start_vt340 250x75 "$STARFIELD -X --stats 2>stats"
sleep 2  # long enough for a run that cannot keep up to fall behind

window=$(xdotool search --class xterm | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
((WIDTH >= 1500 && HEIGHT >= 975)) || { echo "xterm is not 1504 x 979 here: $WIDTH x $HEIGHT"; exit 77; }
# The speed line's band: text row 23 of 25 of the 1000 x 750 image centred
# in the 74 rows above the last, its first ten columns.
band() { convert "$1" -crop 240x36+$((X + 250))+$((Y + 760)) +repage -colorspace Gray \
    -threshold 50% -format '%[fx:round(mean*w*h)]' info:; }
# No window manager: the pointer gives the focus.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.2
import -window root before.png
xdotool key s
sleep 0.4
import -window root after.png
lit_before=$(band before.png)
lit_after=$(band after.png)
echo "speed line band: $lit_before lit pixels before s, $lit_after after"
((lit_after > lit_before + 300)) || fail "no speed line within a second of s"

start=$(date +%s%N)
xdotool key Escape
for ((i = 0; i < 500; i++)); do
    grep -qF 'the end.' typescript && break
    sleep 0.05
done
took=$((($(date +%s%N) - start) / 1000000))
grep -qF 'the end.' typescript || fail "no 'the end.' within 25 s of Esc"
echo "Esc to 'the end.': $took ms"
# The sanitizers' build draws each picture several times slower, which
# stretches the fall itself: it gets a bound that only a run that falls
# behind the terminal misses.
bound=8000
grep -q __asan "$STARFIELD" && bound=20000
((took < bound)) || fail "Esc took $took ms to reach 'the end.'"
for ((i = 0; i < 100; i++)); do
    kill -0 "$TERMINAL_PID" 2>/dev/null || break
    sleep 0.05
done
cat stats
grep -qE '[0-9]+ skipped' stats || fail "--stats does not count the skipped pictures"
exit 0
