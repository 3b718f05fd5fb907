#!/usr/bin/env bash
# Standard output or input that is not the terminal: the text goes to
# standard output, the pictures still to the terminal, a closed output ends
# the run, the end of redirected input ends it, and without any terminal
# --display=terminal refuses to start.
source "$(dirname "$0")/lib/tmux_pane.bash"

start_pane 80 25
# The title goes into the pipe; the star field still shows on the terminal.
rm -f "$WORK/before" "$WORK/after" "$WORK/status"
type_line "stty -g > before; $STARFIELD | head -c 100 > piped; echo \${PIPESTATUS[0]} > status; stty -g > after"
wait_for_file "$WORK/piped" 5 || fail "nothing came through the pipe"
grep -qF "Tolvek's Starfield (Oh joy!)" "$WORK/piped" || fail "the title did not go to standard output"
pane | grep -qF 'Tolvek' && fail "the title showed on the terminal instead of standard output"
if wait_for_file "$WORK/after" 1; then
    # head left before the title was all written: SIGPIPE ended the run.
    expect_restored $((128 + $(kill -l PIPE)))
else
    press x
    wait_for_stars || fail "no stars on the terminal with standard output piped"
    press Escape
    # "the end." is lost in the closed pipe; the run was over anyway.
    expect_restored 0
fi

# Standard output a pipe that nobody reads any more: the first line of the
# title raises SIGPIPE, which ends the run on the title screen.
rm -f "$WORK/before" "$WORK/after" "$WORK/status"
type_line "stty -g > before; python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
r, w = os.pipe(); os.close(r); os.dup2(w, 1)
os.execv(sys.argv[1], sys.argv[1:])' $STARFIELD; echo \$? > status; stty -g > after"
expect_restored $((128 + $(kill -l PIPE)))

# Keys from a pipe, pictures on the terminal; the end of the input ends the run.
run_starfield "< <(printf 'x'; sleep 1; printf '\\033')"
wait_for_stars || fail "no stars with keys from a pipe"
wait_for 'the end.' 30 || fail "no 'the end.' with keys from a pipe"
expect_restored 0

# No terminal at all.
message=$(setsid "$STARFIELD" --display=terminal </dev/null 2>&1 >/dev/null)
status=$?
[[ $status == 2 ]] || fail "--display=terminal without a terminal: status $status, not 2"
grep -q 'needs a terminal' <<<"$message" || fail "no clear message without a terminal: $message"
((${#message} <= 80)) || fail "the message without a terminal is wider than 80 columns: $message"
# auto without a terminal shows nothing and still runs.
printf 'x\033' | setsid "$STARFIELD" --display=auto >"$WORK/out" 2>&1 ||
    fail "auto without a terminal failed"
grep -qF 'the end.' "$WORK/out" || fail "auto without a terminal did not run to the end"
