#!/usr/bin/env bash
# The title screen in a terminal: written after the prompt, "n" leaves with
# the terminal as found, and any other key starts the star field.
source "$(dirname "$0")/lib/tmux_pane.bash"

start_pane 80 25
type_line "echo before-the-run"
run_starfield
wait_for '<Esc> Quits.' || fail "no title"
screen=$(pane)
title_row=$(grep -n "Tolvek's Starfield (Oh joy!)" <<<"$screen" | cut -d: -f1)
prompt_row=$(grep -n 'before-the-run' <<<"$screen" | tail -1 | cut -d: -f1)
((title_row > prompt_row)) || fail "title not below the prompt"
for line in "----------------------------------------------------" \
    "You should probably have at LEAST a 386 to run this." \
    "It runs best on a 486DX/33.  Hit 'n' if you want  to" "abort now." \
    "-----------------------------------------------------" \
    "'[' makes starfield faster (starts off at max speed.)" \
    "']' slows down starfield (10 settings.)" "<Esc> Quits."; do
    grep -qxF -- "$line" <<<"$screen" || fail "title line missing: $line"
done
[[ $(tm display -p -t t '#{alternate_on}') == 0 ]] || fail "title not on the main screen"
press n
expect_restored 0
pane | grep -qF "Tolvek's Starfield (Oh joy!)" || fail "title gone after n"
wait_for_prompt || fail "no prompt after n"

# Ctrl+C is a key like any other on the title screen: it starts the field.
type_line clear
wait_for_prompt || fail "no prompt after clear"
run_starfield
wait_for '<Esc> Quits.' || fail "no title the second time"
press C-c
wait_for_stars || fail "Ctrl+C did not start the star field"
press Escape
expect_restored 0
