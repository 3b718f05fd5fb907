# Helpers for end-to-end tests that run starfield in a real terminal
# emulator (xterm, urxvt, ...) under an Xvfb of their own, sourced by
# tests/e2e/terminal_*.sh. Everything the test started is ended on exit: the
# terminal, the program and its wrappers, and the X server.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/test_processes.bash"

STARFIELD=$(realpath "${1:?usage: $0 /path/to/starfield}")
LIB=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
for tool in Xvfb xdotool import convert script python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

WORK=$(mktemp -d)
XVFB_PID=
TERMINAL_PID=
cleanup() {
    end_test_processes
    # E2E_KEEP=DIR keeps the screenshots to look at.
    [[ -n ${E2E_KEEP:-} ]] && cp "$WORK"/*.png "$E2E_KEEP"/ 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# An Xvfb on a display number it picks itself (so tests run at the same
# time never share one), of the screen size $1 (default 1024x768).
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    local i
    for ((i = 0; i < 100; i++)); do
        [[ -s $WORK/display ]] && break
        sleep 0.1
    done
    [[ -s $WORK/display ]] || { echo "Xvfb did not start: $(cat "$WORK/xvfb.log")"; exit 77; }
    export DISPLAY=":$(head -1 "$WORK/display")"
    # Taking clients, which the display number alone does not promise.
    for ((i = 0; i < 100; i++)); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return
        sleep 0.1
    done
    fail "Xvfb on $DISPLAY takes no clients: $(tail -5 "$WORK/xvfb.log")"
}

# Starts a terminal emulator, given as its command line, and waits for its
# window: the variables X, Y, WIDTH, HEIGHT and WINDOW are set.
start_terminal() {
    local class=$1
    shift
    cd "$WORK" || exit 1
    # A terminal that ends before its window shows, as xterm once did here
    # with "Can't open display" on a server that was up, is started again;
    # the program has not run yet.
    local attempt i
    for ((attempt = 1; attempt <= 3; attempt++)); do
        "$@" >"$WORK/terminal.log" 2>&1 &
        TERMINAL_PID=$!
        for ((i = 0; i < 600; i++)); do
            WINDOW=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | head -1)
            [[ -n $WINDOW ]] && break
            kill -0 "$TERMINAL_PID" 2>/dev/null || break
            sleep 0.05
        done
        [[ -n $WINDOW ]] && break
        kill -0 "$TERMINAL_PID" 2>/dev/null && break  # running, no window: no retry
        echo "attempt $attempt: $1 ended without a window: $(tail -2 "$WORK/terminal.log")"
        sleep 0.5
    done
    if [[ -z $WINDOW ]]; then
        local state="still running" server="up"
        kill -0 "$TERMINAL_PID" 2>/dev/null || state="ended"
        kill -0 "$XVFB_PID" 2>/dev/null || server="gone: $(tail -3 "$WORK/xvfb.log")"
        fail "no $class window ($1 $state, X server $server): $(tail -5 "$WORK/terminal.log")"
    fi
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    # No window manager: the pointer gives the focus.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

# Starts xterm as a VT340 of $1 (columns x rows) running the command $2
# under script, which keeps a copy of what it sent (to tell pixels from
# text), and waits for its first sixel image.
start_vt340() {
    cd "$WORK" || exit 1
    xterm -ti vt340 -geometry "$1" -e script -q -f -c "$2" typescript &
    TERMINAL_PID=$!
    wait_for_output $'\eP0;1;0q' 5 || fail "no sixel image sent to a VT340"
}

# Takes a screenshot with the command after the first three arguments, which
# writes the PNG $2, and checks its stars against the pictures the program
# held in $WORK/frames (lib/held_pictures.py): more than 200, each layer in
# its brightness, and at most $3 % in no picture held. A screenshot now and
# then catches the terminal between two pictures, or one half put on the
# screen; such a screenshot is taken again, up to three times: what is
# drawn wrong stays wrong. $1 names the shot in messages.
check_held_shot() {
    local name=$1 image=$2 allowed=$3 attempt layer count taken
    shift 3
    for attempt in 1 2 3; do
        "$@"
        taken=$(date +%s.%N)
        eval "$(python3 "$LIB/held_pictures.py" "$image" "$WORK/frames" "$taken")"
        echo "shot $name.$attempt: $stars stars ($near_stars near, $middle_stars middle," \
            "$far_stars far), frame $best (of $candidates written in the second before)," \
            "$unmatched unmatched"
        ((unmatched * 100 <= stars * allowed)) && break
        sleep 0.1
    done
    ((candidates > 0)) || fail "shot $name: no picture held in the second before it"
    ((stars > 200)) || fail "shot $name: too few stars: $stars"
    for layer in near middle far; do
        count=${layer}_stars
        ((${!count} > 60)) || fail "shot $name: $layer stars not in their brightness: ${!count}"
    done
    ((unmatched * 100 <= stars * allowed)) ||
        fail "shot $name: $unmatched of $stars stars in no picture held"
}

# Waits until the copy that script keeps of the terminal's output holds the
# text (fixed string), at most $2 seconds.
wait_for_output() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        grep -qaF -- "$text" "$WORK/typescript" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# A screenshot of the inside of the window, away from its border, as $1.
screenshot() {
    import -window root "$WORK/root.png"
    convert "$WORK/root.png" -crop $((WIDTH - 8))x$((HEIGHT - 8))+$((X + 4))+$((Y + 4)) +repage "$1"
}

# Brightness figures of a screenshot: see lib/shot_figures.py.
figures() { convert "$1" ppm:- | python3 "$LIB/shot_figures.py" "${@:2}"; }

wait_for_exit() {
    local i
    for ((i = 0; i < ${1:-20} * 20; i++)); do
        kill -0 "$TERMINAL_PID" 2>/dev/null || { TERMINAL_PID=; return 0; }
        sleep 0.05
    done
    return 1
}
