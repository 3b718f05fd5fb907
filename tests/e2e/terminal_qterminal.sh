#!/usr/bin/env bash
# The cell picture in qterminal as a desktop starts it, over a narrowing and
# a widening of its window. qterminal keeps what a line held past its right
# edge when the window narrows, and shows it again when the window widens,
# unless the line was erased in its default colours since. The program lays
# the picture out again at every resize, which hides that; so it is stopped
# before the widening, and the screenshot shows what qterminal brings back
# by itself: it must be nothing but black beside the narrow picture.
source "$(dirname "$0")/lib/x_terminal.bash"
source "$(dirname "$0")/lib/desktop_terminals.bash"
have_terminal qterminal || { echo "qterminal is not installed"; exit 77; }
start_desktop 1280x960

# The program is the child of a shell, not of script: script stops itself
# when its own child stops, and would then hold back what the program had
# written before it stopped.
open_terminal qterminal 80 24 "echo \$\$ >'$WORK/shell'; '$STARFIELD' -X; exit"
wait_for_output $'\e[?1049h' 30 || fail "the star field did not start"
program=$(pgrep -P "$(cat "$WORK/shell")")
[[ -n $program ]] || fail "no program under the terminal's shell"
sleep 1.5
stop_program() { kill -STOP "$program"; }
continue_program() { kill -CONT "$program"; }

# Stars across the whole maximised window.
maximise_terminal
sleep 2
shot maximised
eval "$(star_figures maximised)"
echo "maximised ($WIDTH x $HEIGHT): $stars stars over ${span_width}x$span_height"
((stars > 200)) || fail "only $stars stars in the maximised window"

# The window narrowed under the stopped program, which then draws the
# narrow picture once.
stop_program
resize_terminal 425 640
sleep 1
continue_program
sleep 2
shot narrow
eval "$(star_figures narrow)"
narrow_width=$picture_width
echo "narrow ($WIDTH x $HEIGHT): $stars stars over ${span_width}x$span_height in a dark area $picture_width wide"
((stars > 50)) || fail "only $stars stars in the narrow window"

# Maximised again with the program stopped: only the narrow picture shows.
stop_program
maximise_terminal
sleep 1.5
shot widened
eval "$(star_figures widened)"
echo "widened, the program stopped ($WIDTH x $HEIGHT): $stars stars over ${span_width}x$span_height"
continue_program
((span_width <= narrow_width)) ||
    fail "stars of the first maximised picture came back beside the narrow one ($span_width pixels across, the narrow window's picture $narrow_width)"

# Going on, the program fills the maximised window in 4:3.
sleep 2
shot wide
eval "$(star_figures wide)"
echo "maximised again ($WIDTH x $HEIGHT): $stars stars over ${span_width}x$span_height (aspect $aspect_milli)"
((aspect_milli >= 1280 && aspect_milli <= 1390)) || fail "the field is not 4:3 ($aspect_milli)"
press Escape
wait_for_command 30 || fail "starfield did not end after Esc"
exit 0
