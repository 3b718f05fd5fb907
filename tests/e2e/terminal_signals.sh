#!/usr/bin/env bash
# Signals during the animation: each ending signal, and a crash, restores
# the terminal and ends the run by that signal; a storm of them ends it by
# the first; a stop and "fg" resume it with the picture drawn again.
source "$(dirname "$0")/lib/tmux_pane.bash"

start_pane 80 25
for signal in TERM HUP INT QUIT TRAP SYS USR1 ALRM SEGV ABRT; do
    run_starfield_in_subshell -X
    wait_for_stars || fail "$signal: no stars"
    signal_starfield "$signal"
    expect_restored $((128 + $(kill -l "$signal")))
done

# A storm: more ending signals while the first is being served.
run_starfield_in_subshell -X
wait_for_stars || fail "storm: no stars"
pid=$(starfield_pid)
kill -TERM "$pid"
for _ in $(seq 20); do kill -HUP "$pid" 2>/dev/null; kill -QUIT "$pid" 2>/dev/null; done
expect_restored $((128 + $(kill -l TERM)))

# Stop and continue. The shell goes on with its line when the run stops,
# so the terminal is checked as the stop left it, then again after fg.
run_starfield -X
wait_for_stars || fail "no stars before the stop"
signal_starfield TSTP
expect_stop_then_resume SIGTSTP
