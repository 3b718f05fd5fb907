#!/usr/bin/env bash
# Resizing the terminal during the animation lays the picture out again:
# nothing but the picture shows, it fills the new size, and the run goes on.
source "$(dirname "$0")/lib/tmux_pane.bash"

# The picture's characters: blanks, blocks, sextants, braille, the speed line.
debris() { pane | LC_ALL=C.UTF-8 grep -P '[^\x{20}\x{2580}-\x{259F}\x{1FB00}-\x{1FB3B}\x{2800}-\x{28FF}]'; }

start_pane 80 25
run_starfield -X
wait_for_stars || fail "no stars"
for size in "120 40" "60 20" "200 60" "80 25"; do
    read -r columns rows <<<"$size"
    tm resize-window -t t -x "$columns" -y "$rows"
    sleep 0.5
    debris && fail "debris after the resize to $size"
    # The picture is centred in 4:3: stars on both halves of the widest axis.
    width=$(pane | awk '{ if (length($0) > w) w = length($0) } END { print w }')
    ((width > columns / 2)) || fail "picture not laid out again for $size"
done
# A storm: forty resizes as fast as tmux makes them, then one last size.
for i in $(seq 40); do
    tm resize-window -t t -x $((50 + (i * 37) % 150)) -y $((15 + (i * 13) % 45))
done
tm resize-window -t t -x 100 -y 30
sleep 0.7
debris && fail "debris after the resize storm"
wait_for_stars || fail "no stars after the resize storm"
press Escape
wait_for 'the end.' 30 || fail "no 'the end.' after the resizes"
expect_restored 0
