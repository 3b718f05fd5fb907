#!/usr/bin/env bash
# The window on Wayland natively: under weston (its X11 back end, a seat and
# no graphics device) SDL_VIDEODRIVER=wayland opens the window, which shows
# the stars and takes its keys; under headless weston, which has no seat
# and where SDL would die by SIGSEGV, the run refuses with the reason and
# status 2.
source "$(dirname "$0")/window_helpers.bash"
command -v weston >/dev/null || skip "weston is not installed"
start_x
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# start_weston NAME ARGS...: a compositor on socket NAME.
start_weston() {
    local name=$1
    shift
    weston --socket="$name" --idle-time=0 "$@" >"$work/$name.log" 2>&1 &
    pids+=($!)
    retry 20 test -S "$XDG_RUNTIME_DIR/$name" || fail "weston did not start: $(tail -5 "$work/$name.log")"
}

# The kiosk shell shows the one window full screen: the compositor's X
# window is then the program's picture alone.
start_weston wayland-x11 --backend=x11-backend.so --shell=kiosk-shell.so --width=800 --height=600
compositor=$(timeout 10 xdotool search --sync --onlyvisible --class '^weston' | head -1) ||
    fail "weston's X window did not appear"
xdotool mousemove --window "$compositor" 400 300
WAYLAND_DISPLAY=wayland-x11 SDL_VIDEODRIVER=wayland \
    "$starfield" --window-console -X </dev/null >"$work/out" 2>"$work/starfield.err" &
sf=$!
pids+=("$sf")
retry 20 tool stars "$compositor" || fail "no star field in weston (Wayland)"
still_running "the Wayland window did not stay"
key Escape
retry 15 tool the-end "$compositor" || fail "no \"the end.\" in weston (Wayland)"
key space
await_exit 15
[[ $status == 0 ]] || fail "the Wayland run ended with status $status"
[[ ! -s $work/out ]] || fail "the Wayland run wrote: $(cat "$work/out")"

start_weston wayland-headless --backend=headless-backend.so
status=0
WAYLAND_DISPLAY=wayland-headless SDL_VIDEODRIVER=wayland timeout 20 \
    "$starfield" --display=window -X </dev/null >/dev/null 2>"$work/err" || status=$?
[[ $status == 2 ]] || fail "headless weston: status $status, not 2 ($(cat "$work/err"))"
grep -q 'Wayland compositor has no seat' "$work/err" ||
    fail "headless weston: the message does not name the reason: $(cat "$work/err")"
[[ $(wc -l <"$work/err") == 1 ]] || fail "headless weston: more than one line: $(cat "$work/err")"
# Without SDL_VIDEODRIVER, WAYLAND_DISPLAY alone chooses Wayland too.
status=0
env -u DISPLAY WAYLAND_DISPLAY=wayland-headless timeout 20 \
    "$starfield" --display=window -X </dev/null >/dev/null 2>"$work/err" || status=$?
[[ $status == 2 ]] || fail "headless weston, WAYLAND_DISPLAY alone: status $status ($(cat "$work/err"))"
echo "pass"
