# Sourced first by every end-to-end helper, so that a test ends everything it
# started, pass or fail. The test runs under lib/test_session.py, which is
# how ctest starts it; a test started by hand is started again under it
# here. The runner adopts the processes that leave the test's own tree (a
# tmux server, the session that script or a terminal starts for its shell),
# so end_test_processes, called from the test's trap, finds them below it.
if [[ -z ${STARFIELD_E2E_SESSION:-} ]]; then
    exec python3 "$(dirname "${BASH_SOURCE[0]}")/test_session.py" bash "$0" "$@"
fi

# The pids below the runner that are still running, except this shell and
# the subshell that asks (with its ps and awk).
test_processes() {
    # Taken here: in the pipeline each command is a process of its own.
    local asking=$BASHPID
    ps -e -o pid=,ppid=,stat= | awk -v root="$STARFIELD_E2E_SESSION" -v shell="$$" \
        -v asking="$asking" '
        { children[$2] = children[$2] " " $1; state[$1] = $3 }
        END {
            todo[1] = root; n = 1
            while (n > 0) {
                split(children[todo[n]], list, " "); delete todo[n--]
                for (i in list) {
                    pid = list[i]
                    if (pid == asking && pid != shell) continue
                    if (pid != shell && state[pid] !~ /^Z/) print pid
                    todo[++n] = pid
                }
            }
        }'
}

# Ends every process the test started: SIGTERM (with SIGCONT for a stopped
# job) once to each, then SIGKILL to whatever still runs 3 seconds later.
end_test_processes() {
    local pids pid kill_after=$((${EPOCHREALTIME/./} + 3000000))
    local -A told=()
    while pids=$(test_processes) && [[ -n $pids ]]; do
        for pid in $pids; do
            if ((${EPOCHREALTIME/./} >= kill_after)); then
                kill -KILL "$pid" 2>/dev/null || true
            elif [[ -z ${told[$pid]:-} ]]; then
                told[$pid]=1
                kill -TERM "$pid" 2>/dev/null || true
                kill -CONT "$pid" 2>/dev/null || true
            fi
        done
        sleep 0.05
    done
    return 0
}
