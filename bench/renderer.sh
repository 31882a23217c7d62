#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the same projects with reelwright_renderer and with MLT's own tool
# (melt), in turns, and prints the ratios renderer / melt of wall time, of
# processor time (user + sys) and of peak memory. Two jobs:
#   colour: a generated colour clip with a filter, pinned to two processors;
#   clip:   a real 640x360 30 fps clip with sound and three filters, H.264 on
#           all processors, each program with its default profile.
# Usage: bench/renderer.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-5}
renderer="$build/renderer/reelwright_renderer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

export MLT_CONSUMER=null
unset MLT_PROFILE

ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 20 -c:v libx264 -pix_fmt yuv420p -c:a aac clip.mp4

# Prints "wall cpu peak_kb" for one run of the command.
measure() {
  local times="$work/times"
  /usr/bin/time -f '%e %U %S %M' -o "$times" "$@" >/dev/null 2>&1
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$times"
}

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
larger() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

# run_job NAME PIN PROJECT... -- CONSUMER SETTINGS...
# PIN is a taskset processor list, or "all" for no pinning.
run_job() {
  local name=$1 pin=$2
  shift 2
  local project=() consumer=()
  while [ "$1" != "--" ]; do project+=("$1"); shift; done
  shift
  consumer=("$@")
  local prefix=()
  [ "$pin" = all ] || prefix=(taskset -c "$pin")
  ours() { measure "${prefix[@]}" "$renderer" "${project[@]}" -consumer avformat:ours.mp4 "${consumer[@]}"; }
  theirs() { measure "${prefix[@]}" melt "${project[@]}" -consumer avformat:melt.mp4 "${consumer[@]}"; }

  # One unmeasured run each, so both start with warm caches.
  ours >/dev/null
  theirs >/dev/null
  local ours_wall=0 ours_cpu=0 ours_mem=0 melt_wall=0 melt_cpu=0 melt_mem=0 wall cpu mem round
  for round in $(seq "$rounds"); do
    read -r wall cpu mem < <(ours)
    ours_wall=$(add "$ours_wall" "$wall") ours_cpu=$(add "$ours_cpu" "$cpu") ours_mem=$(larger "$ours_mem" "$mem")
    echo "$name round $round: reelwright_renderer wall ${wall}s cpu ${cpu}s peak ${mem} KiB"
    read -r wall cpu mem < <(theirs)
    melt_wall=$(add "$melt_wall" "$wall") melt_cpu=$(add "$melt_cpu" "$cpu") melt_mem=$(larger "$melt_mem" "$mem")
    echo "$name round $round: melt               wall ${wall}s cpu ${cpu}s peak ${mem} KiB"
  done

  local probe frames
  probe="-v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height,r_frame_rate -of csv=p=0"
  frames=$(ffprobe $probe ours.mp4)
  echo "$name: ${project[*]}, avformat ${consumer[*]}, $rounds rounds, processors: $pin"
  echo "$name: output (width,height,rate,frames): reelwright_renderer $frames, melt $(ffprobe $probe melt.mp4)"
  echo "$name totals: reelwright_renderer wall ${ours_wall}s cpu ${ours_cpu}s peak ${ours_mem} KiB;" \
    "melt wall ${melt_wall}s cpu ${melt_cpu}s peak ${melt_mem} KiB"
  echo "$name wall time ratio (renderer / melt): $(ratio "$ours_wall" "$melt_wall")"
  echo "$name processor time ratio (renderer / melt): $(ratio "$ours_cpu" "$melt_cpu")"
  echo "$name peak memory ratio (renderer / melt): $(ratio "$ours_mem" "$melt_mem")"
}

run_job colour 0,1 colour:red out=299 -filter greyscale -- vcodec=libx264 an=1
run_job clip all clip.mp4 -filter greyscale -filter brightness level=0.8 -filter invert -- vcodec=libx264 acodec=aac
