#!/usr/bin/env bash
# GNU screen as it comes (altscreen off) ignores the alternate screen: the
# picture is drawn on the user's own screen. The way back still leaves a
# clean text screen, as a return to text mode does: nothing of the picture
# left, and "the end." at the top of the cleared screen.
source "$(dirname "$0")/lib/tmux_pane.bash"
command -v screen >/dev/null || { echo "screen is not installed"; exit 77; }

mkdir -m 700 "$WORK/sockets"
# Only the greeting is switched off; the settings stay as they come.
echo "startup_message off" >"$WORK/screenrc"
start_pane 80 25
type_line "SCREENDIR='$WORK/sockets' screen -c '$WORK/screenrc' bash --norc --noprofile -i"
sleep 0.5
wait_for_prompt || fail "no shell in screen"
type_line "echo before-the-run"
run_starfield -X
wait_for_stars || fail "no stars in screen"
press Escape
wait_for 'the end.' 30 || fail "no 'the end.'"
wait_for_file "$WORK/after" 20 || fail "starfield did not end"
wait_for_prompt || fail "no prompt after the run"
[[ $(cat "$WORK/status") == 0 ]] || fail "exit status $(cat "$WORK/status")"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal settings changed"
screen_text=$(pane)
picture=$(LC_ALL=C.UTF-8 grep -c '[^ -~]' <<<"$screen_text")
((picture == 0)) || fail "$picture lines still hold picture characters"
[[ $(head -1 <<<"$screen_text") == "the end." ]] || fail "'the end.' is not at the top"
grep -qF 'before-the-run' <<<"$screen_text" && fail "the screen was not cleared"
type_line exit
exit 0
