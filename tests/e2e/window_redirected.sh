#!/usr/bin/env bash
# With standard input redirected the keys come from it alone: the window's
# keys are ignored, and the final screen does not wait for a key.
source "$(dirname "$0")/window_helpers.bash"
start_x
mkfifo "$work/keys"
"$starfield" --display=window <"$work/keys" >"$work/out" 2>"$work/starfield.err" &
sf=$!
pids+=("$sf")
exec 3>"$work/keys"
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
    fail "no window titled starfield appeared"
xdotool windowmove "$wid" 0 0 mousemove --window "$wid" 30 30
key n
sleep 1
still_running "a window key 'n' must be ignored with standard input redirected"
printf 'x\033' >&3
exec 3>&-
await_exit 15
[[ $status == 0 ]] || fail "the run ended with status $status"
echo "pass"
