# Helpers for end-to-end tests that run starfield in a tmux pane, sourced by
# tests/e2e/terminal_*.sh. Each test gets a private tmux server, removed on exit
# with everything else the test started.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/test_processes.bash"

STARFIELD=$(realpath "${1:?usage: $0 /path/to/starfield}")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

WORK=$(mktemp -d)
SOCKETS=()
tm() { tmux -u -L "${SOCKETS[-1]}" "$@"; }
cleanup() {
    local socket
    for socket in "${SOCKETS[@]}"; do tmux -L "$socket" kill-server 2>/dev/null; done
    end_test_processes
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- pane:"
    tm capture-pane -p -t t 2>/dev/null
    exit 1
}

# A pane of the given size with a plain shell whose prompt is "$ ".
start_pane() {
    local columns=$1 rows=$2 attempt
    ((${#SOCKETS[@]} == 0)) || tm kill-server 2>/dev/null
    for attempt in 1 2 3; do
        # A server of its own for each pane: one that is shutting down is never reused.
        SOCKETS+=("sf-$$-${#SOCKETS[@]}")
        tm -f /dev/null new-session -d -s t -x "$columns" -y "$rows" \
            "env -i PATH='$PATH' HOME='$WORK' TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' \
             bash --norc --noprofile -i" && break
        sleep 0.2
    done
    tm set -g status off
    tm set -g escape-time 0
    wait_for_prompt || fail "no shell prompt"
    type_line "ulimit -c 0; cd '$WORK'; clear"
    sleep 0.2
}

pane() { tm capture-pane -p -t t; }
type_line() { tm send-keys -t t -l "$1"; tm send-keys -t t Enter; }
press() { tm send-keys -t t "$@"; }

# Waits until the pane shows the text (fixed string), at most $2 seconds.
wait_for() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        pane | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    return 1
}

# Waits until the last line shown is the shell's prompt.
wait_for_prompt() {
    local i
    for ((i = 0; i < 200; i++)); do
        [[ $(pane | grep -v '^$' | tail -1) == '$' ]] && return 0
        sleep 0.05
    done
    return 1
}

# Waits until the file exists and is not empty.
wait_for_file() {
    local file=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        [[ -s $file ]] && return 0
        sleep 0.05
    done
    return 1
}

# Characters of the star picture in the pane: anything but blanks.
star_cells() { pane | tr -d ' \n' | wc -m; }

wait_for_stars() {
    local i
    for ((i = 0; i < 100; i++)); do
        (($(star_cells) > 30)) && ! pane | grep -qF 'Tolvek' && return 0
        sleep 0.05
    done
    return 1
}

# Runs starfield with the arguments given, noting the terminal's settings
# before and after and the exit status in files of $WORK.
run_starfield() {
    rm -f "$WORK/before" "$WORK/after" "$WORK/status"
    type_line "stty -g > before; $STARFIELD $*; echo \$? > status; stty -g > after"
}

# The same in a subshell, for a run that ends by SIGINT: the interactive
# shell would take that for its own Ctrl+C and drop the rest of the line.
run_starfield_in_subshell() {
    rm -f "$WORK/before" "$WORK/after" "$WORK/status"
    type_line "stty -g > before; ($STARFIELD $*; echo \$? > status); stty -g > after"
}

# After the run: the status is $1 and the terminal's settings are as found.
expect_restored() {
    local status=$1
    wait_for_file "$WORK/after" 20 || fail "starfield did not end"
    [[ $(cat "$WORK/status") == "$status" ]] || fail "exit status $(cat "$WORK/status"), not $status"
    cmp -s "$WORK/before" "$WORK/after" || fail "terminal settings changed: $(cat "$WORK/before") -> $(cat "$WORK/after")"
    # The cursor is shown again and the main screen is back.
    [[ $(tm display -p -t t '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"
    [[ $(tm display -p -t t '#{alternate_on}') == 0 ]] || fail "alternate screen left on"
}

# The starfield process that runs in this test's pane (other tests may run
# their own at the same time).
starfield_pid() {
    local root
    root=$(tm display -p -t t '#{pane_pid}')
    ps -e -o pid=,ppid=,args= | awk -v root="$root" -v program="$STARFIELD" '
        { parent[$1] = $2; if (index($3, program) == 1 && $3 == program) mine[$1] = 1 }
        END {
            for (p in mine) {
                for (q = p; q in parent && q != 1; q = parent[q]) if (q == root) { print p; exit }
            }
        }'
}

signal_starfield() {
    local pid
    pid=$(starfield_pid)
    [[ -n $pid ]] || fail "no starfield process in the pane to send SIG$1"
    kill -"$1" "$pid"
}

# After a stop ($1 says what stopped it): the terminal is as the stop left it
# (restored, status 148), "fg" brings the moving picture back, and Esc then
# ends the run with the terminal settings as they were before it.
# The processes on the pane's terminal, with their states and the signals
# each has pending, blocked and caught: what a stuck run was doing.
pane_processes() {
    local tty pid
    tty=$(tm display -p -t t '#{pane_tty}')
    ps -t "$tty" -o pid=,pgid=,tpgid=,stat=,wchan:24=,args= 2>/dev/null
    for pid in $(ps -t "$tty" -o pid= 2>/dev/null); do
        echo "$pid: $(grep -E '^(SigPnd|ShdPnd|SigBlk|SigIgn|SigCgt)' "/proc/$pid/status" 2>/dev/null | tr '\n\t' '  ')"
    done
}

expect_stop_then_resume() {
    local what=$1 first
    wait_for 'Stopped' 20 || fail "$what did not stop the run; on the pane's terminal:"$'\n'"$(pane_processes)"
    expect_restored 148
    rm -f "$WORK/after"
    type_line "fg; stty -g > after"
    wait_for_stars || fail "no stars after fg"
    first=$(pane)
    sleep 0.3
    [[ $first != "$(pane)" ]] || fail "the stars do not move after fg"
    press Escape
    wait_for 'the end.' 30 || fail "no 'the end.' after fg"
    wait_for_file "$WORK/after" 10 || fail "the run did not end after fg"
    cmp -s "$WORK/before" "$WORK/after" || fail "terminal settings changed after $what and fg"
}
