#!/usr/bin/env bash
# SIGTERM ends a screensaver's run promptly even while another client holds
# a grab of the X server, where every X request that waits for an answer
# blocks: the ending signal not served within three seconds ends the run at
# once, as a second one does, so the screensaver program that sent it does
# not wait for its hack.
source "$(dirname "$0")/window_helpers.bash"
start_x

make_window 640 400

"$starfield" --window-id="$given" </dev/null >"$work/out" 2>"$work/starfield.err" 5>&- &
sf=$!
pids+=("$sf")
retry 20 tool stars "$given" || fail "no star field in the given window"

tool grab-server 30 >"$work/grab" &
grabber=$!
pids+=("$grabber")
retry 10 grep -q grabbed "$work/grab" || fail "the X server was not grabbed"
# The run's next picture waits for the server.
sleep 1
kill -TERM "$sf"
# (await_exit asks the X server, which serves no one during the grab.)
until=$((SECONDS + 10))
while kill -0 "$sf" 2>/dev/null; do
    ((SECONDS < until)) || fail "SIGTERM under a server grab did not end the run within 10 s"
    sleep 0.1
done
status=0
wait "$sf" || status=$?
kill "$grabber"
[[ $status == 143 ]] || fail "SIGTERM under a server grab ended the run with status $status"
echo "pass"
