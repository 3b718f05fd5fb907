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
for n in 1 2 3; do
    # xterm has no synchronized output: a screenshot may catch a picture
    # half drawn, a few of its stars still where the last one had them
    # (1 to 13 of about 295 here, more on a busy machine). A screenshot
    # that caught such a moment is taken again, up to three times: what
    # is drawn wrong stays wrong.
    for attempt in 1 2 3; do
        import -window root shot.png
        taken=$(date +%s.%N)
        # Inside the window's border of 2 pixels: the picture starts at its top.
        convert shot.png -crop $((WIDTH - 4))x$((HEIGHT - 4))+$((X + 2))+$((Y + 2)) +repage \
            "inner-$n.png"
        eval "$(python3 "$LIB/held_pictures.py" "inner-$n.png" "$WORK/frames" "$taken")"
        echo "shot $n.$attempt: $stars stars ($near_stars near, $middle_stars middle," \
            "$far_stars far), frame $best, $unmatched unmatched"
        ((unmatched * 100 <= stars * 8)) && break
        sleep 0.1
    done
    ((candidates > 0)) || fail "shot $n: no picture held in the second before it"
    ((stars > 200)) || fail "shot $n: too few stars on the screenshot: $stars"
    for layer in near middle far; do
        count=${layer}_stars
        ((${!count} > 60)) || fail "shot $n: $layer stars not in their brightness: ${!count}"
    done
    ((unmatched * 100 <= stars * 8)) || fail "shot $n: $unmatched of $stars stars in no picture held"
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
