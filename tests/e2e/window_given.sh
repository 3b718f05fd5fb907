#!/usr/bin/env bash
# Drawing in a window that the run is given, as XScreenSaver gives its hacks
# one: by --window-id, by XSCREENSAVER_WINDOW, and the root window with
# --root. The stars fill the window's centred 4:3 part and follow its size;
# SIGTERM ends the run with status 143 and leaves nothing behind; a key
# ends it as a screensaver's; the window going away ends it quietly.
source "$(dirname "$0")/window_helpers.bash"
start_x
root=$(xdotool search --maxdepth 0 '' 2>/dev/null | head -1)
[[ -n $root ]] || root=$("$py" -c 'from Xlib import display; print(hex(display.Display().screen().root.id))')

# start_given ENV... -- ARGS...: the program, as a screensaver program
# starts its hack (no terminal), drawing in a given window; sets sf.
start_given() {
    local environment=()
    while [[ $1 != -- ]]; do environment+=("$1"); shift; done
    shift
    env "${environment[@]}" "$starfield" "$@" </dev/null >"$work/out" 2>"$work/starfield.err" 5>&- &
    sf=$!
    pids+=("$sf")
}

# term_ends_cleanly: SIGTERM ends the run with 143; no process, no shared
# memory of it, and no property of its on the window stay behind.
term_ends_cleanly() {
    local window=$1 properties
    kill -TERM "$sf"
    await_exit 5
    [[ $status == 143 ]] || fail "SIGTERM ended the run with status $status"
    ps -o pid= --ppid "$sf" | grep -q . && fail "a child of the program is left running"
    ipcs -m -p | awk -v pid="$sf" '$3 == pid' | grep -q . && fail "its shared memory is left behind"
    properties=$(tool properties "$window" | sort)
    [[ $properties == "$2" ]] || fail "the window's properties changed: $2 -> $properties"
    grep -q '^starfield:' "$work/starfield.err" && fail "it complained: $(cat "$work/starfield.err")"
    return 0
}

# The root window itself (first: no other window covers any of it).
root_before=$(tool properties "$root" | sort)
start_given -u XSCREENSAVER_WINDOW -- --root
retry 20 tool stars "$root" || fail "no star field in the root window"
term_ends_cleanly "$root" "$root_before"

make_window 640 400
before=$(tool properties "$given" | sort)
# The pointer rests over the window from before each start.
xdotool mousemove --window "$given" 50 50
for how in "-- --window-id=$given" "-- --window-id=$((given))" "XSCREENSAVER_WINDOW=$given --"; do
    start_given $how
    retry 20 tool stars "$given" || fail "no star field in the given window ($how)"
    tool pointer-hidden "$given" || fail "the pointer is on view over the given window ($how)"
    xdotool windowsize "$given" 500 700
    retry 15 tool stars "$given" || fail "the stars do not follow the window's size ($how)"
    xdotool windowsize "$given" 640 400
    retry 15 tool stars "$given" || fail "the stars do not follow the window's size back ($how)"
    term_ends_cleanly "$given" "$before"
done

# With XSCREENSAVER_WINDOW set, --root means the screensaver's window (it
# stands in for the root window there).
start_given XSCREENSAVER_WINDOW="$given" -- --root
retry 20 tool stars "$given" || fail "--root with XSCREENSAVER_WINDOW did not draw in that window"
term_ends_cleanly "$given" "$before"

# A key in the given window ends the run as a screensaver's: the fall, then
# "the end." on standard output (a file here), status 0.
start_given -- --window-id="$given" --refresh=280
retry 20 tool stars "$given" || fail "no star field before a key"
xdotool mousemove --window "$given" 100 100
sleep 0.6
key a
await_exit 15
[[ $status == 0 ]] || fail "a key ended the run with status $status"
grep -q 'the end\.' "$work/out" || fail "no \"the end.\" on standard output after a key"

# The window going away ends the run quietly, status 0.
start_given -- --window-id="$given"
retry 20 tool stars "$given" || fail "no star field before the window goes"
exec 5>&-
await_exit 10
[[ $status == 0 ]] || fail "the window's end ended the run with status $status"
grep -q '^starfield:' "$work/starfield.err" &&
    fail "the window's end made it complain: $(cat "$work/starfield.err")"

# Windows that cannot be drawn in: a clear error, status 2.
for args in "--window-id=0x1fffffff" "--window-id=abc"; do
    "$starfield" $args </dev/null >/dev/null 2>"$work/err" && fail "$args was accepted"
    [[ $? == 2 ]] || fail "$args: status not 2"
    grep -q 'window' "$work/err" || fail "$args: unclear error: $(cat "$work/err")"
done
XSCREENSAVER_WINDOW=nonsense "$starfield" </dev/null >/dev/null 2>"$work/err" &&
    fail "a bad XSCREENSAVER_WINDOW was accepted"
grep -q XSCREENSAVER_WINDOW "$work/err" || fail "unclear error: $(cat "$work/err")"
echo "pass"
