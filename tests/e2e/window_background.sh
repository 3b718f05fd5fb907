#!/usr/bin/env bash
# A window the run draws in shows its own background again when the run
# ends, however it ends: the desktop's colour on the root window after
# --root, the window's own after --window-id, after SIGTERM and after a key.
source "$(dirname "$0")/window_helpers.bash"
command -v xsetroot >/dev/null || skip "xsetroot is not installed"
start_x
# The X server resets the root window's background when its last client
# leaves: one stays.
mkfifo "$work/hold"
tool hold <"$work/hold" &
pids+=($!)
exec 4>"$work/hold"
root=$("$py" -c 'from Xlib import display; print(hex(display.Display().screen().root.id))')
xsetroot -solid '#336699'
retry 5 tool only-colour "$root" 336699 || fail "xsetroot did not colour the root window"

# start_given ARGS...: the program as a screensaver program starts it.
start_given() {
    "$starfield" "$@" </dev/null >"$work/out" 2>"$work/starfield.err" 5>&- &
    sf=$!
    pids+=("$sf")
}

start_given --root
retry 20 tool stars "$root" || fail "no star field in the root window"
kill -TERM "$sf"
await_exit 10
[[ $status == 143 ]] || fail "SIGTERM ended the --root run with status $status"
retry 5 tool only-colour "$root" 336699 || fail "the root window's background is not back after SIGTERM"

start_given --root --refresh=280
retry 20 tool stars "$root" || fail "no star field in the root window before a key"
xdotool mousemove 100 100
sleep 0.6
key a
await_exit 15
[[ $status == 0 ]] || fail "a key ended the --root run with status $status"
retry 5 tool only-colour "$root" 336699 || fail "the root window's background is not back after a key"

# Another program's window, white.
make_window 640 400
start_given --window-id="$given"
retry 20 tool stars "$given" || fail "no star field in the given window"
kill -TERM "$sf"
await_exit 10
retry 5 tool only-colour "$given" ffffff || fail "the given window's background is not back"
echo "pass"
