#!/usr/bin/env bash
# --screensaver on two monitors of one X screen (Xorg's dummy driver, two
# outputs side by side): the star field fills the monitor the pointer is on,
# and the other monitor is black, so that no window there stays in view.
source "$(dirname "$0")/window_helpers.bash"
xorg=$(command -v Xorg || true)
[[ -x /usr/lib/xorg/Xorg ]] && xorg=/usr/lib/xorg/Xorg
[[ -n $xorg ]] || skip "Xorg is not installed"
[[ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ]] || skip "Xorg's dummy driver is not installed"
command -v xrandr >/dev/null || skip "xrandr is not installed"

mkdir "$work/xorg.d"
cat >"$work/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 64000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2304 960
    EndSubSection
EndSection
CONF
"$xorg" -config "$work/xorg.conf" -configdir "$work/xorg.d" -logfile "$work/xorg.log" \
    -displayfd 3 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xorg.err" &
pids+=($!)
retry 20 test -s "$work/display" || fail "Xorg did not start: $(tail -5 "$work/xorg.err")"
export DISPLAY=":$(head -1 "$work/display")"
export SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY

# The second monitor, right of the first.
xrandr --output DUMMY0 --mode 1280x960
xrandr --addmode DUMMY1 1024x768
xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0
[[ $(xrandr --listmonitors | head -1) == "Monitors: 2" ]] ||
    fail "two monitors were not made: $(xrandr --listmonitors | tr '\n' ' ')"

# Another program's window, white, on the second monitor.
make_window 600 400
xdotool windowmove "$given" 1400 100
retry 5 tool screen-colour 1400 100 600 400 ffffff || fail "the white window is not on the second monitor"

# saver_on MONITOR X Y: the screensaver with the pointer at X, Y.
saver_on() {
    xdotool mousemove "$2" "$3"
    "$py" "$here/run_in_pty.py" "$starfield" --display=window --screensaver --refresh=280 \
        2>"$work/starfield.err" &
    sf=$!
    pids+=("$sf")
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
        fail "no window titled starfield appeared ($1)"
    retry 15 tool stars "$wid" || fail "no star field ($1)"
}

saver_on "pointer on the first monitor" 600 500
[[ $(tool size "$wid") == "1280 960" ]] || fail "the stars do not fill the first monitor: $(tool size "$wid")"
retry 10 tool screen-colour 1280 0 1024 768 000000 ||
    fail "the second monitor is not black: another window stays in view"
sleep 1
key a
await_exit 15
[[ $status == 0 ]] || fail "a key ended the run with status $status"

saver_on "pointer on the second monitor" 1700 300
[[ $(tool size "$wid") == "1024 768" ]] || fail "the stars do not fill the second monitor: $(tool size "$wid")"
retry 10 tool screen-colour 0 0 1280 960 000000 || fail "the first monitor is not black"
sleep 1
key a
await_exit 15
[[ $status == 0 ]] || fail "a key ended the run with status $status (second monitor)"
retry 5 tool screen-colour 1400 100 600 400 ffffff || fail "the white window is not back in view"
echo "pass"
