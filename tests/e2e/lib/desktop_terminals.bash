# Helpers for end-to-end tests that run a command in the terminal emulators
# that desktops ship (GNOME Terminal, Xfce Terminal, Konsole, qterminal,
# Alacritty, kitty, foot, xterm), each as a user starts it, under an Xvfb of
# their own with a window manager. Sourced after lib/x_terminal.bash:
#   source "$(dirname "$0")/lib/x_terminal.bash"
#   source "$(dirname "$0")/lib/desktop_terminals.bash"
# Every program started here runs in a process group of its own (setsid), and
# every such group is ended on exit, pass or fail, with the X server's.
set -u

for tool in openbox wmctrl xwininfo setsid; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

# The leaders of the process groups started here, ended by desktop_cleanup.
STARTED_GROUPS=()
desktop_cleanup() {
    local group i
    for group in "${STARTED_GROUPS[@]}"; do
        kill -TERM -- "-$group" 2>/dev/null
    done
    # A terminal that takes its time over SIGTERM (a GTK one saving its
    # state, say) gets a second; then what is left of the groups is killed.
    for ((i = 0; i < 20; i++)); do
        local alive=0
        for group in "${STARTED_GROUPS[@]}"; do
            kill -0 -- "-$group" 2>/dev/null && alive=1
        done
        ((alive)) || break
        sleep 0.05
    done
    for group in "${STARTED_GROUPS[@]}"; do
        kill -KILL -- "-$group" 2>/dev/null
    done
    [[ -n ${XDG_RUNTIME_DIR_MADE:-} ]] && rm -rf "$XDG_RUNTIME_DIR_MADE"
    cleanup
}
trap desktop_cleanup EXIT

# Runs a program in the background in a process group of its own, as $!;
# what it prints goes to $WORK/terminal.log unless redirected.
start_group() {
    setsid "$@" >>"$WORK/terminal.log" 2>&1 &
    STARTED_GROUPS+=("$!")
}

# An Xvfb of the screen size $1 (default 1280x960) with openbox on it.
# The terminals keep their settings in a folder of the test's own, so each
# starts as on its first run on a new machine: a qterminal that was
# maximised once opens maximised ever after.
start_desktop() {
    export XDG_CONFIG_HOME=$WORK/config
    mkdir -p "$XDG_CONFIG_HOME"
    start_xvfb "${1:-1280x960}"
    setsid openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    STARTED_GROUPS+=("$!")
    local i
    for ((i = 0; i < 100; i++)); do
        wmctrl -m >/dev/null 2>&1 && return
        sleep 0.1
    done
    fail "openbox did not start: $(tail -3 "$WORK/openbox.log")"
}

# The terminals this library can start, by the names it takes.
DESKTOP_TERMINALS=(xterm xterm-5x7 gnome-terminal xfce4-terminal konsole qterminal alacritty kitty
    foot)

# The program a terminal name needs, to skip the terminals a machine lacks.
terminal_program() {
    case $1 in
        xterm-*) echo xterm ;;
        foot) echo foot ;;
        *) echo "$1" ;;
    esac
}
have_terminal() {
    command -v "$(terminal_program "$1")" >/dev/null || return 1
    [[ $1 == gnome-terminal ]] && ! command -v dbus-run-session >/dev/null && return 1
    [[ $1 == foot ]] && ! command -v weston >/dev/null && return 1
    return 0
}

