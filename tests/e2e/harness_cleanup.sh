#!/usr/bin/env bash
# The runner of the end-to-end tests (lib/test_session.py) ends whatever a
# test leaves running, pass or fail: a child, a process that started a
# session of its own, a tmux server, a stopped job. Two inner tests start
# such processes and note their pids; one fails without a trap of its own,
# one is stopped by SIGTERM while it waits. Afterwards none of the noted
# processes may be left.
set -u
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An inner test: it starts the processes, notes their pids in $1 and then
# fails, or waits to be stopped ($2 = wait).
cat >"$work/inner.sh" <<'INNER'
set -u
pids=$1
sleep 300 &
echo $! >>"$pids"
setsid sleep 301 &
echo $! >>"$pids"
(setsid sleep 302 & echo $! >>"$pids")
sleep 303 &
stopped=$!
kill -STOP "$stopped"
echo "$stopped" >>"$pids"
tmux -L "sf-harness-$$" -f /dev/null new-session -d "sleep 304"
tmux -L "sf-harness-$$" display -p '#{pid}' >>"$pids"
tmux -L "sf-harness-$$" display -p '#{pane_pid}' >>"$pids"
echo ready >>"$pids.ready"
[[ ${2:-} == wait ]] && sleep 300
exit 1
INNER

noted_alive() {
    local pid alive=()
    for pid in $(cat "$1"); do
        kill -0 "$pid" 2>/dev/null && alive+=("$pid $(ps -o comm= -p "$pid")")
    done
    echo "${alive[*]}"
}

# The test fails and leaves everything running.
python3 "$here/lib/test_session.py" bash "$work/inner.sh" "$work/failed" 2>"$work/failed.err"
status=$?
[[ $status == 1 ]] || fail "the failed test's status came back as $status, not 1"
(($(wc -l <"$work/failed") == 6)) || fail "the failed test noted $(wc -l <"$work/failed") pids, not 6"
left=$(noted_alive "$work/failed")
[[ -z $left ]] || fail "left running after a failed test: $left"
grep -q 'ended what the test left running' "$work/failed.err" ||
    fail "the runner did not say what it ended: $(cat "$work/failed.err")"

# The test is stopped by SIGTERM (as ctest stops a test that runs too long).
python3 "$here/lib/test_session.py" bash "$work/inner.sh" "$work/stopped" wait 2>/dev/null &
runner=$!
for _ in $(seq 100); do
    [[ -s $work/stopped.ready ]] && break
    sleep 0.05
done
kill -TERM "$runner"
wait "$runner"
status=$?
[[ $status == 143 ]] || fail "the stopped test's status came back as $status, not 143"
left=$(noted_alive "$work/stopped")
[[ -z $left ]] || fail "left running after a stopped test: $left"

((failures)) && { echo "$failures failure(s)"; exit 1; }
echo "the runner ends what a failed or stopped test left running"
