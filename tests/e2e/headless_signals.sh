#!/usr/bin/env bash
# A headless recording ended by a signal is still complete, and the signal
# is raised again so that the parent sees it; a crash signal sent from
# outside leaves no temporary file; a run that cannot handle signals does
# not start.
set -u
bin=$1
# No core files: several of the signals sent here would dump core.
ulimit -c 0
dir=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v identify >/dev/null || { echo "imagemagick missing"; exit 77; }

# start_recording: a headless run recording to $dir/run.gif, 60 frames in
# and waiting for more keys, with the GIF growing under its temporary name.
start_recording() {
  rm -f "$dir/keys" "$dir"/.run.gif.*
  mkfifo "$dir/keys"
  "$bin" --display=none -X --clock=12:00:00.00 --record="$dir/run.gif" <"$dir/keys" >/dev/null 2>"$dir/err" &
  pid=$!
  exec 3>"$dir/keys"
  printf '%060d' 0 >&3
  for _ in $(seq 100); do
    [[ -n $(find "$dir" -name '.run.gif.*' -size +1k) ]] && break
    sleep 0.05
  done
  sleep 0.3
}

# Every signal whose default ends the process, SIGTRAP and the real-time
# ones among them, finishes the GIF.
for signal in TERM INT HUP TRAP SYS XCPU PWR USR1 RTMIN+3; do
  rm -f "$dir/run.gif"
  start_recording
  kill -"$signal" "$pid"
  { wait "$pid"; } 2>/dev/null
  status=$?
  exec 3>&-
  expected=$((128 + $(kill -l "$signal")))
  [[ $status == "$expected" ]] || fail "$signal: exit status $status, expected $expected"
  [[ $(tail -c 1 "$dir/run.gif" | od -An -tx1 | tr -d ' ') == 3b ]] || fail "$signal: the GIF has no trailer"
  frames=$(identify "$dir/run.gif" 2>/dev/null | wc -l)
  ((frames >= 20)) || fail "$signal: the GIF holds $frames frames"
  [[ -s $dir/err ]] && fail "$signal: wrote to stderr: $(cat "$dir/err")"
  [[ -n $(find "$dir" -name '.run.gif.*') ]] && fail "$signal: the temporary file was left"
done

# A crash signal sent from outside (for a core dump) ends the run at once:
# the GIF as far as written is dropped with its temporary file, and a GIF
# that was there before stays as it was.
for signal in SEGV ABRT BUS FPE ILL; do
  echo "an earlier recording" >"$dir/run.gif"
  start_recording
  kill -"$signal" "$pid"
  { wait "$pid"; } 2>/dev/null
  status=$?
  exec 3>&-
  expected=$((128 + $(kill -l "$signal")))
  [[ $status == "$expected" ]] || fail "$signal: exit status $status, expected $expected"
  [[ -n $(find "$dir" -name '.run.gif.*') ]] && fail "$signal: the temporary file was left"
  [[ $(cat "$dir/run.gif") == "an earlier recording" ]] || fail "$signal: the earlier GIF was changed"
done

# A run that cannot have its signal handlers (no descriptor is free for
# their wake-up pipe) says so and does not start: nothing is made.
rm -f "$dir"/*.gif "$dir"/.*.gif.*
bash -c 'ulimit -n 4; exec "$@"' - "$bin" --display=none -X --record="$dir/none.gif" \
  </dev/null >"$dir/out" 2>"$dir/err"
status=$?
[[ $status == 2 ]] || fail "no free descriptor: exit status $status, not 2 ($(cat "$dir/err"))"
grep -qx 'starfield: cannot handle signals: Too many open files' "$dir/err" ||
  fail "no free descriptor: $(cat "$dir/err")"
[[ -n $(find "$dir" -name '*.gif*') ]] && fail "no free descriptor: a recording file was made"

((failures)) && { echo "$failures failure(s)"; exit 1; }
echo "signals end headless recordings cleanly"
