#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders each job of bench/renderer_jobs.sh with reelwright_renderer and
# with MLT's own tool (melt), in turns, and prints per job the median of the
# paired ratios renderer / melt of wall time and of processor time
# (user + sys), the ratio of the peak memories, whether the decoded frames of
# every stream are the same (ffmpeg's framemd5; where they are not, whether
# two renders by melt are), and how the renderer chose to render and why.
# A wall time ratio below 1 is a render faster than melt's. The cut-up jobs
# want clips of 8 s or more.
# Usage: bench/renderer.sh [BUILD_DIR] [ROUNDS] [PROCESSORS] [JOB_PATTERN] [SECONDS_OF_CLIP]
# PROCESSORS is a taskset list such as 0,1, or "all" for no pinning.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-5}
pin=${3:-all}
pattern=${4:-.}
seconds=${5:-8}
renderer="$build/renderer/reelwright_renderer"
source "$top/bench/renderer_jobs.sh"
enter_scratch_dir "$seconds"
prefix=()
[ "$pin" = all ] || prefix=(taskset -c "$pin")

# Prints "wall cpu peak_kb" for one run of the command.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/times" "${prefix[@]}" "$@" </dev/null >/dev/null 2>&1
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
larger() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }
frame_sums() { ffmpeg -nostdin -v error -i "$1" -map 0 -f framemd5 - | grep -v '^#'; }

echo "processors: $pin ($( "${prefix[@]}" nproc ) usable), $rounds rounds, clips of ${seconds}s"
while read -r line <&3; do
  parse_job "$line"
  [[ $job_name =~ $pattern ]] || continue
  ours=("$renderer" "${job_project[@]}" -consumer "avformat:ours.$job_output" "${job_settings[@]}")
  theirs=(melt "${job_project[@]}" -consumer "avformat:melt.$job_output" "${job_settings[@]}")
  choice=$("${prefix[@]}" "${ours[@]}" -verbose </dev/null 2>&1 | grep -E '^(Rendering|Encoding) ' | paste -s -d ';' || true)
  measure "${theirs[@]}" >/dev/null # warms the caches
  walls=() cpus=() ours_mem=0 melt_mem=0
  for round in $(seq "$rounds"); do
    read -r wall cpu mem < <(measure "${ours[@]}")
    read -r melt_wall melt_cpu melt_peak < <(measure "${theirs[@]}")
    walls+=("$(ratio "$wall" "$melt_wall")") cpus+=("$(ratio "$cpu" "$melt_cpu")")
    ours_mem=$(larger "$ours_mem" "$mem") melt_mem=$(larger "$melt_mem" "$melt_peak")
    echo "$job_name round $round: reelwright_renderer wall ${wall}s cpu ${cpu}s peak ${mem} KiB;" \
      "melt wall ${melt_wall}s cpu ${melt_cpu}s peak ${melt_peak} KiB"
  done
  same=different
  if cmp -s <(frame_sums "ours.$job_output") <(frame_sums "melt.$job_output"); then
    same=same
  else
    # A project that melt itself does not render the same twice.
    measure "${theirs[@]}" >/dev/null
    frame_sums "melt.$job_output" >"$work/first_melt"
    measure "${theirs[@]}" >/dev/null
    cmp -s "$work/first_melt" <(frame_sums "melt.$job_output") || same="different (and so are two melt renders)"
  fi
  echo "$job_name: ${job_project[*]} -consumer avformat ${job_settings[*]}"
  echo "$job_name: $choice"
  echo "$job_name: frames of every stream: $same; median ratios (renderer / melt): wall" \
    "$(printf '%s\n' "${walls[@]}" | median), cpu $(printf '%s\n' "${cpus[@]}" | median);" \
    "peak memory $(ratio "$ours_mem" "$melt_mem")"
done 3< <(render_jobs)
