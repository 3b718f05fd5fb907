#!/usr/bin/env bash
# The start-up queries leave no trace: in each terminal that starts here the
# screen after a run is the same as after a run that sends only the primary
# attributes query (TERM=linux), and the window title, tmux's pane title and
# GNU screen's window title are unchanged. A terminal that cannot start is
# left out; with none at all the test is skipped.
set -u
source "$(dirname "$0")/lib/test_processes.bash"
STARFIELD=$(realpath "${1:?usage: $0 /path/to/starfield}")
for tool in Xvfb xdotool import compare tmux; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

WORK=$(mktemp -d)
XVFB_PID=
TERMINAL_PID=
SOCKET=sfq-$$
cleanup() {
    [[ -n $TERMINAL_PID ]] && kill "$TERMINAL_PID" 2>/dev/null
    [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null
    tmux -L "$SOCKET" kill-server 2>/dev/null
    end_test_processes
    rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
ran=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for ((i = 0; i < 100; i++)); do
    [[ -s $WORK/display ]] && break
    sleep 0.05
done
[[ -s $WORK/display ]] || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$(head -1 "$WORK/display")"
TITLE=sfq-title

# The shell command each terminal runs: a title, a clear screen, the
# program (straight into the star field, at a pace that makes its closing
# fall short), then a mark that it ended.
run_line() { # TERM_OVERRIDE MARK
    local env=
    [[ -n $1 ]] && env="TERM=$1 "
    echo "printf '\\033]2;$TITLE\\007'; clear; ${env}'$STARFIELD' -X ${PACE:---refresh=350}; touch '$2'; sleep 60"
}

# x_terminal NAME COMMAND...: COMMAND gets the shell line as its last word.
x_run() { # NAME TERM_OVERRIDE SHOT COMMAND...
    local name=$1 term=$2 shot=$3 mark="$WORK/ended-$RANDOM" wid i
    shift 3
    "$@" "$(run_line "$term" "$mark")" >"$WORK/$name.log" 2>&1 &
    TERMINAL_PID=$!
    wid=$(timeout 15 xdotool search --sync --onlyvisible --name "^$TITLE\$" 2>/dev/null | head -1)
    if [[ -z $wid ]]; then
        kill "$TERMINAL_PID" 2>/dev/null
        TERMINAL_PID=
        return 77
    fi
    sleep 1  # the answers come, the star field runs
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) windowfocus "$wid" 2>/dev/null
    for ((i = 0; i < 240; i++)); do  # the closing fall takes a few seconds
        [[ -e $mark ]] && break
        # Once: another Esc after the end would be echoed at the prompt.
        ((i % 120 == 0)) && xdotool key Escape
        sleep 0.05
    done
    [[ -e $mark ]] || fail "$name: starfield did not end after Esc"
    sleep 0.5
    import -window "$wid" "$shot"
    [[ -n ${SFQ_KEEP:-} ]] && cp "$shot" "$SFQ_KEEP/"
    xdotool getwindowname "$wid" >"$shot.title"
    kill "$TERMINAL_PID" 2>/dev/null
    wait "$TERMINAL_PID" 2>/dev/null
    TERMINAL_PID=
}

x_terminal() { # NAME COMMAND...
    local name=$1
    shift
    x_run "$name" "" "$WORK/$name.png" "$@" || { echo "skip $name: it did not start here"; return; }
    x_run "$name" linux "$WORK/$name-plain.png" "$@" || { fail "$name: no second start"; return; }
    ran=$((ran + 1))
    local title differing
    title=$(cat "$WORK/$name.png.title")
    [[ $title == "$TITLE" ]] || fail "$name: the window title became '$title'"
    differing=$(compare -metric AE "$WORK/$name.png" "$WORK/$name-plain.png" null: 2>&1)
    [[ $differing == 0 ]] || fail "$name: the queries left a trace ($differing pixels differ)"
    echo "$name: no trace, title kept"
}

only=${SFQ_ONLY:-}  # a name: only that terminal (to look at one)
want() { [[ -z $only || $only == "$1" ]] && command -v "$2" >/dev/null; }
want xterm xterm && x_terminal xterm xterm -geometry 80x25 -e sh -c
# Sixel pictures at that pace would keep xterm busy: the usual one.
want xterm-vt340 xterm && PACE=--refresh=70 x_terminal xterm-vt340 xterm -ti vt340 -geometry 80x25 -e sh -c
want urxvt urxvt && x_terminal urxvt urxvt -geometry 80x25 -e sh -c
want mlterm mlterm && x_terminal mlterm mlterm -g 80x25 -e sh -c
want st st && x_terminal st st -g 80x25 -e sh -c
want kitty kitty &&
    LIBGL_ALWAYS_SOFTWARE=1 x_terminal kitty kitty -o cursor_blink_interval=0 \
        -o initial_window_width=80c -o initial_window_height=25c sh -c

# tmux, and GNU screen inside it: the pane's text, the pane title and
# screen's window title after the run (the titles against the run with
# TERM=linux).
tm() { tmux -u -L "$SOCKET" "$@"; }
pane_run() { # NAME TERM_OVERRIDE OUT INNER...
    local name=$1 term=$2 out=$3 mark="$WORK/ended-$RANDOM" i
    shift 3
    tm kill-server 2>/dev/null
    tm -f /dev/null new-session -d -s t -x 80 -y 25 \
        "env -i PATH='$PATH' HOME='$WORK' TERM=xterm-256color LANG=C.UTF-8 $* \"$(run_line "$term" "$mark")\"" ||
        return 77
    tm set -g status off
    tm set -g escape-time 0
    sleep 1
    for ((i = 0; i < 240; i++)); do  # the closing fall takes a few seconds
        [[ -e $mark ]] && break
        ((i % 120 == 0)) && tm send-keys -t t Escape
        sleep 0.05
    done
    [[ -e $mark ]] || fail "$name: starfield did not end after Esc"
    sleep 0.3
    tm capture-pane -p -t t >"$out"
    tm display -p -t t '#{pane_title}' >"$out.title"
    if [[ $name == screen ]]; then
        screen -S "sfq$$" -p 0 -Q title >>"$out.title" 2>/dev/null
        screen -S "sfq$$" -X quit 2>/dev/null
    fi
    tm kill-server 2>/dev/null
    return 0
}

pane_terminal() { # NAME INNER...
    local name=$1
    shift
    pane_run "$name" "" "$WORK/$name.txt" "$@" || { echo "skip $name: it did not start here"; return; }
    pane_run "$name" linux "$WORK/$name-plain.txt" "$@" || { fail "$name: no second start"; return; }
    ran=$((ran + 1))
    # GNU screen keeps the last picture on its one screen: look for what
    # a query or a late answer (echoed by the line discipline) would show.
    local trace
    trace=$(grep -E 'Gi=|AAAA|2026|\$[py]|\^\[|[0-9];[0-9]+[tc]' "$WORK/$name.txt")
    [[ -z $trace ]] || fail "$name: the queries left a trace: $trace"
    cmp -s "$WORK/$name.txt.title" "$WORK/$name-plain.txt.title" ||
        fail "$name: the title became $(tr '\n' ' ' <"$WORK/$name.txt.title")"
    echo "$name: no trace, title kept ($(tr '\n' ' ' <"$WORK/$name.txt.title"))"
}

want tmux tmux && pane_terminal tmux sh -c
want screen screen && pane_terminal screen screen -S "sfq$$" -c /dev/null sh -c

((ran > 0)) || { echo "no terminal could start"; exit 77; }
((failures == 0))
