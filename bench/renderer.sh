#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the same project with reelwright_renderer and with MLT's own tool
# (melt), in turns, pinned to two processors, and prints the ratios
# renderer / melt of wall time and of processor time (user + sys).
# Usage: bench/renderer.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-5}
renderer="$build/renderer/reelwright_renderer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export MLT_CONSUMER=null
project=(colour:red out=299 -filter greyscale)
consumer=(vcodec=libx264 an=1)

# Prints "wall cpu" in seconds for one run of the command.
measure() {
  local times="$work/times"
  /usr/bin/time -f '%e %U %S' -o "$times" taskset -c 0,1 "$@" >/dev/null 2>&1
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$times"
}

cd "$work"
# One unmeasured run each, so both start with warm caches.
measure "$renderer" "${project[@]}" -consumer avformat:ours.mp4 "${consumer[@]}" >/dev/null
measure melt "${project[@]}" -consumer avformat:melt.mp4 "${consumer[@]}" >/dev/null

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

ours_wall=0 ours_cpu=0 melt_wall=0 melt_cpu=0
for round in $(seq "$rounds"); do
  read -r wall cpu < <(measure "$renderer" "${project[@]}" -consumer avformat:ours.mp4 "${consumer[@]}")
  ours_wall=$(add "$ours_wall" "$wall") ours_cpu=$(add "$ours_cpu" "$cpu")
  echo "round $round: reelwright_renderer wall ${wall}s cpu ${cpu}s"
  read -r wall cpu < <(measure melt "${project[@]}" -consumer avformat:melt.mp4 "${consumer[@]}")
  melt_wall=$(add "$melt_wall" "$wall") melt_cpu=$(add "$melt_cpu" "$cpu")
  echo "round $round: melt               wall ${wall}s cpu ${cpu}s"
done

frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 ours.mp4)
echo "project: ${project[*]}, avformat ${consumer[*]}, $frames frames, $rounds rounds, taskset -c 0,1"
echo "totals: reelwright_renderer wall ${ours_wall}s cpu ${ours_cpu}s; melt wall ${melt_wall}s cpu ${melt_cpu}s"
echo "wall time ratio (renderer / melt): $(ratio "$ours_wall" "$melt_wall")"
echo "processor time ratio (renderer / melt): $(ratio "$ours_cpu" "$melt_cpu")"
