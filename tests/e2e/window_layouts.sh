#!/usr/bin/env bash
# The program's keys on the keyboard layouts people have: where a layout
# types '[' and ']' with AltGr (German AltGr+8 and AltGr+9, French AltGr+5
# and AltGr+')', ...), the character it types is the key the program gets,
# so ']' slows the field and 's' shows the setting.
source "$(dirname "$0")/window_helpers.bash"
command -v setxkbmap >/dev/null || skip "setxkbmap is not installed"
command -v xmodmap >/dev/null || skip "xmodmap is not installed"
start_x
# The X server resets its keyboard when its last client leaves: one stays.
mkfifo "$work/hold"
tool hold <"$work/hold" &
pids+=($!)
exec 4>"$work/hold"

# press KEYSYM: types the keysym as the layout has it: the key it is on,
# with AltGr when it is on the key's third level. AltGr is the right Alt key
# (key code 108), which these layouts make their third-level shift.
press() {
    local line
    line=$(xmodmap -pke | awk -v k="$1" '{ for (i = 4; i <= NF; ++i) if ($i == k) { print; exit } }')
    [[ -n $line ]] || fail "the layout has no key for $1"
    read -r -a fields <<<"$line"
    # keycode N = level1 level2 (group 2: level1 level2) level3 level4 ...
    if [[ ${fields[3]} == "$1" ]]; then
        tool keycodes "${fields[1]}"
    elif [[ ${fields[7]:-} == "$1" ]]; then
        tool keycodes 108+ "${fields[1]}" 108-
    else
        fail "$1 is neither on a first nor a third level: $line"
    fi
    sleep 0.05
}

# shot_fail WHY: fails, with the window's picture kept beside the test's log.
shot_fail() {
    tool save "$wid" "${TMPDIR:-/tmp}/window_layouts.ppm" 2>/dev/null &&
        echo "the window's picture: ${TMPDIR:-/tmp}/window_layouts.ppm" >&2
    fail "$1"
}

for layout in us de fr es it gb ch; do
    setxkbmap "$layout" || fail "setxkbmap $layout failed"
    if [[ $layout != us && $layout != gb ]]; then
        [[ $(xmodmap -pke) == *"keycode 108 = ISO_Level3_Shift"* ]] ||
            fail "the right Alt key is not AltGr on the $layout layout"
    fi
    start_starfield -X
    retry 15 tool stars "$wid" || fail "no star field ($layout)"
    for _ in 1 2 3 4 5; do press bracketright; done
    press s
    retry 5 tool speed-line "$wid" 5 || shot_fail "five ']' did not give speed 5 on the $layout layout"
    # The line stays its 50 frames from the first 's', whatever comes between.
    retry 10 tool no-speed-line "$wid" || fail "the speed line did not go ($layout)"
    press bracketleft
    press bracketleft
    press s
    retry 5 tool speed-line "$wid" 3 || shot_fail "two '[' did not give speed 3 on the $layout layout"
    close_window
    [[ $status == 0 ]] || fail "the run ended with status $status ($layout)"
    echo "$layout: ']' '[' 's' are the program's keys"
done
echo "pass"
