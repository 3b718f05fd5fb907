#!/usr/bin/env bash
# Started as a desktop's launcher starts it (no terminal, a session of its
# own, standard input and output /dev/null or closed), the window is the
# console: it waits at the title, takes its keys, shows "the end." and
# closes at a key after it. A pipe still feeds the keys (window_redirected).
source "$(dirname "$0")/window_helpers.bash"
start_x

# launch REDIRECTIONS...: starts the program as a launcher does; sets sf and wid.
launch() {
    # setsid runs the program in the same process (this shell has no job
    # control, so the background job leads no group and needs no fork).
    eval "setsid \"\$starfield\" --display=window $* 2>\"\$work/starfield.err\" &"
    sf=$!
    pids+=("$sf")
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
        fail "no window titled starfield appeared ($*)"
    xdotool windowmove "$wid" 0 0 mousemove --window "$wid" 30 30
}

for redirections in "</dev/null >/dev/null" "<&- >&-"; do
    launch "$redirections"
    retry 15 tool title "$wid" || fail "the title is not in the window ($redirections)"
    sleep 0.5
    still_running "it must wait at the title ($redirections)"
    key x
    retry 15 tool stars "$wid" || fail "no star field after a key on the title ($redirections)"
    key Escape
    retry 15 tool the-end "$wid" || fail "\"the end.\" is not in the window ($redirections)"
    sleep 0.5
    still_running "\"the end.\" must stay until a key ($redirections)"
    key space
    await_exit 20
    [[ $status == 0 ]] || fail "the run ended with status $status ($redirections)"
done

# Standard output a file: the text goes there (redirected output), the keys
# still come from the window.
launch "</dev/null >\"\$work/out\""
retry 15 grep -q '<Esc> Quits\.' "$work/out" || fail "the title is not in standard output"
tool title "$wid" 2>/dev/null && fail "the title went to the window as well"
key x
retry 15 tool stars "$wid" || fail "no star field after a key in the window"
key Escape
retry 15 grep -q 'the end\.' "$work/out" || fail "\"the end.\" is not in standard output"
key space
await_exit 20
[[ $status == 0 ]] || fail "the run ended with status $status"
echo "pass"
