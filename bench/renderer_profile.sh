#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Profiles, with perf, where reelwright_renderer's time goes for each job of
# bench/renderer_jobs.sh, rendered as MLT's own tool renders it (the run
# option -no-speedup), and thread by thread. Per job it prints the wall and
# processor seconds, the share of all samples taken by the busiest thread
# and the libraries that thread spent them in, and the libraries of the whole
# run. The summary of one run is in bench/renderer_profile.txt.
# Usage: bench/renderer_profile.sh [BUILD_DIR] [SECONDS_OF_CLIP] [JOB_NAME_PATTERN]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
seconds=${2:-4}
pattern=${3:-.}
renderer="$build/renderer/reelwright_renderer"
command -v perf >/dev/null || { echo "perf is needed (Debian's linux-perf)" >&2; exit 2; }
source "$top/bench/renderer_jobs.sh"
enter_scratch_dir "$seconds"

# Summarises "share thread library" rows of perf: the threads with 2% of the
# samples or more, the busiest thread's share and its libraries, and the
# libraries of the whole run, each of 1% or more.
summarise() {
  awk -v cpu="$1" -v wall="$2" '
    { sub(/%/, "", $1); share[$2] += $1; lib[$2, $3] += $1; all[$3] += $1 }
    function rows(names, prefix,   n, i, j, k, keys, t, line) {
      n = 0
      for (k in names) if (index(k, prefix) == 1 && names[k] >= 1) keys[++n] = k
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
        if (names[keys[j]] > names[keys[i]]) { t = keys[i]; keys[i] = keys[j]; keys[j] = t }
      line = ""
      for (i = 1; i <= n && i <= 5; i++) {
        t = keys[i]; sub(prefix, "", t)
        line = line sprintf("%s %.1f%%  ", t, names[keys[i]])
      }
      return line
    }
    END {
      for (t in share) { if (share[t] >= 2) busy++; if (share[t] > share[top]) top = t }
      printf "threads with 2%% of the samples or more: %d\n", busy
      printf "  busiest thread: %.1f%% of all samples (about %.1fs of the %ss wall time), in %s\n", share[top],
        share[top] * cpu / 100, wall, rows(lib, top SUBSEP)
      printf "  whole run: %s\n", rows(all, "")
    }'
}

while read -r line <&3; do
  parse_job "$line"
  [[ $job_name =~ $pattern ]] || continue
  /usr/bin/time -f '%e %U %S' -o times \
    perf record -q -s -F 199 -o perf.data -- "$renderer" -no-speedup "${job_project[@]}" \
    -consumer "avformat:$job_output" "${job_settings[@]}" >/dev/null 2>&1
  read -r wall user sys <times
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  echo -n "$job_name: wall ${wall}s, cpu ${cpu}s, "
  perf report -i perf.data -q --stdio -s pid,dso 2>/dev/null | awk 'NF >= 3 { print $1, $2, $3 }' | summarise "$cpu" "$wall"
done 3< <(render_jobs)
