#!/usr/bin/env bash
# starfield --screensaver as tmux's lock-command: locking a tmux client runs
# it in that client's terminal, where it fills the screen without a title;
# any key ends it through the closing fall; the terminal's settings are put
# back, and the unlocked tmux takes the terminal again.
source "$(dirname "$0")/lib/tmux_pane.bash"

start_pane 80 25
inner=sf-lock-$$
SOCKETS=("$inner" "${SOCKETS[@]}")  # removed at the end too; tm stays on the outer server
cat >"$WORK/inner.conf" <<CONF
set -g status off
set -g escape-time 0
set -g lock-command "sh -c 'stty -g > $WORK/before; $STARFIELD --screensaver; echo \\\$? > $WORK/status; stty -g > $WORK/after'"
CONF
# The outer pane is the terminal of an inner tmux client. Its prompt reads
# "bash-in>", which the line typed to start it does not.
type_line "tmux -L $inner -f $WORK/inner.conf new-session -s locked \"PS1='\\s-in> ' bash --norc --noprofile -i\""
wait_for 'bash-in>' 10 || fail "the inner tmux did not start"

tmux -L "$inner" lock-session -t locked || fail "tmux could not lock the session"
wait_for_stars || fail "no star field while locked"
pane | grep -qF 'bash-in>' && fail "the locked session is still on view"
# The picture fills the terminal: the 4:3 screen, as large as 80 x 25 cells hold.
read -r rows columns < <(pane | awk '
    { for (i = 1; i <= length($0); i++) if (substr($0, i, 1) != " ") {
          if (!seen || i < left) left = i; if (i > right) right = i
          if (!seen) top = NR; bottom = NR; seen = 1 } }
    END { print bottom - top + 1, right - left + 1 }')
((rows >= 20 && columns >= 55)) || fail "the stars fill only $columns x $rows cells of 80 x 25"
sleep 1
[[ -e $WORK/status ]] && fail "the lock ended by itself"

press a
wait_for_file "$WORK/after" 30 || fail "a key did not end the lock"
[[ $(cat "$WORK/status") == 0 ]] || fail "the lock command ended with status $(cat "$WORK/status")"
cmp -s "$WORK/before" "$WORK/after" ||
    fail "terminal settings changed: $(cat "$WORK/before") -> $(cat "$WORK/after")"
# Unlocked: the inner session is back and takes keys.
wait_for 'bash-in>' 10 || fail "the session did not come back after the unlock"
press -l 'echo unlocked-$((6 * 7))'
press Enter
wait_for 'unlocked-42' 10 || fail "the unlocked session does not take keys"
echo "pass"
