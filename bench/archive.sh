#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packing and unpacking with boingle-archive / boingle-extract against GNU tar
# (tar -cf / tar -xf) and a plain concatenation of the members with cat, on
# the same files: (a) 2,000 members of 4 KiB, (b) 4 members of 256 MiB.
# Prints the best wall time of several runs, the ratios, and each tool's peak
# resident memory.
#
# Usage: bench/archive.sh [BUILD_DIR] [OUT_DIR]   (BENCH_RUNS=n to change the run count)
# "cat" unpacking is one copy of the concatenation into the fresh directory:
# the bare cost of writing the members' bytes out again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
mkdir -p "${2:-$top/bench-output/archive}"
out=$(cd "${2:-$top/bench-output/archive}" && pwd)
runs=${BENCH_RUNS:-5}
archive="$build/archive/boingle-archive"
extract="$build/archive/boingle-extract"
for tool in "$archive" "$extract" /usr/bin/time tar cat; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

make_sets() {
  if [ ! -f "$out/small/m1999" ]; then
    rm -rf "$out/small" && mkdir -p "$out/small"
    head -c $((2000 * 4096)) /dev/urandom | (cd "$out/small" && split -b 4096 -a 4 -d - m)
  fi
  if [ ! -f "$out/large/big3" ] || [ "$(stat -c %s "$out/large/big3")" != $((256 << 20)) ]; then
    rm -rf "$out/large" && mkdir -p "$out/large"
    for i in 0 1 2 3; do head -c $((256 << 20)) /dev/urandom > "$out/large/big$i"; done
  fi
}

# The command of one tool and step, run in the member directory or in a fresh
# one; "$@" is an optional wrapper (the memory measurement).
step() {
  local tool=$1 op=$2; shift 2
  case "$tool/$op" in
    boingle/pack) (cd "$set_dir" && "$@" "$archive" -o "$work/packed.dat" "${names[@]}" > /dev/null) ;;
    tar/pack) (cd "$set_dir" && "$@" tar -cf "$work/packed.tar" "${names[@]}") ;;
    cat/pack) (cd "$set_dir" && "$@" cat "${names[@]}" > "$work/packed.cat") ;;
    boingle/unpack) (cd "$work/fresh" && "$@" "$extract" "$work/packed.dat" > /dev/null) ;;
    tar/unpack) (cd "$work/fresh" && "$@" tar -xf "$work/packed.tar") ;;
    cat/unpack) (cd "$work/fresh" && "$@" cat "$work/packed.cat" > all) ;;
  esac
}

prepare() {
  local tool=$1 op=$2
  rm -rf "$work/fresh"
  mkdir -p "$work/fresh"
  if [ "$op" = pack ]; then
    case $tool in
      boingle) rm -f "$work/packed.dat" ;;
      tar) rm -f "$work/packed.tar" ;;
      cat) rm -f "$work/packed.cat" ;;
    esac
  fi
  sync -f "$work" 2> /dev/null || true
}

# Best wall time in seconds over $runs runs, then the peak memory of one more.
measure() {
  local tool=$1 op=$2 best="" i t0 t1 ns
  for ((i = 0; i < runs; i++)); do
    prepare "$tool" "$op"
    t0=$(date +%s%N)
    step "$tool" "$op"
    t1=$(date +%s%N)
    ns=$((t1 - t0))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  prepare "$tool" "$op"
  step "$tool" "$op" /usr/bin/time -f %M -o "$work/peak"
  wall["$tool/$op"]=$best
  peak["$tool/$op"]=$(cat "$work/peak")
}

verify() {
  local name
  for name in "${names[@]}"; do
    cmp -s "$set_dir/$name" "$work/fresh/$name" || { echo "extracted $name differs" >&2; exit 1; }
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.4f", ns / 1e9 }'; }

make_sets
echo "boingle archive benchmark: best of $runs runs, files in $out"
printf '%-16s %-7s %10s %10s %10s %8s %8s   %s\n' set step boingle tar cat "vs tar" "vs cat" "peak KiB boingle/tar/cat"
for set in small large; do
  set_dir="$out/$set"
  work="$out/work-$set"
  mkdir -p "$work"
  mapfile -t names < <(cd "$set_dir" && ls)
  declare -A wall=() peak=()
  for op in pack unpack; do
    for tool in boingle tar cat; do
      measure "$tool" "$op"
    done
  done
  # Each unpack reads what the same tool's last pack wrote; check boingle's round trip.
  prepare boingle unpack
  step boingle unpack
  verify
  label=$([ "$set" = small ] && echo "2000 x 4 KiB" || echo "4 x 256 MiB")
  for op in pack unpack; do
    printf '%-16s %-7s %10s %10s %10s %8s %8s   %s/%s/%s\n' "$label" "$op" \
      "$(seconds "${wall[boingle/$op]}")" "$(seconds "${wall[tar/$op]}")" "$(seconds "${wall[cat/$op]}")" \
      "$(ratio "${wall[boingle/$op]}" "${wall[tar/$op]}")" "$(ratio "${wall[boingle/$op]}" "${wall[cat/$op]}")" \
      "${peak[boingle/$op]}" "${peak[tar/$op]}" "${peak[cat/$op]}"
  done
  rm -rf "$work"
done
echo "times in seconds; ratios are boingle's time over the other tool's (below 1 is faster)"
