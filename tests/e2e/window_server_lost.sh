#!/usr/bin/env bash
# The display server goes away during the run: the run ends through its one
# way out, as when a terminal hangs up (status 129, the GIF recorded so far
# complete and in place), with one line that says why.
source "$(dirname "$0")/window_helpers.bash"
command -v identify >/dev/null || skip "imagemagick is not installed"
start_x
xvfb=${pids[0]}
start_starfield -X --clock=12:00:00.00 --record="$work/run.gif"
retry 15 tool stars "$wid" || fail "no star field"
sleep 0.5
kill "$xvfb"
await_exit 10
[[ $status == 129 ]] || fail "the server's loss ended the run with status $status, not 129"
[[ $(cat "$work/starfield.err") == "starfield: the window's display server went away" ]] ||
    fail "stderr: $(cat "$work/starfield.err")"
identify -regard-warnings "$work/run.gif" >/dev/null 2>&1 || fail "the GIF is not whole"
frames=$(identify "$work/run.gif" 2>/dev/null | wc -l)
((frames >= 10)) || fail "the GIF holds $frames frames"
[[ -z $(find "$work" -name '.run.gif.*') ]] || fail "the temporary GIF was left"
echo "pass"
