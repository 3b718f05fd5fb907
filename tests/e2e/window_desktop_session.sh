#!/usr/bin/env bash
# The menu entry's command lines, run as desktop sessions run them: no
# terminal, a session of its own, standard input /dev/null, and standard
# output appended to a file (an X session's ~/.xsession-errors) or a
# connected Unix socket (a systemd session's journal). The window is the
# whole console: the title, the star field and "the end." show in it, its
# keys drive the run, and nothing of the program's text reaches the file or
# the socket. The screensaver action ends on a key.
source "$(dirname "$0")/window_helpers.bash"
entry=$here/../../packaging/starfield.desktop
start_x

# exec_line N: the Nth Exec line of the entry (1 the program, 2 the
# screensaver action), with the program's path in place of its name.
exec_line() {
    local line
    line=$(grep '^Exec=' "$entry" | sed -n "${1}p")
    line=${line#Exec=}
    [[ $line == starfield\ * ]] || fail "the entry's Exec line $1 does not start starfield: $line"
    echo "$starfield ${line#starfield }"
}

# launch HOW N: the entry's Nth command line, its output to a file or a
# socket; sets sf and wid.
launch() {
    local command
    read -r -a command <<<"$(exec_line "$2")"
    : >"$work/session.out"
    echo "an earlier program's line" >"$work/xsession-errors"
    case $1 in
        file)
            setsid "${command[@]}" </dev/null >>"$work/xsession-errors" 2>&1 &
            ;;
        socket)
            "$py" "$here/window_session_output.py" "$work/session.out" "${command[@]}" &
            ;;
    esac
    sf=$!
    pids+=("$sf")
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
        fail "no window titled starfield appeared ($1, entry line $2)"
    xdotool windowmove "$wid" 0 0 mousemove --window "$wid" 30 30
}

# no_text HOW: the file or socket got none of the program's text.
no_text() {
    local got
    if [[ $1 == file ]]; then
        got=$(cat "$work/xsession-errors")
        [[ $got == "an earlier program's line" ]] || fail "the session's file got: $got"
    else
        [[ ! -s $work/session.out ]] || fail "the session's socket got: $(cat "$work/session.out")"
    fi
}

for how in file socket; do
    launch "$how" 1
    retry 15 tool title "$wid" || fail "the title is not in the window ($how)"
    sleep 0.5
    still_running "it must wait at the title ($how)"
    key x
    retry 15 tool stars "$wid" || fail "no star field after a key on the title ($how)"
    key s
    retry 5 tool speed-line "$wid" || fail "no speed line after 's' ($how)"
    key Escape
    retry 15 tool the-end "$wid" || fail "\"the end.\" is not in the window ($how)"
    sleep 0.5
    still_running "\"the end.\" must stay until a key ($how)"
    key space
    await_exit 20
    [[ $status == 0 ]] || fail "the run ended with status $status ($how)"
    no_text "$how"

    launch "$how" 2
    retry 15 tool stars "$wid" || fail "the screensaver action shows no star field ($how)"
    sleep 1
    key a
    await_exit 15
    [[ $status == 0 ]] || fail "a key ended the screensaver action with status $status ($how)"
    no_text "$how"
done

# From a shell a file on the command line keeps its meaning: the text goes there.
"$starfield" --display=window </dev/null >"$work/out" 2>"$work/starfield.err" &
sf=$!
pids+=("$sf")
retry 15 grep -q '<Esc> Quits\.' "$work/out" || fail "the title is not in standard output"
kill -TERM "$sf"
await_exit 10
echo "pass"
