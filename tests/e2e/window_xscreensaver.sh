#!/usr/bin/env bash
# The man page's XScreenSaver recipe, run: XScreenSaver starts
# "starfield --root" as its hack on a window of its own (XSCREENSAVER_WINDOW),
# the stars fill that window, and when the saver is put away it ends the
# hack with SIGTERM, which ends the run at once and quietly.
source "$(dirname "$0")/window_helpers.bash"
command -v xscreensaver >/dev/null || skip "xscreensaver is not installed"
command -v xscreensaver-command >/dev/null || skip "xscreensaver-command is not installed"
start_x

# XScreenSaver runs no hack as root: run it as nobody there.
as_user=()
if [[ $(id -u) == 0 ]]; then
    command -v setpriv >/dev/null || skip "setpriv is not installed"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
home=$work/home
chmod o+x "$work"  # for the user the saver runs as
# The program and its window module, where that user can reach them
# wherever the build tree is.
mkdir -m 755 "$work/bin"
cp "$starfield" "$(dirname "$starfield")/starfield-window.so" "$work/bin/"
starfield=$work/bin/starfield
mkdir -m 755 "$home"
printf '%s\n' 'mode: one' 'selected: 0' 'timeout: 0:30:00' 'lock: False' 'fade: False' \
    'unfade: False' 'splash: False' "programs: $starfield --root \\n" >"$home/.xscreensaver"
[[ $(id -u) == 0 ]] && chown -R nobody:nogroup "$home"
saver() { "${as_user[@]}" env HOME="$home" DISPLAY="$DISPLAY" "$@"; }

# XScreenSaver now and then exits with status 1 just after it starts, its
# log ending at "running in process", before any hack runs: it is started
# again then, up to three times in all.
starts=0
until_started=$((SECONDS + 60))
until saver xscreensaver-command -time >/dev/null 2>&1; do
    if ((starts == 0)) || ! kill -0 "$daemon" 2>/dev/null; then
        ((starts < 3)) || fail "xscreensaver ended at each of 3 starts: $(tail -5 "$home/log" 2>/dev/null)"
        ((starts > 0)) && echo "xscreensaver ended as it started ($(tail -1 "$home/log")): again"
        saver xscreensaver --no-splash --verbose --log "$home/log" >/dev/null 2>&1 &
        pids+=($!)
        daemon=$!
        ((++starts))
    fi
    ((SECONDS < until_started)) ||
        fail "xscreensaver did not answer: $(tail -5 "$home/log" 2>/dev/null)"
    sleep 0.2
done
saver xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"

# The hack: the starfield that the daemon's children started.
hack_pid() {
    local p q
    for p in $(pgrep -f -- "^$starfield --root"); do
        q=$p
        while q=$(ps -o ppid= -p "$q" | tr -d ' ') && [[ -n $q && $q != 1 ]]; do
            [[ $q == "$daemon" ]] && { echo "$p"; return 0; }
        done
    done
    return 1
}
retry 30 hack_pid >/dev/null || fail "xscreensaver did not start the hack: $(tail -5 "$home/log")"
hack=$(hack_pid)
window=$(tr '\0' '\n' <"/proc/$hack/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
[[ -n $window ]] || fail "the hack has no XSCREENSAVER_WINDOW"
retry 20 tool stars "$window" || fail "no star field in XScreenSaver's window $window"

saver xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate failed"
# The saver ends its hack with SIGTERM once it has put itself away, which
# on a loaded machine took seconds.
for _ in $(seq 150); do
    kill -0 "$hack" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$hack" 2>/dev/null; then
    echo "the hack: $(grep -E '^(State|SigPnd|ShdPnd)' "/proc/$hack/status" | tr '\n' ' ')"
    grep -av device "$home/log" | tail -15
    fail "the hack did not end when the saver was put away"
fi
grep -a 'starfield:' "$home/log" && fail "the hack complained"
grep -a "$hack" "$home/log" | grep -aiE "crash|status [1-9]|core" && fail "xscreensaver saw the hack fail"
echo "pass"
