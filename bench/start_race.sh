#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Stress for a consumer's start on a loaded machine: renders a short clip many
# times, 16 at a time, with reelwright_renderer and with MLT's own tool
# (melt), each with the tests' start delay preloaded, so that the main thread
# sleeps after every thread it makes and the consumer's own thread gets ahead
# of its start. Lists every run that failed or needed more than the bound,
# then prints per program the runs that ended well within it, and the ratios
# renderer / melt of those and of the median wall time.
# Usage: bench/start_race.sh [BUILD_DIR] [RUNS] [BOUND_SECONDS] [DELAY_MS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-320}
bound=${3:-60}
delay=${4:-200}
renderer="$build/renderer/reelwright_renderer"
shim="$build/tests/renderer/start_delay_shim.so"
[ -f "$shim" ] || shim="$build/tests/renderer/libstart_delay_shim.so"
[ -x "$renderer" ] && [ -f "$shim" ] || { echo "build $build with its tests first" >&2; exit 2; }
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac clip.mp4

# One render: prints "program run status seconds frames".
render_once() {
  local program=$1 run=$2 out start end status=0 frames=0
  out="$work/$(basename "$1")-$2.mkv"
  start=$(date +%s.%N)
  env LD_PRELOAD="$shim" BOINGLE_START_DELAY_MS="$delay" MLT_CONSUMER=null \
    timeout -s KILL "$bound" "$program" clip.mp4 -consumer "avformat:$out" vcodec=ffv1 acodec=pcm_s16le \
    >/dev/null 2>&1 || status=$?
  end=$(date +%s.%N)
  [ -s "$out" ] && frames=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 "$out" 2>/dev/null || echo 0)
  rm -f "$out"
  echo "$(basename "$program") $run $status $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $frames"
}
export -f render_once
export work shim delay bound

for program in "$renderer" "$(command -v melt)"; do
  seq "$runs" | xargs -P 16 -I{} bash -c "render_once '$program' {}" >>results 2>/dev/null
done

# A run ends well when it exits 0 within the bound with all 25 frames.
awk -v bound="$bound" '$3 != 0 || $5 != 25 {
  printf "%s run %s: status %s after %ss, %s frames%s\n", $1, $2, $3, $4, $5,
         ($3 == 137 ? " (over the bound of " bound "s)" : "") }' results

# Prints "good total median" for one program.
summary() {
  local good total median
  total=$(awk -v p="$1" '$1 == p' results | wc -l)
  good=$(awk -v p="$1" '$1 == p && $3 == 0 && $5 == 25 { print $4 }' results | sort -n >"$work/good.$1"; wc -l <"$work/good.$1")
  median=0
  [ "$good" -gt 0 ] && median=$(sed -n "$(((good + 1) / 2))p" "$work/good.$1")
  echo "$good $total $median"
}
read -r ours_good ours_total ours_median < <(summary reelwright_renderer)
read -r melt_good melt_total melt_median < <(summary melt)
echo "reelwright_renderer: $ours_good of $ours_total ended well, median ${ours_median}s"
echo "melt:                $melt_good of $melt_total ended well, median ${melt_median}s"
awk -v a="$ours_good" -v b="$melt_good" 'BEGIN { if (b > 0) printf "ratio of runs that ended well, renderer / melt: %.3f\n", a / b }'
awk -v a="$ours_median" -v b="$melt_median" 'BEGIN { if (b > 0) printf "ratio of median wall time, renderer / melt: %.3f\n", a / b }'