# Starts foot inside weston's X11 back end (a Wayland compositor in an X
# window, which takes the keys typed into it); weston's kiosk shell gives
# foot the whole output, so weston's window is foot's. $1 and $2: the output
# in pixels; the rest: foot's command line after "foot".
start_foot_in_weston() {
    local width=$1 height=$2
    shift 2
    if [[ -z ${XDG_RUNTIME_DIR:-} || ! -d ${XDG_RUNTIME_DIR:-} ]]; then
        XDG_RUNTIME_DIR_MADE=$(mktemp -d)
        export XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR_MADE
    fi
    local socket="starfield-$$-$RANDOM"
    xdotool mousemove 0 0
    start_group weston --backend=x11-backend.so --shell=kiosk-shell.so --socket="$socket" \
        --width="$width" --height="$height" --idle-time=0
    local i
    for ((i = 0; i < 100; i++)); do
        [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
        sleep 0.1
    done
    [[ -S $XDG_RUNTIME_DIR/$socket ]] || fail "weston did not start: $(tail -3 "$WORK/terminal.log")"
    WAYLAND_DISPLAY=$socket start_group foot "$@"
    TERMINAL_PID=$!
}

# Finds the top-level window of the terminal's class (or, for weston, its
# name), waiting up to 30 s, as WINDOW; gives up early if the group ended.
find_terminal_window() {
    local class=$1 i
    WINDOW=
    for ((i = 0; i < 600; i++)); do
        if [[ $class == weston ]]; then
            WINDOW=$(xdotool search --class 'Weston Compositor' 2>/dev/null | head -1)
        else
            # The largest: qterminal, say, has a small window of its class besides.
            local id area best=0
            for id in $(xdotool search --onlyvisible --class "$class" 2>/dev/null); do
                eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
                area=$((${WIDTH:-0} * ${HEIGHT:-0}))
                ((area > best)) && best=$area WINDOW=$id
            done
        fi
        [[ -n $WINDOW ]] && return 0
        kill -0 "$TERMINAL_PID" 2>/dev/null || break
        sleep 0.05
    done
    fail "no $class window: $(tail -5 "$WORK/terminal.log")"
}

# X, Y, WIDTH and HEIGHT of the window's inside, on the screen.
window_place() {
    local info
    info=$(xwininfo -id "$WINDOW") || fail "the terminal's window is gone"
    X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}

# Starts the terminal $1 of about $2 columns and $3 rows running the shell
# command $4 under script, which keeps a copy of what the terminal was sent
# in $WORK/typescript (see wait_for_output). Sets WINDOW and its place.
# Extra environment for the command goes in TERMINAL_ENV (an array of
# NAME=VALUE), so that it reaches the command whatever the terminal passes on.
open_terminal() {
    local name=$1 columns=$2 rows=$3 command=$4
    TERMINAL_NAME=$name
    rm -f "$WORK/typescript"
    local inner="${TERMINAL_ENV[*]:+env ${TERMINAL_ENV[*]} }$command"
    local run=(script -q -f -c "$inner" "$WORK/typescript")
    cd "$WORK" || exit 1
    local class=$name first=${#STARTED_GROUPS[@]}
    : >"$WORK/terminal.log"
    case $name in
        xterm) start_group xterm -geometry "${columns}x$rows" -e "${run[@]}" ;;
        xterm-5x7)
            class=xterm
            start_group xterm -fn 5x7 -geometry "${columns}x$rows" -e "${run[@]}"
            ;;
        gnome-terminal)
            # gnome-terminal asks a server on the session bus for the window;
            # --wait keeps it until the command ends, and the bus (with the
            # server it started) ends with dbus-run-session.
            class=gnome-terminal
            start_group dbus-run-session -- gnome-terminal --wait \
                --geometry="${columns}x$rows" -- "${run[@]}"
            ;;
        xfce4-terminal)
            start_group xfce4-terminal --disable-server --geometry="${columns}x$rows" \
                -x "${run[@]}"
            ;;
        konsole)
            start_group konsole --separate -p "TerminalColumns=$columns" \
                -p "TerminalRows=$rows" -e "${run[@]}"
            ;;
        qterminal)
            # Its -geometry is Qt's, in pixels: 10 x 24-pixel cells in its
            # first-run font, with the menu, the tab bar and a scroll bar.
            start_group qterminal -geometry "$((columns * 10 + 25))x$((rows * 24 + 64))" \
                -e "${run[@]}"
            ;;
        alacritty)
            class=Alacritty
            start_group env LIBGL_ALWAYS_SOFTWARE=1 alacritty -o "window.dimensions.columns=$columns" \
                -o "window.dimensions.lines=$rows" -e "${run[@]}"
            ;;
        kitty)
            # Drawn in software on one thread: on a machine of many slow
            # cores, more threads put kitty's frames on the screen in more
            # pieces for a screenshot to catch.
            start_group env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 kitty -o remember_window_size=no \
                -o "initial_window_width=${columns}c" -o "initial_window_height=${rows}c" \
                -e "${run[@]}"
            ;;
        foot)
            # foot's default font at the default size: 8 x 17-pixel cells or
            # so, and the output sized for the cells asked for.
            class=weston
            start_foot_in_weston $((columns * 9 + 20)) $((rows * 18 + 20)) -e "${run[@]}"
            ;;
        *) fail "no such terminal here: $name" ;;
    esac
    [[ $name == foot ]] || TERMINAL_PID=${STARTED_GROUPS[-1]}
    TERMINAL_GROUPS=("${STARTED_GROUPS[@]:first}")
    find_terminal_window "$class"
    window_place
    focus_terminal
}

