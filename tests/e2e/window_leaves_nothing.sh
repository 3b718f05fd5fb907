#!/usr/bin/env bash
# Nothing outlives a window run: no message bus of its own (dbus-launch and
# a dbus-daemon, which the bus library starts for a program that names no
# session bus) and no other process, with and without a session bus, for a
# window of its own and for a window it is given (XSCREENSAVER_WINDOW).
source "$(dirname "$0")/window_helpers.bash"
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
start_x

# on_display: the processes that run with this test's DISPLAY, one
# "pid name" a line, the test's own and the X server's left out.
on_display() {
    local p
    for p in /proc/[0-9]*; do
        p=${p#/proc/}
        [[ $p == "$$" || $p == "$BASHPID" ]] && continue
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" || continue
        echo "$p $(cat "/proc/$p/comm" 2>/dev/null)"
    done | grep -vE ' (bash|python3|sleep|Xvfb|xdotool|tr|grep|cat)$' || true
}

# leaves_nothing WHAT: no process of this display is left beside those before.
leaves_nothing() {
    sleep 1
    local after
    after=$(on_display)
    [[ $after == "$before" ]] || fail "$1 left processes behind: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
}

make_window 640 400

runs() {
    before=$(on_display)
    start_starfield -X
    retry 15 tool stars "$wid" || fail "no star field ($1)"
    close_window
    [[ $status == 0 ]] || fail "the window run ended with status $status ($1)"
    leaves_nothing "a window run ($1)"

    XSCREENSAVER_WINDOW=$given "$starfield" </dev/null >/dev/null 2>"$work/starfield.err" 5>&- &
    sf=$!
    pids+=("$sf")
    retry 20 tool stars "$given" || fail "no star field in the given window ($1)"
    kill -TERM "$sf"
    await_exit 10
    leaves_nothing "an XSCREENSAVER_WINDOW run ($1)"
}

(unset DBUS_SESSION_BUS_ADDRESS; runs "no session bus")

# A session bus of the test's own.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
retry 10 test -s "$work/bus" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
runs "a session bus"
echo "pass"
