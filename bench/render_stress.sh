#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Stress for whole renders on a loaded machine: every kind of consumer renders
# a short project many times, JOBS at a time, each kind in turn without and
# with the tests' delays preloaded (the main thread sleeping after each thread
# it makes, and a consumer's read-ahead thread getting its first frame before
# the consumer reads its speed). A run ends well when it exits 0 within the
# bound and leaves every frame. The script lists every run that did not, then
# prints per consumer and mode the runs that ended well, the median and the
# longest wall time; for the avformat consumer it also runs MLT's own tool
# (melt), which never ends on the null consumer, and prints the ratios.
# Usage: bench/render_stress.sh [BUILD_DIR] [RUNS] [JOBS] [BOUND_SECONDS]
# RUNS is per consumer and mode; the null consumer gets twice as many, melt a
# fifth, and under the delays no more than JOBS.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-500}
jobs=${3:-8}
bound=${4:-60}
renderer="$build/renderer/reelwright_renderer"
shims=""
for name in start_delay_shim read_ahead_shim; do
  shim="$build/tests/renderer/lib$name.so"
  [ -f "$shim" ] || shim="$build/tests/renderer/$name.so"
  [ -f "$shim" ] || { echo "build $build with its tests first" >&2; exit 2; }
  shims="$shims $shim"
done
[ -x "$renderer" ] || { echo "build $build first" >&2; exit 2; }
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac clip.mp4

# The command line after the program for a consumer kind, output file OUT.
project() {
  case $1 in
    null) echo "colour:red out=9 -consumer null" ;;
    avformat) echo "clip.mp4 -consumer avformat:$2 vcodec=ffv1 acodec=pcm_s16le" ;;
    avformat_rt0) echo "clip.mp4 -consumer avformat:$2 vcodec=ffv1 acodec=pcm_s16le real_time=0" ;;
    multi) echo "colour:red out=9 -consumer multi 0=avformat:$2 0.vcodec=ffv1 0.an=1 1=null" ;;
    xml) echo "colour:red out=9 -consumer xml:$2" ;;
    sdl) echo "colour:red out=9 -consumer sdl" ;;
  esac
}

# Frames a run must leave in its output, or "" when it leaves no video.
frames_wanted() {
  case $1 in
    avformat | avformat_rt0) echo 25 ;;
    multi) echo 10 ;;
    *) echo "" ;;
  esac
}

# One render: prints "program kind mode run status seconds frames".
render_once() {
  local program=$1 kind=$2 mode=$3 run=$4 out start end status=0 frames=- preload=""
  out="$work/$(basename "$program")-$kind-$mode-$run.out"
  [ "$kind" = xml ] && out="$out.mlt" || out="$out.mkv"
  [ "$mode" = delayed ] && preload=$shims
  start=$(date +%s.%N)
  # shellcheck disable=SC2046
  env LD_PRELOAD="${preload# }" BOINGLE_START_DELAY_MS=200 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -s KILL "$bound" "$program" $(project "$kind" "$out") >/dev/null 2>&1 || status=$?
  end=$(date +%s.%N)
  if [ -n "$(frames_wanted "$kind")" ]; then
    frames=0
    [ -s "$out" ] && frames=$(ffprobe -v error -count_frames -select_streams v:0 \
      -show_entries stream=nb_read_frames -of csv=p=0 "$out" 2>/dev/null || echo 0)
  elif [ "$kind" = xml ]; then
    grep -q '<mlt' "$out" 2>/dev/null && frames=- || frames=0
  fi
  rm -f "$out"
  echo "$(basename "$program") $kind $mode $run $status $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $frames"
}
export -f render_once project frames_wanted
export work shims bound

# Every run, mixed, so that the kinds load the machine together.
for mode in plain delayed; do
  for kind in null avformat avformat_rt0 multi xml sdl; do
    count=$runs
    [ "$kind" = null ] && count=$((runs * 2))
    seq "$count" | sed "s|^|$renderer $kind $mode |"
  done
  # Under the delays melt loses the start race every time and waits out the
  # bound; one round of jobs shows that.
  melt_runs=$(((runs + 4) / 5))
  [ "$mode" = delayed ] && [ "$melt_runs" -gt "$jobs" ] && melt_runs=$jobs
  seq "$melt_runs" | sed "s|^|$(command -v melt) avformat $mode |"
done | shuf >jobs
xargs -P "$jobs" -L 1 bash -c 'render_once "$@"' _ <jobs >results 2>/dev/null

# Lists the runs that did not end well; "want" holds each kind's frame count.
for kind in null avformat avformat_rt0 multi xml sdl; do echo "$kind $(frames_wanted $kind)"; done >want
awk -v bound="$bound" 'NR == FNR { want[$1] = $2; next }
  $5 != 0 || (want[$2] != "" && $7 != want[$2]) || $7 == "0" {
    printf "%s %s %s run %s: status %s after %ss, %s frames%s\n", $1, $2, $3, $4, $5, $6, $7,
           ($5 == 137 ? " (over the bound of " bound "s)" : "") }' want results

# Prints "good total median longest" for a program, kind and mode.
summary() {
  awk -v p="$1" -v k="$2" -v m="$3" 'NR == FNR { want[$1] = $2; next }
    $1 == p && $2 == k && $3 == m { total++; if ($6 > longest) longest = $6
      if ($5 == 0 && $7 != "0" && (want[k] == "" || $7 == want[k])) print $6 > "good" }
    END { printf "%d %d\n", total, longest * 100 }' want results >counts
  local total longest good median=0
  read -r total longest <counts
  touch good
  good=$(sort -n good | tee good.sorted | wc -l)
  [ "$good" -gt 0 ] && median=$(sed -n "$(((good + 1) / 2))p" good.sorted)
  rm -f good good.sorted
  echo "$good $total $median $(awk -v l="$longest" 'BEGIN { printf "%.2f", l / 100 }')"
}

printf '%-20s %-8s %-14s %-8s %-8s\n' consumer mode "ended well" median longest
for mode in plain delayed; do
  for kind in null avformat avformat_rt0 multi xml sdl; do
    read -r good total median longest < <(summary reelwright_renderer "$kind" "$mode")
    printf '%-20s %-8s %-14s %-8s %-8s\n' "$kind" "$mode" "$good of $total" "${median}s" "${longest}s"
  done
  read -r ours_good ours_total ours_median _ < <(summary reelwright_renderer avformat "$mode")
  read -r melt_good melt_total melt_median melt_longest < <(summary melt avformat "$mode")
  printf '%-20s %-8s %-14s %-8s %-8s\n' "melt avformat" "$mode" "$melt_good of $melt_total" "${melt_median}s" \
    "${melt_longest}s"
  awk -v a="$ours_good" -v at="$ours_total" -v b="$melt_good" -v bt="$melt_total" -v m="$mode" \
    'BEGIN { if (b > 0 && at > 0) printf "%s: share of runs that ended well, renderer / melt: %.3f\n", m, (a / at) / (b / bt) }'
  awk -v a="$ours_median" -v b="$melt_median" -v m="$mode" \
    'BEGIN { if (b > 0) printf "%s: median wall time of avformat runs, renderer / melt: %.3f\n", m, a / b }'
done
