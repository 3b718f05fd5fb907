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
        # Fine enough for the glyphs' own pixels: the line is read from them.
        band() { pane | python3 "$(dirname "$0")/lib/pane_picture.py" "$@"; }
        lit_before=$(band 0 88 176 184)
        press s
        sleep 0.3
        lit_label=$(band 0 56 176 184)
        lit_zero=$(band 64 72 176 184)
        python3 -c "import sys; sys.exit(not ($lit_label > 0.2 and $lit_before < 0.1))" ||
            fail "$size: no speed line after s ($lit_before before, $lit_label after)"
        press ']'
        press s
        sleep 0.3
        lit_one=$(band 64 72 176 184)
        python3 -c "import sys; sys.exit(not (0.05 < $lit_one < $lit_zero))" ||
            fail "$size: the digit did not change from 0 to 1 ($lit_zero, $lit_one)"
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