# Gives the window the keyboard: the window manager raises it, and XTEST
# keys (plain `xdotool key`) then go to it.
focus_terminal() {
    xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1 ||
        xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
    # weston draws the pointer into its output once it enters: it is kept
    # out of weston's window, which takes the keys all the same.
    [[ ${TERMINAL_NAME:-} == foot ]] || xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

# weston shows its pointer in its output where it last saw it, and a
# resize of the output puts it at 100, 100: the pointer goes to the bottom
# right corner of the window, where measures leave it out.
keep_pointer_out() {
    [[ ${TERMINAL_NAME:-} == foot ]] || return 0
    xdotool mousemove $((X + WIDTH - 1)) $((Y + HEIGHT - 1)) sleep 0.3
}

# Types keys (xdotool key names) into the terminal.
press() {
    xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
    xdotool key --delay 60 "$@"
}

# Sets the window's inside to $1 x $2 pixels through the window manager and
# waits until the window has that size (a terminal rounds to whole cells,
# so near is enough).
resize_terminal() {
    local width=$1 height=$2 i
    wmctrl -i -r "$WINDOW" -b remove,maximized_vert,maximized_horz
    xdotool windowsize "$WINDOW" "$width" "$height"
    for ((i = 0; i < 100; i++)); do
        window_place
        ((WIDTH > width - 40 && WIDTH < width + 40 && HEIGHT > height - 40 && HEIGHT < height + 40)) &&
            break
        sleep 0.05
    done
    keep_pointer_out
}

maximise_terminal() {
    local before=$WIDTH i
    wmctrl -i -r "$WINDOW" -b add,maximized_vert,maximized_horz
    for ((i = 0; i < 100; i++)); do
        window_place
        ((WIDTH > before + 40)) && break
        sleep 0.05
    done
    keep_pointer_out
}

# A screenshot of the window's inside as $WORK/$1.png (kept with E2E_KEEP).
shot() {
    window_place
    import -window root "$WORK/root.png"
    convert "$WORK/root.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$WORK/$1.png"
}

# Figures of the stars on a screenshot ($1, a name given to shot): see
# lib/star_layers.py.
star_figures() { convert "$WORK/$1.png" ppm:- | python3 "$LIB/star_layers.py"; }

# Ends the terminal and everything it started (foot's compositor too), and
# waits for it.
close_terminal() {
    local group i j
    for ((i = ${#TERMINAL_GROUPS[@]} - 1; i >= 0; i--)); do
        group=${TERMINAL_GROUPS[i]}
        kill -TERM -- "-$group" 2>/dev/null
        for ((j = 0; j < 100; j++)); do
            kill -0 -- "-$group" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL -- "-$group" 2>/dev/null
    done
    TERMINAL_GROUPS=()
    TERMINAL_PID=
}

# Waits up to $1 seconds for the command in the terminal to end: the
# terminal (or gnome-terminal's waiting client) ends with it.
wait_for_command() {
    local limit=${1:-20} i
    for ((i = 0; i < limit * 20; i++)); do
        kill -0 "$TERMINAL_PID" 2>/dev/null || return 0
        sleep 0.05
    done
    return 1
}
