#!/usr/bin/env bash
# The terminal's own signal keys act as for every program: Ctrl+C ends the
# run (status 130) and Ctrl+\ quits it (131), on the title or in the star
# field, with the terminal as found; Ctrl+Z stops it and fg resumes it.
source "$(dirname "$0")/lib/tmux_pane.bash"

# A key's signal goes to the whole foreground job, and an interactive shell
# whose job died by SIGINT drops the rest of the line: a small parent that
# ignores the keys once starfield runs notes its status instead.
run_starfield_under_parent() {
    rm -f "$WORK/before" "$WORK/after" "$WORK/status"
    type_line "stty -g > before; python3 -c 'import signal, subprocess, sys
p = subprocess.Popen(sys.argv[1:])
for s in (signal.SIGINT, signal.SIGQUIT): signal.signal(s, signal.SIG_IGN)
r = p.wait()
open(\"status\", \"w\").write(str(128 - r if r < 0 else r))' $STARFIELD $*; stty -g > after"
}

start_pane 80 25
for key in C-c 'C-\'; do
    status=$((128 + $([[ $key == C-c ]] && kill -l INT || kill -l QUIT)))
    # On the title.
    run_starfield_under_parent
    wait_for '<Esc> Quits.' || fail "$key: no title"
    press "$key"
    expect_restored "$status"
    wait_for_prompt || fail "$key: no prompt after the title"
    # In the star field.
    run_starfield_under_parent -X
    wait_for_stars || fail "$key: no stars"
    press "$key"
    expect_restored "$status"
    wait_for_prompt || fail "$key: no prompt after the stars"
    pane | grep -qF 'the end.' && fail "$key: the run went on to its end"
    type_line clear
    wait_for_prompt || fail "no prompt after clear"
done

# Ctrl+Z: the shell says so and gets the terminal back as found; fg brings
# the moving picture back.
run_starfield -X
wait_for_stars || fail "no stars before Ctrl+Z"
press C-z
expect_stop_then_resume Ctrl+Z
exit 0
