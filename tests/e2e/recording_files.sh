#!/usr/bin/env bash
# What the recordings do to the files a user has: a closed standard output
# is not taken by the GIF, an existing file stays until the new one is whole
# (and stays as it was when the run is refused or shows no picture), a FIFO
# neither hangs nor kills the run, a disk that fills leaves a valid GIF of
# the frames written, the frames folder holds exactly the run's frames, a
# frame's name that is a link is replaced, never written through, and the
# GIF's frames decode to the PNG frames of the same run.
set -u
bin=$1
dir=$(mktemp -d)
mnt=""
cleanup() {
  [[ -n $mnt ]] && umount "$mnt" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
skipped=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v identify >/dev/null || { echo "imagemagick missing"; exit 77; }
noon=--clock=12:00:00.00
valid_gif() { identify -regard-warnings "$1" >/dev/null 2>&1; }
gif_frames() { identify "$1" 2>/dev/null | wc -l; }
no_temporary_files() {
  local left
  left=$(find "$1" -name '.*.gif.*')
  [[ -z $left ]] || fail "$2: temporary file left: $left"
}

# A closed standard output: the GIF does not take its place.
printf 's\033' | "$bin" --display=none -X $noon --record="$dir/closed.gif" >&- 2>"$dir/err"
status=$?
[[ $(head -c 6 "$dir/closed.gif") == GIF89a ]] || fail "closed output: the GIF starts $(head -c 16 "$dir/closed.gif" | od -c | head -1)"
valid_gif "$dir/closed.gif" || fail "closed output: the GIF is not valid"
[[ $status == 1 ]] || fail "closed output: status $status, not 1 (its text was lost)"
grep -q 'standard output' "$dir/err" || fail "closed output: not reported: $(cat "$dir/err")"
# A closed standard input is at its end at once.
"$bin" --display=none <&- >"$dir/out" 2>"$dir/err"
status=$?
[[ $status == 0 ]] || fail "closed input: status $status"
grep -q 'Tolvek' "$dir/out" || fail "closed input: no title"

# An existing file stays as it was when the run is refused or shows no picture.
mkdir "$dir/keep"
printf 'earlier' >"$dir/keep/a.gif"
setsid "$bin" --display=terminal -X --record="$dir/keep/a.gif" --frames="$dir/keep/f" \
  </dev/null >/dev/null 2>"$dir/err"
status=$?
[[ $status == 2 ]] || fail "refused run: status $status, not 2"
printf n | "$bin" --display=none --record="$dir/keep/a.gif" --frames="$dir/keep/f" >/dev/null 2>&1
status=$?
[[ $status == 0 ]] || fail "run left at the title: status $status"
[[ $(cat "$dir/keep/a.gif") == earlier ]] || fail "refused run or title: the earlier GIF changed"
[[ $(ls -A "$dir/keep") == a.gif ]] || fail "refused run or title: made $(ls -A "$dir/keep")"
# A run with pictures replaces it whole.
printf 'x\033' | "$bin" --display=none -X $noon --record="$dir/keep/a.gif" >/dev/null
valid_gif "$dir/keep/a.gif" || fail "the replaced GIF is not valid"
no_temporary_files "$dir/keep" "replaced GIF"

# A FIFO with no reader: one line and status 2, at once.
mkfifo "$dir/fifo"
timeout 10 "$bin" --display=none -X --record="$dir/fifo" </dev/null >/dev/null 2>"$dir/err"
status=$?
[[ $status == 2 ]] || fail "FIFO without reader: status $status, not 2"
[[ $(wc -l <"$dir/err") == 1 ]] || fail "FIFO without reader: $(cat "$dir/err")"
# A reader that goes away stops that recording only: the run ends normally,
# with the status of a lost recording.
python3 -c '
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
open(sys.argv[2], "w").close()
got = 0
while got < 3000:
    try:
        chunk = os.read(fd, 3000 - got)
    except BlockingIOError:
        time.sleep(0.01)
        continue
    got += len(chunk)
os.close(fd)' "$dir/fifo" "$dir/reading" &
reader=$!
for _ in $(seq 100); do [[ -e $dir/reading ]] && break; sleep 0.05; done
keys=$(printf 'x%.0s' $(seq 2000))
printf '%s\033' "$keys" | timeout 60 "$bin" --display=none -X $noon --record="$dir/fifo" \
  >"$dir/out" 2>"$dir/err"
status=$?
wait "$reader"
[[ $status == 1 ]] || fail "FIFO reader gone: status $status, not 1"
grep -q 'the end\.' "$dir/out" || fail "FIFO reader gone: no 'the end.'"
grep -q 'recording stopped' "$dir/err" || fail "FIFO reader gone: not reported: $(cat "$dir/err")"

# A reader that stops reading holds the run up, as any output does, but a
# signal still ends it.
python3 -c '
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
open(sys.argv[2], "w").close()
time.sleep(30)' "$dir/fifo" "$dir/stalled" &
reader=$!
for _ in $(seq 100); do [[ -e $dir/stalled ]] && break; sleep 0.05; done
yes x | tr -d '\n' | "$bin" --display=none -X $noon --record="$dir/fifo" >/dev/null 2>"$dir/err" &
run=$!
sleep 1
kill -TERM "$run" 2>/dev/null
for _ in $(seq 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$run" 2>/dev/null; then
  fail "a stalled FIFO reader kept SIGTERM from ending the run"
  kill -KILL "$run"
fi
wait "$run"
status=$?
[[ $status == 143 ]] || fail "stalled FIFO reader and SIGTERM: status $status, not 143"
kill "$reader" 2>/dev/null
wait "$reader" 2>/dev/null

# A disk that fills: a valid GIF of the frames written, and status 1.
mnt="$dir/small"
mkdir "$mnt"
if mount -t tmpfs -o size=200k tmpfs "$mnt" 2>/dev/null; then
  keys=$(printf 'x%.0s' $(seq 3000))
  printf '%s\033' "$keys" | "$bin" --display=none -X $noon --record="$mnt/a.gif" \
    >"$dir/out" 2>"$dir/err"
  status=$?
  [[ $status == 1 ]] || fail "full disk: status $status, not 1"
  grep -q 'the end\.' "$dir/out" || fail "full disk: no 'the end.'"
  grep -q "recording stopped: cannot write '$mnt/a.gif': No space left on device" "$dir/err" ||
    fail "full disk: $(cat "$dir/err")"
  valid_gif "$mnt/a.gif" || fail "full disk: the GIF is not valid: $(identify -regard-warnings "$mnt/a.gif" 2>&1 | tail -1)"
  [[ $(tail -c 1 "$mnt/a.gif" | od -An -tx1 | tr -d ' ') == 3b ]] || fail "full disk: no trailer"
  frames=$(gif_frames "$mnt/a.gif")
  ((frames >= 10)) || fail "full disk: $frames frames kept"
  grep -q "keeps the $frames frames" "$dir/err" || fail "full disk: frames kept not said: $(cat "$dir/err")"
  no_temporary_files "$mnt" "full disk"
  # Frames on a full disk: the folder holds the frames written whole.
  rm -f "$mnt/a.gif"
  printf '%s\033' "$keys" | "$bin" --display=none -X $noon --frames="$mnt/f" >/dev/null 2>"$dir/err"
  status=$?
  [[ $status == 1 ]] || fail "full disk, frames: status $status, not 1"
  count=$(ls "$mnt/f" | wc -l)
  [[ $(ls "$mnt/f" | tail -1) == $(printf '%06d.png' "$count") ]] || fail "full disk, frames: not 1 to $count"
  for png in "$mnt"/f/*.png; do
    identify -regard-warnings "$png" >/dev/null 2>&1 || fail "full disk: $png is not whole"
  done
  umount "$mnt"
  mnt=""
else
  echo "no tmpfs mount here: the full-disk case is not run"
  skipped=1
fi

# The frames folder after a shorter run: that run's frames and every other file.
printf '%020d\033' 0 | "$bin" --display=none -X $noon --frames="$dir/frames" >/dev/null
printf 'notes' >"$dir/frames/notes.txt"
printf '%03d\033' 0 | "$bin" --display=none -X $noon --frames="$dir/frames" >/dev/null
printf '%03d\033' 0 | "$bin" --display=none -X $noon --frames="$dir/fresh" >/dev/null
diff <(ls "$dir/frames") <( (ls "$dir/fresh"; echo notes.txt) | sort) >/dev/null ||
  fail "frames after a shorter run: $(ls "$dir/frames" | wc -l) files, $(ls "$dir/fresh" | wc -l) frames"

# A frame's name that is a link elsewhere: the link is replaced by the
# frame, and what it pointed at stays as it was.
mkdir "$dir/fr"
printf 'precious' >"$dir/precious.txt"
ln -s ../precious.txt "$dir/fr/000002.png"
ln -s ../missing.txt "$dir/fr/000003.png"
printf '%03d\033' 0 | "$bin" --display=none -X $noon --frames="$dir/fr" >/dev/null 2>"$dir/err"
status=$?
[[ $status == 0 ]] || fail "frame name a link: status $status: $(cat "$dir/err")"
[[ $(cat "$dir/precious.txt") == precious ]] || fail "frame name a link: precious.txt was written"
[[ ! -e $dir/missing.txt ]] || fail "frame name a link: a dangling link's target was made"
for png in "$dir/fr/000002.png" "$dir/fr/000003.png"; do
  [[ -f $png && ! -L $png ]] || fail "frame name a link: $png is not a frame of its own"
  identify -regard-warnings "$png" >/dev/null 2>&1 || fail "frame name a link: $png is not a PNG"
done
cmp -s "$dir/fr/000002.png" "$dir/fresh/000002.png" || fail "frame name a link: frame 2 differs"

# Another decoder than the unit tests' (ImageMagick's, composing each frame
# over those before as a browser does) shows the GIF's frames as pictures
# of the PNG frames of the same run, in order, ending on the last.
mkdir "$dir/both"
{ printf 's'; printf '%059d' 0; printf '\033'; } |
  "$bin" --display=none -X $noon --frames="$dir/both/f" --record="$dir/both/a.gif" >/dev/null
convert "$dir/both/a.gif" -coalesce rgb:"$dir/both/gif.rgb"
convert "$dir/both/f/*.png" rgb:"$dir/both/png.rgb"
python3 - "$dir/both" <<'CHECK' || fail "GIF frames against PNG frames: $(cat "$dir/both/why" 2>/dev/null)"
import sys
where = sys.argv[1]
size = 320 * 200 * 3
def frames(name):
    data = open(f"{where}/{name}", "rb").read()
    return [data[i:i + size] for i in range(0, len(data), size)]
gif, png = frames("gif.rgb"), frames("png.rgb")
at = 0
for n, frame in enumerate(gif):
    while at < len(png) and png[at] != frame:
        at += 1
    if at == len(png):
        open(f"{where}/why", "w").write(f"GIF frame {n + 1} of {len(gif)} is no PNG frame after the one before")
        sys.exit(1)
if gif[-1] != png[-1]:
    open(f"{where}/why", "w").write("the GIF does not end on the last PNG frame")
    sys.exit(1)
CHECK

((failures)) && { echo "$failures failure(s)"; exit 1; }
((skipped)) && { echo "skip: everything else passed"; exit 77; }
echo "recordings keep the user's files"
