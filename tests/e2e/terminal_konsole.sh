#!/usr/bin/env bash
# The sixel picture in Konsole as a desktop starts it: no column or row of
# Konsole's own background between the picture and its black margin (Konsole
# paints the cell after a sixel image in it), at its first size and after a resize, and the
# stars of the three layers on view.
source "$(dirname "$0")/lib/x_terminal.bash"
source "$(dirname "$0")/lib/desktop_terminals.bash"
have_terminal konsole || { echo "konsole is not installed"; exit 77; }
start_desktop

open_terminal konsole 80 25 "$STARFIELD -X"
wait_for_output $'\eP0;1;0q' 30 || fail "no sixel image sent to Konsole"
sleep 1.5
for size in first 1100x760; do
    if [[ $size != first ]]; then
        resize_terminal "${size%x*}" "${size#*x}"
        sleep 2
    fi
    for n in 1 2; do
        shot "konsole-$size-$n"
        eval "$(python3 "$LIB/picture_border.py" "$WORK/konsole-$size-$n.png")"
        eval "$(star_figures "konsole-$size-$n")"
        echo "$size window ($WIDTH x $HEIGHT), shot $n: black area $black_left-$black_right" \
            "x $black_top-$black_bottom, $border_columns border columns, $border_rows border rows," \
            "$stars stars"
        ((black_right - black_left > WIDTH / 2)) || fail "$size: no black picture area"
        ((border_columns == 0)) || fail "$size: $border_columns columns of Konsole's background"
        ((border_rows == 0)) || fail "$size: $border_rows rows of Konsole's background"
        ((stars > 200)) || fail "$size: too few stars: $stars"
        sleep 0.5
    done
done
press Escape
wait_for_command 30 || fail "starfield did not end after Esc"
exit 0
