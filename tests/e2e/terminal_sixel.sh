#!/usr/bin/env bash
# The sixel path for real: xterm as a VT340 under Xvfb answers the primary
# attributes with sixel graphics, and the star field shows as pixels on a
# screenshot of it.
source "$(dirname "$0")/lib/x_terminal.bash"
command -v xterm >/dev/null || { echo "xterm is not installed"; exit 77; }

start_xvfb 800x600x24
# script keeps a copy of what starfield sent, to tell pixels from text.
start_terminal xterm xterm -ti vt340 -geometry 80x25 -e script -q -f -c "$STARFIELD -X" typescript
wait_for_output $'\eP0;1;0q' 5 || fail "no sixel image sent to a VT340"
sleep 0.5

import -window root shot.png
# Inside the window, away from its border.
convert shot.png -crop $((WIDTH - 20))x$((HEIGHT - 20))+$((X + 10))+$((Y + 10)) +repage inner.png
lit=$(convert inner.png -colorspace Gray -threshold 25% -format '%[fx:round(mean*w*h)]' info:)
grey=$(convert inner.png -colorspace Gray -fx '(u > 0.2 && u < 0.8) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:)
echo "lit pixels $lit, grey pixels $grey"
((lit > 200)) || fail "too few star pixels on the screenshot: $lit"
((grey > 50)) || fail "no grey stars of the far and middle layers: $grey"
((lit < WIDTH * HEIGHT / 10)) || fail "the picture is not a star field: $lit lit pixels"

xdotool key Escape
wait_for_exit 15 || fail "starfield did not end after Esc"
grep -qF 'the end.' typescript || fail "no 'the end.'"
exit 0
