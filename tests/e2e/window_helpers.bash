# Shared by the window tests (sourced): a private X server, the program in a
# pseudo-terminal as a user starts it, and its window.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/test_processes.bash"
starfield=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
py=/usr/bin/python3  # Debian's, with python3-xlib

skip() { echo "skip: $*"; exit 77; }
fail() {
    echo "FAIL: $*" >&2
    [[ -s ${work:-}/starfield.err ]] && sed 's/^/starfield: /' "$work/starfield.err" >&2
    exit 1
}

answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$starfield" --display=window </dev/null 2>&1 || true)
[[ $answer == *"not built in"* ]] && skip "the window display is not built in"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"
"$py" -c 'import Xlib' 2>/dev/null || skip "python3-xlib is not installed"

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    end_test_processes
    rm -rf "$work"
}
trap cleanup EXIT

start_x() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    [[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -1 "$work/display")"
    export SDL_VIDEODRIVER=x11
    unset WAYLAND_DISPLAY
}

tool() { "$py" "$here/window_tool.py" "$@"; }

# start_starfield ARGS...: the program in a terminal; sets sf (its runner) and wid.
start_starfield() {
    "$py" "$here/run_in_pty.py" "$starfield" --display=window "$@" 2>"$work/starfield.err" &
    sf=$!
    pids+=("$sf")
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
        fail "no window titled starfield appeared"
    # No window manager: the key focus follows the pointer.
    xdotool windowmove "$wid" 0 0 mousemove --window "$wid" 30 30
}

key() { xdotool key --delay 50 "$@"; }

# retry SECONDS COMMAND...: until the command succeeds, at most that long.
retry() {
    local until=$((SECONDS + $1))
    shift
    until "$@" 2>"$work/retry.err"; do
        if ((SECONDS >= until)); then
            cat "$work/retry.err" >&2
            return 1
        fi
        sleep 0.2
    done
}

# await_exit SECONDS: sets status to the program's once it has ended, or fails.
await_exit() {
    local until=$((SECONDS + $1))
    while kill -0 "$sf" 2>/dev/null; do
        ((SECONDS < until)) || fail "the program did not end within $1 s"
        sleep 0.1
    done
    status=0
    wait "$sf" || status=$?
    # The X server drops the window of a program that has ended a moment
    # later; wait for that, so that the next start finds its own window.
    for _ in $(seq 100); do
        xdotool search --name '^starfield$' >/dev/null 2>&1 || break
        sleep 0.05
    done
}

# make_window W H: another program's window, white; sets given (its id) and
# maker (its tool's pid). The window stays while file descriptor 5 is open,
# which the program under test is started without (5>&-).
make_window() {
    mkfifo "$work/hold.$1x$2"
    tool make "$1" "$2" <"$work/hold.$1x$2" >"$work/made" &
    maker=$!
    pids+=("$maker")
    exec 5>"$work/hold.$1x$2"
    retry 15 test -s "$work/made" || fail "the test window was not made"
    given=$(cat "$work/made")
}

still_running() { kill -0 "$sf" 2>/dev/null || fail "the program ended early: $*"; }

# close_window: asks the window to close, as a window manager's close
# button does, and sets status once the program has ended. Under heavy load
# the X server was seen to lose one such message in some forty; the close is
# asked again once, as a user would click again, before the test fails.
close_window() {
    tool close "$wid"
    local until=$((SECONDS + 5))
    while kill -0 "$sf" 2>/dev/null && ((SECONDS < until)); do sleep 0.1; done
    if kill -0 "$sf" 2>/dev/null; then tool close "$wid" 2>/dev/null || true; fi
    await_exit 10
}

# start_wm: openbox manages the windows from here on, as on a desktop.
start_wm() {
    command -v openbox >/dev/null || skip "openbox is not installed"
    command -v wmctrl >/dev/null || skip "wmctrl is not installed"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    retry 10 wmctrl -m || fail "openbox did not start: $(cat "$work/openbox.log")"
}

# program_pid: the program itself, under the terminal runner of start_starfield.
program_pid() { pgrep -P "$sf" | head -1; }

# cpu_us PID: the processor time the process has used, in microseconds
# (finer than /proc/PID/stat's clock ticks).
cpu_us() { awk '{print int($1 / 1000)}' "/proc/$1/schedstat"; }
