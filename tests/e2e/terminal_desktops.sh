#!/usr/bin/env bash
# The terminals that desktops ship, each started as a user starts it under a
# window manager, through the whole flow, measured on screenshots:
#  - the title is pixel for pixel what `cat` shows of the same lines in that
#    terminal (no query shows as text);
#  - nearly every star of a layer has one size in pixels as the stars move;
#  - the star field is 4:3 at the start, after a maximise and after a resize,
#    with no stripe of the terminal's background beside it;
#  - Esc ends the run through the fall and "the end.";
#  - with LANG=C every star is a small point, within a quarter of a cell;
#  - with TERM=dumb no escape sequence at all, and the keys still end it.
# STARFIELD_TERMINALS="xterm foot" walks only those (any of
# DESKTOP_TERMINALS, see lib/desktop_terminals.bash).
source "$(dirname "$0")/lib/x_terminal.bash"
source "$(dirname "$0")/lib/desktop_terminals.bash"
start_desktop 1280x960

printf 'n' | "$STARFIELD" >"$WORK/title.txt" || fail "no title written to a file"
grep -q 'the end' "$WORK/title.txt" && fail "the title's file holds more than the title"

# The steps of one terminal's walk, run by its shell; each step leaves a
# mark in the copy of the output that the test waits for, erased at once.
cat >"$WORK/walk.sh" <<EOF
cat '$WORK/title.txt'
printf '@@cat@@\\r\\033[K'
until [ -e '$WORK/cat-seen' ]; do sleep 0.1; done
printf '\\033[H\\033[2J'
'$STARFIELD'
printf '@@plain@@\\r\\033[K'; stty size >'$WORK/size'
LANG=C LC_ALL=C '$STARFIELD' -X
printf '@@dumb@@\\r\\033[K'
TERM=dumb '$STARFIELD'
printf '@@done@@\\r\\033[K'
sleep 30
EOF

# Waits for the mark $1 in the output after the one before, for $2 seconds.
wait_for_mark() { wait_for_output "@@$1@@"$'\r' "${2:-20}" || fail "$T: no $1 mark: $(tail -c 300 "$WORK/typescript" | cat -v)"; }

# Waits until the text $1 shows $2 times in the output, at most 10 s.
wait_for_count() {
    local i
    for ((i = 0; i < 200; i++)); do
        (($(grep -aoF -- "$1" "$WORK/typescript" | wc -l) >= $2)) && return 0
        sleep 0.05
    done
    return 1
}

# The output between two marks.
between_marks() {
    python3 - "$WORK/typescript" "$1" "$2" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
start = data.index(f"@@{sys.argv[2]}@@\r".encode())
end = data.index(f"@@{sys.argv[3]}@@\r".encode(), start)
sys.stdout.buffer.write(data[start + len(sys.argv[2]) + 8:end])
EOF
}

# Stars move along their lines, so a star keeps one size as it moves where
# the stars of a line have one size; nearly all the stars of a layer have
# one size where each sub-pixel of the cells is as tall as every other.
# qterminal draws the quadrants from its font, placed a fraction of a pixel
# lower or higher by the line, so that the edge row of a light grey star is
# lit on some lines and not on others: its stars keep their sizes as they
# move, but not every line's are the same. The cells of Alacritty (9 x 21
# pixels, and no sextants to draw thirds with) divide evenly into no
# sub-pixels that it draws: its figures are shown, not checked.
UNEVEN_LINES=(qterminal)
UNEVEN_CELLS=(alacritty)

# Checks one screenshot's stars: in each layer at least 90 % of the stars
# keep one size along their lines and, but in the terminals above, 90 %
# have its commonest size; and the field is 4:3.
check_stars() {
    local name=$1 layer
    shot "$name"
    eval "$(star_figures "$name")"
    echo "$T $name: ${WIDTH}x$HEIGHT, $stars stars over ${span_width}x$span_height" \
        "(aspect $aspect_milli), near $near_stars x $near_size ($near_share %, lines $near_line_share %)," \
        "middle $middle_stars x $middle_size ($middle_share %, lines $middle_line_share %)," \
        "far $far_stars x $far_size ($far_share %, lines $far_line_share %)"
    ((stars > 200)) || fail "$T $name: only $stars stars on the screenshot"
    for layer in near middle far; do
        local count="${layer}_stars" share="${layer}_share" line_share="${layer}_line_share"
        [[ " ${UNEVEN_CELLS[*]} " == *" $T "* ]] && continue
        ((${!count} < 20 || ${!line_share} >= 90)) ||
            fail "$T $name: the $layer stars change size as they move"
        [[ " ${UNEVEN_LINES[*]} " == *" $T "* ]] && continue
        ((${!count} < 20 || ${!share} >= 90)) || fail "$T $name: the $layer stars are of several sizes"
    done
    ((aspect_milli >= 1280 && aspect_milli <= 1390)) ||
        fail "$T $name: the field is not 4:3 ($aspect_milli): the stars over" \
            "x $span_left-$((span_left + span_width - 1)), y $span_top-$((span_top + span_height - 1))" \
            "in the dark area x $picture_left-$((picture_left + picture_width - 1))," \
            "y $picture_top-$((picture_top + picture_height - 1)) of the window"
    # No stripe of the terminal's own background between the picture and
    # its black margin (Konsole paints what a sixel image leaves of a cell).
    eval "$(python3 "$LIB/picture_border.py" "$WORK/$name.png")"
    ((border_columns == 0 && border_rows == 0)) ||
        fail "$T $name: $border_columns columns and $border_rows rows of the terminal's background"
}

