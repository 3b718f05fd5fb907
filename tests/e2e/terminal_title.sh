#!/usr/bin/env bash
# The title screen in a terminal: written after the prompt, "n" leaves with
# the terminal as found, and a key typed while it shows, never one typed
# before the start, starts the star field.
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

# Keys typed before the start (Return while the program was built, say)
# do not skip the title.
type_line clear
wait_for_prompt || fail "no prompt after clear"
rm -f "$WORK/after"
type_line "sleep 1; $STARFIELD; stty -g > after"
sleep 0.3
press Enter Enter y
wait_for '<Esc> Quits.' || fail "no title after keys typed ahead"
sleep 1
pane | grep -qF '<Esc> Quits.' || fail "keys typed before the start skipped the title"
[[ $(tm display -p -t t '#{alternate_on}') == 0 ]] || fail "keys typed before the start started the field"
press n
wait_for_file "$WORK/after" 10 || fail "starfield did not end after n"
