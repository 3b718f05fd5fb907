#!/usr/bin/env bash
# Pixels enlarged by a scale that is not a whole number: xterm as a VT340 at
# 80 x 25 cells of 6 x 13 pixels takes the 320-pixel screen 416 pixels wide.
# Every star keeps its size as it moves (nearest neighbour makes a third of
# them 2 pixels wide and the rest 1, by turns: they shimmer), and the
# picture stays 4:3 and centred. Kitty, which would enlarge the picture
# itself by nearest neighbour, gets it at its full size likewise.
source "$(dirname "$0")/lib/x_terminal.bash"
command -v xterm >/dev/null || { echo "xterm is not installed"; exit 77; }
start_xvfb

start_terminal xterm xterm -ti vt340 -geometry 80x25 -e script -q -f -c "$STARFIELD -X" \
    "$WORK/typescript"
wait_for_output $'\eP0;1;0q' || fail "no sixel image sent to a VT340"
sleep 0.5
odd_total=0
blob_total=0
for shot in 1 2 3 4 5; do
    screenshot "$WORK/stars-$shot.png"
    eval "$(figures "$WORK/stars-$shot.png")"
    echo "shot $shot: $blobs stars, width $blob_width, $odd_widths of another width"
    ((blobs > 100)) || fail "too few stars on the screenshot: $blobs"
    ((blob_width == 1)) || fail "the stars are $blob_width pixels wide at a scale of 1.3"
    ((odd_total += odd_widths, blob_total += blobs))
    sleep 0.2
done
# Two stars side by side make a wider piece now and then; a shimmer makes a third.
((odd_total * 20 < blob_total)) || fail "$odd_total of $blob_total stars change their width"

# The picture's lit area is 4:3 and centred in the window.
convert "$WORK/stars-1.png" -threshold 20% -trim -format '%w %h %X %Y' info: >"$WORK/extent"
read -r w h left top <"$WORK/extent"
left=${left#+} top=${top#+}
echo "stars span $w x $h at $left, $top of a ${WIDTH} x ${HEIGHT} window"
((w > 380 && w <= 416)) || fail "the picture is not 416 pixels wide: $w"
((h > 280 && h <= 312)) || fail "the picture is not 312 pixels high: $h"
right=$((WIDTH - 8 - left - w))
((left - right < 24 && right - left < 24)) || fail "the picture is not centred: $left | $right"

xdotool key Escape
wait_for_exit 30 || fail "starfield did not end after Esc"

command -v kitty >/dev/null || exit 0
rm -f "$WORK/typescript"
start_terminal kitty env LIBGL_ALWAYS_SOFTWARE=1 kitty -o remember_window_size=no \
    -o initial_window_width=86c -o initial_window_height=26c \
    -e script -q -f -c "$STARFIELD -X" "$WORK/typescript"
wait_for_output $'\e_Ga=T' 30 || fail "no kitty image"
sleep 1
odd_total=0
blob_total=0
for shot in 1 2 3 4 5; do
    screenshot "$WORK/kitty-$shot.png"
    eval "$(figures "$WORK/kitty-$shot.png")"
    echo "kitty shot $shot: $blobs stars, width $blob_width, $odd_widths of another width"
    ((blobs > 100)) || fail "kitty: too few stars on the screenshot: $blobs"
    ((odd_total += odd_widths, blob_total += blobs))
    sleep 0.2
done
((odd_total * 20 < blob_total)) || fail "kitty: $odd_total of $blob_total stars change their width"
xdotool key Escape
wait_for_exit 30 || fail "kitty: starfield did not end after Esc"
exit 0
