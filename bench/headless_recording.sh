#!/usr/bin/env bash
# Whole headless runs of FRAMES animation frames and the fall, in a RAM disk:
# - the bytes of --frames and --record beside optipng -o2 and gifsicle -O3
#   of the very same files (targets: at most 1.05 x each);
# - the processor time of plain runs, --frames and --record in interleaved
#   rounds (bench/run_tools.py), with frames a second (target: --frames at
#   least 2,000 a second).
# With BASELINE=OTHER/starfield (the build before a change), that program's
# files and runs go beside this one's in the same rounds, with the ratios
# (targets: --frames at most 1.1 x and --record at most 1.2 x its time), and
# gifsicle -O3 of its GIF, the file that the GIF target was set against.
# usage: [BASELINE=STARFIELD] bench/headless_recording.sh [STARFIELD] [FRAMES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/starfield}")
frames=${2:-2000}
base=${BASELINE:+$(realpath "$BASELINE")}
for tool in optipng gifsicle; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
ram=${TMPDIR_RAM:-/dev/shm}
work=$(mktemp -d "$ram/starfield-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
keys=$work/keys
{ printf "%0${frames}d" 0; printf '\033'; } >"$keys"
jobs=$(($(nproc) < 4 ? $(nproc) : 4))

# run BIN ARGS...: one headless run at noon
run() {
  local bin=$1
  shift
  "$bin" --display=none -X --clock=12:00:00.00 "$@" <"$keys" >/dev/null
}
bytes() { du -sb "$1" | cut -f1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The files: each program once with both recorders, then the optimisers
# over copies of this program's output (and the baseline's GIF).
programs=(this:"$bin")
[[ -n $base ]] && programs+=(baseline:"$base")
for entry in "${programs[@]}"; do
  who=${entry%%:*} path=${entry#*:}
  mkdir -p "$work/$who"
  run "$path" --frames="$work/$who/frames" --record="$work/$who/run.gif"
done
cp -r "$work/this/frames" "$work/optipng"
find "$work/optipng" -name '*.png' -print0 | xargs -0 -n 50 -P "$jobs" optipng -quiet -o2
gifsicle -O3 "$work/this/run.gif" -o "$work/this/gifsicle.gif"
written=$(find "$work/this/frames" -name '*.png' | wc -l)

echo "files of one run: $frames animation frames and the fall ($written pictures)"
printf '  %-44s %12s %12s %8s\n' "" "bytes" "optimised" "ratio"
png=$(bytes "$work/this/frames") png_opt=$(bytes "$work/optipng")
gif=$(bytes "$work/this/run.gif") gif_opt=$(bytes "$work/this/gifsicle.gif")
printf '  %-44s %12d %12d %8s\n' "--frames, beside optipng -o2" "$png" "$png_opt" "$(ratio "$png" "$png_opt")"
printf '  %-44s %12d %12d %8s\n' "--record, beside gifsicle -O3" "$gif" "$gif_opt" "$(ratio "$gif" "$gif_opt")"
if [[ -n $base ]]; then
  gifsicle -O3 "$work/baseline/run.gif" -o "$work/baseline/gifsicle.gif"
  base_png=$(bytes "$work/baseline/frames") base_gif=$(bytes "$work/baseline/run.gif")
  base_opt=$(bytes "$work/baseline/gifsicle.gif")
  printf '  %-44s %12d %12d %8s\n' "--record, beside the baseline's gifsicle -O3" "$gif" "$base_opt" "$(ratio "$gif" "$base_opt")"
  printf '  %-44s %12d %12s %8s\n' "baseline --frames (this / it)" "$base_png" "" "$(ratio "$png" "$base_png")"
  printf '  %-44s %12d %12s %8s\n' "baseline --record (this / it)" "$base_gif" "" "$(ratio "$gif" "$base_gif")"
fi
echo "  targets: each at most 1.05 x its optimiser's"

# The times, in rounds that interleave every run. The recorders write over
# the files of the run before, as a second run into the same places does.
# Standard error is not a terminal, so no progress line is drawn.
commands=(plain="\"$bin\" --display=none -X --clock=12:00:00.00 <\"$keys\" >/dev/null 2>&1"
  frames="\"$bin\" --display=none -X --clock=12:00:00.00 --frames=\"$work/this/frames\" <\"$keys\" >/dev/null 2>&1"
  record="\"$bin\" --display=none -X --clock=12:00:00.00 --record=\"$work/this/run.gif\" <\"$keys\" >/dev/null 2>&1")
wanted=(--ratio frames/plain --ratio record/plain)
if [[ -n $base ]]; then
  commands+=(base_frames="\"$base\" --display=none -X --clock=12:00:00.00 --frames=\"$work/baseline/frames\" <\"$keys\" >/dev/null 2>&1"
    base_record="\"$base\" --display=none -X --clock=12:00:00.00 --record=\"$work/baseline/run.gif\" <\"$keys\" >/dev/null 2>&1")
  wanted=(--ratio frames/base_frames --ratio record/base_record)
fi
echo
python3 "$here/run_tools.py" rounds "${commands[@]}" "${wanted[@]}" | tee "$work/rounds"
frames_median=$(awk '$1 == "frames" {print $4}' "$work/rounds")
awk -v n="$written" -v t="$frames_median" \
  'BEGIN { printf "  --frames: %.0f pictures a second of processor time (target at least 2000)\n", n / t }'
[[ -n $base ]] && echo "  targets: frames / base_frames at most 1.1, record / base_record at most 1.2"
exit 0
