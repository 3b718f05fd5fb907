#!/usr/bin/env bash
# The star field in terminals of three sizes: it moves, "s" shows the speed,
# "]" slows it, Esc ends it with the fall and "the end." below the title.
source "$(dirname "$0")/lib/tmux_pane.bash"

for size in "80 25" "160 50" "320 100"; do
    start_pane $size
    run_starfield
    wait_for '<Esc> Quits.' || fail "$size: no title"
    press x
    wait_for_stars || fail "$size: no stars"
    first=$(pane)
    sleep 0.3
    second=$(pane)
    [[ $first != "$second" ]] || fail "$size: the stars do not move"
    if [[ $size == "320 100" ]]; then
        # Fine enough for the glyphs' own pixels: the line is read from them,
        # the label "Speed :" and the number, from one capture. The parts
        # reach beyond the text row, as the picture's place is only estimated.
        speed_line() { pane | python3 "$(dirname "$0")/lib/pane_picture.py" 0 56 172 188 56 96 172 188; }
        # Waits until the label is lit ($1 = 1) or dark (0); leaves the
        # digit's share in $digit.
        label_shown() {
            local want=$1 i label
            for ((i = 0; i < 100; i++)); do
                read -r label digit < <(speed_line)
                python3 -c "import sys; sys.exit(not (($label > 0.05) == bool($want)))" && return 0
                sleep 0.02
            done
            return 1
        }
        label_shown 0 || fail "$size: the speed line's place is not dark before s"
        # Slower frames keep the line up for seconds rather than 0.7 s, so
        # that a capture on a loaded machine cannot miss it.
        for _ in 1 2 3 4; do press ']'; done
        press s
        label_shown 1 || fail "$size: no speed line after s"
        # The line is blanked 50 frames after the first s; then the next.
        label_shown 0 || fail "$size: the speed line was not blanked"
        press ']'
        press s
        label_shown 1 || fail "$size: no speed line after ] and s"
        # The value itself is read as text at the two smaller sizes; here the
        # picture's place is only estimated from the stars, too roughly to
        # tell a "0" from a "1" by its pixels every time.
    else
        press s
        wait_for 'Speed : 0' 5 || fail "$size: no speed line after s"
        press ']'
        press s
        wait_for 'Speed : 1' 5 || fail "$size: speed not 1 after ] and s"
    fi
    press Escape
    wait_for 'the end.' 30 || fail "$size: no 'the end.'"
    screen=$(pane)
    title_row=$(grep -n '<Esc> Quits.' <<<"$screen" | cut -d: -f1)
    end_row=$(grep -n '^the end\.$' <<<"$screen" | cut -d: -f1)
    [[ -n $title_row && $end_row == $((title_row + 1)) ]] ||
        fail "$size: 'the end.' not right below the title"
    expect_restored 0
done