# Whether the last comparison's differences fit in a cursor.
cursor_sized() { ((differ_width <= WIDTH / 40 && differ_height <= HEIGHT / 10)); }

# Takes a screenshot ($1) and keeps the left 7/10 of it, the title's 53
# columns of the 80, away from a scroll bar that the clearing moved, in
# $WORK/$2.
shot_title_part() {
    shot "$1"
    convert "$WORK/$1.png" -crop "$((WIDTH * 7 / 10))x$HEIGHT+0+0" +repage ppm:"$WORK/$2"
}

# Takes screenshots ($1) until two in a row show the same text (a blinking
# cursor aside), at most 10 s, keeping the title part of the last in
# $WORK/$2. The title's first 8 lines of the terminal's $3 rows are the top
# 8/$3 of the window; at 24 rows its top eighth may be menu and tab bars (a
# terminal of more rows here is an xterm, which has none), so text is looked
# for below.
settled_crop() {
    local i band top=0
    ((${3} == 24)) && top=$((HEIGHT / 8))
    rm -f "$WORK/$2.before"
    for ((i = 0; i < 20; i++)); do
        sleep 0.5
        shot_title_part "$1" "$2"
        band="$((WIDTH * 7 / 10))x$((HEIGHT * 8 / $3 - top))+0+$top"
        (($(convert "$WORK/$1.png" -crop "$band" +repage -format %k info:) > 1)) || continue
        if [[ -e $WORK/$2.before ]]; then
            eval "$(python3 "$LIB/shot_difference.py" "$WORK/$2.before" "$WORK/$2" 2>/dev/null ||
                echo differ_width=$WIDTH differ_height=$HEIGHT)"
            cursor_sized && return 0
        fi
        mv "$WORK/$2" "$WORK/$2.before"
    done
    return 1
}

walk_terminal() {
    T=$1
    # A small font is for a large window: its cells are coloured blanks.
    local size=(80 24)
    [[ $T == xterm-5x7 ]] && size=(200 120)
    rm -f "$WORK/cat-seen"
    open_terminal "$T" "${size[@]}" "bash $WORK/walk.sh"
    wait_for_mark cat
    settled_crop "$T-cat" cat.ppm "${size[1]}" || fail "$T: the lines cat wrote do not settle on the screen"
    touch "$WORK/cat-seen"
    # The program's title, written once the screen is clear.
    wait_for_output $'\e[2J' 10 || fail "$T: the screen was not cleared"
    wait_for_count 'Esc> Quits' 2 || fail "$T: no title"
    # Only the cursor, which cat leaves on the line after the title, may
    # differ. A terminal under load may paint late, so the title has a few
    # seconds to come out as cat's did.
    local i
    for ((i = 0; i < 12; i++)); do
        sleep 0.5
        shot_title_part "$T-title" title.ppm
        eval "$(python3 "$LIB/shot_difference.py" "$WORK/cat.ppm" "$WORK/title.ppm")"
        cursor_sized && break
    done
    echo "$T title: $differing pixels differ from cat's in ${differ_width}x$differ_height"
    cursor_sized ||
        fail "$T: the title is not what cat shows ($differing pixels in ${differ_width}x$differ_height at $differ_left,$differ_top)"

    press Return
    sleep 2.5
    check_stars "$T-stars-1"
    sleep 0.4
    check_stars "$T-stars-2"
    maximise_terminal
    sleep 2
    check_stars "$T-maximised"
    resize_terminal 900 640
    sleep 2
    check_stars "$T-resized"
    press Escape
    wait_for_mark plain 20

    wait_for_output $'\e[?1049h' 10
    sleep 2.5
    read -r rows columns <"$WORK/size"
    shot "$T-plain"
    eval "$(star_figures "$T-plain")"
    local quarter=$((WIDTH * HEIGHT / (columns * rows * 4))) layer
    echo "$T LANG=C: $stars stars, near $near_size, middle $middle_size, far $far_size" \
        "(a quarter cell: $quarter pixels)"
    ((stars > 200)) || fail "$T LANG=C: only $stars stars"
    for layer in near middle far; do
        local size="${layer}_size"
        local w=${!size%x*} h=${!size#*x}
        ((w * h <= quarter)) || fail "$T LANG=C: $layer stars of ${!size} pixels, more than a quarter cell"
    done
    press Escape
    wait_for_mark dumb 20

    wait_for_count 'Esc> Quits' 3 || fail "$T TERM=dumb: no title"
    press Return
    sleep 1
    press Escape
    wait_for_mark done 20
    between_marks dumb done >"$WORK/dumb.out"
    grep -q 'the end\.' "$WORK/dumb.out" || fail "$T TERM=dumb: no \"the end.\""
    ! grep -qaF $'\e' "$WORK/dumb.out" || fail "$T TERM=dumb: escape sequences: $(grep -aoF $'\e' "$WORK/dumb.out" | wc -l)"
    close_terminal
}

for T in ${STARFIELD_TERMINALS:-${DESKTOP_TERMINALS[*]}}; do
    if ! have_terminal "$T"; then
        echo "$T is not installed"
        continue
    fi
    walk_terminal "$T"
done
exit 0
