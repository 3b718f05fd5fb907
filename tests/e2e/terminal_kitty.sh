#!/usr/bin/env bash
# The star field in kitty as a desktop starts it: every screenshot shows one
# of the pictures the program held (written beside it with --frames), the
# three layers in their brightness, and no star left behind or drawn twice;
# the program's processor time stays far below what resending the whole
# image each picture took; and pictures are skipped only where kitty
# cannot keep up.
source "$(dirname "$0")/lib/x_terminal.bash"
source "$(dirname "$0")/lib/desktop_terminals.bash"
have_terminal kitty || { echo "kitty is not installed"; exit 77; }
start_desktop

mkdir "$WORK/frames"
open_terminal kitty 80 25 \
    "echo \$\$ >$WORK/pid; exec $STARFIELD -X --stats --frames=$WORK/frames 2>$WORK/stats"
wait_for_output $'\e_Ga=T' 30 || fail "no kitty image"
sleep 1
pid=$(cat "$WORK/pid")

# kitty caught between two edits of one picture, or its drawing in
# software half put on the screen, leaves 1 to 8 stars of about 295 in no
# picture held when it has room to spare, up to half of them when it has
# none (taken again then); resending the whole image left 10-25 %.
for n in 1 2 3 4 5 6; do
    check_held_shot "$n" "$WORK/kitty-$n.png" 5 shot "kitty-$n"
    sleep 0.3
done

# The program's processor time over 3 s with nothing else going on, and
# kitty's, all its threads (its drawing in software is one of them).
cpu_seconds() { awk '{print $1 / 1e9}' "/proc/$1/schedstat"; }
kitty_seconds() { awk -v tick="$(getconf CLK_TCK)" '{print ($14 + $15) / tick}' "/proc/$1/stat"; }
before=$(cpu_seconds "$pid")
kitty_before=$(kitty_seconds "$TERMINAL_PID")
started=$(date +%s.%N)
sleep 3
share() {
    awk -v a="$1" -v b="$2" -v t0="$started" -v t1="$(date +%s.%N)" \
        'BEGIN { printf "%d", 100 * (b - a) / (t1 - t0) }'
}
cpu=$(share "$before" "$(cpu_seconds "$pid")")
kitty_cpu=$(share "$kitty_before" "$(kitty_seconds "$TERMINAL_PID")")
echo "starfield took $cpu % of a core, kitty $kitty_cpu %"
# A few per cent on a quiet machine (0.9 % in xterm), up to 8 % when kitty
# falls behind on a busy one; bench/kitty_xterm_run.py measures the figure.
# This bound is one that only a run that has lost its way misses.
((cpu < 20)) || fail "starfield took $cpu % of a core in kitty"

press Escape
wait_for_command 30 || fail "starfield did not end after Esc"
cat "$WORK/stats"
read -r held skipped < <(sed -E 's/.* ([0-9]+) pictures held.*; ([0-9]+) skipped.*/\1 \2/' \
    "$WORK/stats")
((held > 300)) || fail "only $held pictures held"
# Kitty keeps up with every picture on a quiet machine whose cores are
# fast enough for its drawing in software (0 to 1 skipped in 900); where a
# core is not, kitty's main thread and its drawing thread, which wait on
# each other, take a core between them and kitty falls behind, and the
# pictures it cannot take are rightly skipped (measured on a slower
# machine: 53 % and 38 %, 22-35 % skipped). Resending the whole image made
# a kitty with room to spare skip 28-38 %.
if ((kitty_cpu >= 80)); then
    echo "kitty had no room to spare: $skipped of $held pictures skipped, not checked"
else
    ((skipped * 5 < held)) || fail "$skipped of $held pictures skipped"
fi
exit 0
