#!/usr/bin/env bash
# Whole headless runs side by side: plain, with --frames into a RAM disk,
# and with --record. Prints frames a second for each and the ratios.
# With BASELINE=another/starfield, its --frames run goes beside this one's,
# with the time and the bytes written as ratios (a change against main, say).
# usage: [BASELINE=STARFIELD] bench/headless_recording.sh [STARFIELD] [FRAMES]
set -euo pipefail
bin=${1:-build/release/starfield}
frames=${2:-100000}
ram=${TMPDIR_RAM:-/dev/shm}
work=$(mktemp -d "$ram/starfield-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
keys=$work/keys
{ printf "%0${frames}d" 0; printf '\033'; } >"$keys"

# seconds RUN-ARGS...: wall time of one run
seconds() {
  local start end
  start=$(date +%s.%N)
  "${run_bin:-$bin}" --display=none -X --clock=12:00:00.00 "$@" <"$keys" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

plain=$(seconds)
mkdir "$work/frames"
with_frames=$(seconds --frames="$work/frames")
written=$(find "$work/frames" -name '*.png' | wc -l)
bytes=$(du -sb "$work/frames" | cut -f1)
rm -rf "$work/frames"
with_gif=$(seconds --record="$work/run.gif")

printf '%-28s %10s %12s %10s\n' run seconds frames/s "vs plain"
for row in "plain:$plain" "--frames (RAM disk):$with_frames" "--record:$with_gif"; do
  name=${row%%:*} t=${row#*:}
  printf '%-28s %10.3f %12.0f %10.2f\n' "$name" "$t" "$(echo "$frames / $t" | bc -l)" \
    "$(echo "$t / $plain" | bc -l)"
done
echo "frames written: $written (animation $frames + one per pass of the fall); target: --frames at least 2000 frames/s"
if [[ -n ${BASELINE:-} ]]; then
  mkdir "$work/frames"
  base_frames=$(run_bin=$BASELINE seconds --frames="$work/frames")
  base_bytes=$(du -sb "$work/frames" | cut -f1)
  rm -rf "$work/frames"
  printf '%-28s %10s %12s %10s\n' "--frames" seconds bytes "vs baseline"
  printf '%-28s %10.3f %12d %10s\n' baseline "$base_frames" "$base_bytes" ""
  printf '%-28s %10.3f %12d %10s\n' "this program" "$with_frames" "$bytes" ""
  printf 'time ratio %.2f, size ratio %.2f\n' "$(echo "$with_frames / $base_frames" | bc -l)" \
    "$(echo "$bytes / $base_bytes" | bc -l)"
fi
