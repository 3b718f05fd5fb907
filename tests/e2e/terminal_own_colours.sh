#!/usr/bin/env bash
# Terminals in their own default colours, black on white (and xterm -rv,
# white on black): the title is written in the terminal's own foreground,
# so it shows dark on white (light on black), and with NO_COLOR the star picture too, where it is made of cells (a sixel
# picture stays as it is), is dots of that foreground on the terminal's own
# background, with no colour escape at all.
source "$(dirname "$0")/lib/x_terminal.bash"
start_xvfb

# The terminals that come black on white: class, picture, command line.
terminals=("xterm:cells:xterm -geometry 80x25")
command -v urxvt >/dev/null && terminals+=("urxvt:cells:urxvt +sb -geometry 80x25")
command -v mlterm >/dev/null && terminals+=("mlterm:sixel:mlterm --sb=false --geometry=80x25")

for entry in "${terminals[@]}"; do
    IFS=: read -r class picture line <<<"$entry"
    read -ra command <<<"$line"
    rm -f "$WORK/typescript"
    start_terminal "$class" "${command[@]}" -e script -q -f -c "$STARFIELD" "$WORK/typescript"
    wait_for_output '<Esc> Quits.' || fail "$class: no title"
    sleep 0.5
    screenshot "$WORK/title-$class.png"
    eval "$(figures "$WORK/title-$class.png")"
    echo "$class title: background $background, $ink ink pixels of mean brightness $ink_mean"
    ((background > 200)) || fail "$class: not black on white as it comes ($background)"
    ((ink > 1000)) || fail "$class: too little of the title shows: $ink pixels"
    ((ink_mean < 100)) || fail "$class: the title is not dark on white: brightness $ink_mean"
    xdotool key n
    wait_for_exit 10 || fail "$class: starfield did not end after n"

    rm -f "$WORK/typescript"
    start_terminal "$class" env NO_COLOR=1 "${command[@]}" -e script -q -f -c "$STARFIELD" \
        "$WORK/typescript"
    wait_for_output '<Esc> Quits.' || fail "$class: no title with NO_COLOR"
    xdotool key Return
    wait_for_output $'\e[?1049h' || fail "$class: no star field with NO_COLOR"
    sleep 1
    screenshot "$WORK/stars-$class.png"
    if [[ $picture == cells ]]; then
        eval "$(figures "$WORK/stars-$class.png")"
        echo "$class NO_COLOR stars: background $background, $ink ink pixels of mean brightness $ink_mean"
        ((background > 200)) || fail "$class: the picture is not on the terminal's own background"
        ((ink > 100)) || fail "$class: too few stars: $ink pixels"
        ((ink_mean < 100)) || fail "$class: the stars are not in the terminal's own foreground"
    fi
    xdotool key Escape
    wait_for_exit 30 || fail "$class: starfield did not end after Esc"
    grep -qaF 'the end.' "$WORK/typescript" || fail "$class: no 'the end.'"
    # Any SGR but the reset to the terminal's own colours is a colour escape.
    colours=$(grep -aoP '\e\[[0-9;]*m' "$WORK/typescript" | grep -cvxP '\e\[0?m')
    ((colours == 0)) || fail "$class: $colours colour escapes with NO_COLOR"
done

# A dark theme (xterm -rv, white on black): the title is light on black.
rm -f "$WORK/typescript"
start_terminal xterm xterm -rv -geometry 80x25 -e script -q -f -c "$STARFIELD" "$WORK/typescript"
wait_for_output '<Esc> Quits.' || fail "xterm -rv: no title"
sleep 0.5
screenshot "$WORK/title-xterm-rv.png"
eval "$(figures "$WORK/title-xterm-rv.png")"
echo "xterm -rv title: background $background, $ink ink pixels of mean brightness $ink_mean"
((background < 50)) || fail "xterm -rv: not white on black ($background)"
((ink > 1000 && ink_mean > 200)) || fail "xterm -rv: the title is not light on black"
xdotool key n
wait_for_exit 10 || fail "xterm -rv: starfield did not end after n"
exit 0
