#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packing and unpacking with boingle-archive / boingle-extract against GNU tar,
# with bsdtar, cpio and a plain concatenation with cat as further peers, on
# the same files and on each file system given: (a) 2,000 members of 4 KiB,
# (b) 20 members of 50 MiB, (c) one member of 1 GiB. Every pack ends with its
# archive flushed to disk: boingle-archive does it itself, the peers are
# followed by `sync FILE` (an fsync of the one file). Unpacking writes into a
# fresh directory and flushes nothing, for every tool.
#
# Prints the median wall time of the runs, taken in turns (one run of each
# tool, then the next round) so that a noisy neighbour costs every tool
# alike, then boingle's time over GNU tar's and over cat's. Each round takes
# the tools in another order, starting one further on and stepping through
# the list by another stride, so that no tool always has the same place in
# the round or follows the same tool: on a virtual machine that hands freed
# memory back to its host, both were seen to change a run's time by a fifth.
#
# Usage: bench/archive.sh [BUILD_DIR]
#   BENCH_RUNS=n        runs per tool and step (default 5)
#   BENCH_DIRS="a b"    where to work (default: /dev/shm, a tmpfs, and /tmp, the disk)
#   BENCH_SETS="small"  which of small, medium, large (default all three)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${BENCH_RUNS:-5}
dirs=${BENCH_DIRS:-/dev/shm /tmp}
sets=${BENCH_SETS:-small medium large}
archive="$build/archive/boingle-archive"
extract="$build/archive/boingle-extract"
tools=(boingle tar bsdtar cpio cat)
for tool in "$archive" "$extract" tar bsdtar cpio cat sync; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

make_set() {
  local dir=$1 set=$2 i
  mkdir -p "$dir"
  case $set in
    small) [ -f "$dir/m1999" ] || head -c $((2000 * 4096)) /dev/urandom | (cd "$dir" && split -b 4096 -a 4 -d - m) ;;
    medium) for ((i = 0; i < 20; i++)); do
              [ -f "$dir/f$i" ] || head -c $((50 << 20)) /dev/urandom > "$dir/f$i"
            done ;;
    large) [ -f "$dir/big" ] || head -c $((1 << 30)) /dev/urandom > "$dir/big" ;;
  esac
}

# One tool's pack or unpack of the set in $set_dir, archive in $work.
step() {
  local tool=$1 op=$2
  case "$tool/$op" in
    boingle/pack) (cd "$set_dir" && "$archive" -o "$work/packed.boingle" "${names[@]}" > /dev/null) ;;
    tar/pack) (cd "$set_dir" && tar -cf "$work/packed.tar" "${names[@]}" && sync "$work/packed.tar") ;;
    bsdtar/pack) (cd "$set_dir" && bsdtar -cf "$work/packed.bsdtar" "${names[@]}" && sync "$work/packed.bsdtar") ;;
    cpio/pack) (cd "$set_dir" && printf '%s\n' "${names[@]}" | cpio -o -H newc --quiet > "$work/packed.cpio" &&
                sync "$work/packed.cpio") ;;
    cat/pack) (cd "$set_dir" && cat "${names[@]}" > "$work/packed.cat" && sync "$work/packed.cat") ;;
    boingle/unpack) (cd "$work/fresh" && "$extract" "$work/packed.boingle" > /dev/null) ;;
    tar/unpack) (cd "$work/fresh" && tar -xf "$work/packed.tar") ;;
    bsdtar/unpack) (cd "$work/fresh" && bsdtar -xf "$work/packed.bsdtar") ;;
    cpio/unpack) (cd "$work/fresh" && cpio -i --quiet < "$work/packed.cpio") ;;
    cat/unpack) (cd "$work/fresh" && cat "$work/packed.cat" > all) ;;
  esac
}

# Clears what the step writes, and lets the disk settle first.
prepare() {
  local tool=$1 op=$2
  rm -rf "$work/fresh"
  mkdir -p "$work/fresh"
  [ "$op" = pack ] && rm -f "$work/packed.$tool"
  sync -f "$work" 2> /dev/null || true
}

timed() {
  local t0 t1
  t0=$(date +%s%N)
  step "$@"
  t1=$(date +%s%N)
  echo $((t1 - t0))
}

# Round i steps through the n tools by 1, 2, ..., n - 1 in turn; a stride
# that shares a factor with n would skip tools, so 1 stands in for it.
round_stride() {
  local stride=$((1 + $1 % ($2 > 1 ? $2 - 1 : 1))) a b t
  a=$stride b=$2
  while ((b)); do t=$((a % b)) a=$b b=$t; done
  ((a == 1)) && echo "$stride" || echo 1
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

verify() {
  local name
  for name in "${names[@]}"; do
    cmp -s "$set_dir/$name" "$work/fresh/$name" || { echo "extracted $name differs" >&2; exit 1; }
  done
}

echo "boingle archive benchmark: median of $runs runs in turns; pack includes an fsync of the archive"
printf '%-10s %-14s %-7s' fs set step
printf ' %9s' "${tools[@]}"
printf ' %8s %8s\n' "vs tar" "vs cat"
for base in $dirs; do
  fs_type=$(stat -f -c %T "$base")
  root="$base/boingle-bench-$$"
  trap 'rm -rf "$root"' EXIT
  for set in $sets; do
    set_dir="$root/set-$set"
    work="$root/work"
    make_set "$set_dir" "$set"
    mapfile -t names < <(cd "$set_dir" && ls)
    declare -A times=()
    for op in pack unpack; do
      for ((i = 0; i < runs; i++)); do
        stride=$(round_stride "$i" ${#tools[@]})
        for ((k = 0; k < ${#tools[@]}; k++)); do
          tool=${tools[(i + k * stride) % ${#tools[@]}]}
          prepare "$tool" "$op"
          times["$tool/$op"]+=" $(timed "$tool" "$op")"
        done
      done
    done
    # Each unpack read what the same tool packed; check boingle's round trip.
    prepare boingle unpack
    step boingle unpack
    verify
    case $set in
      small) label="2000 x 4 KiB" ;; medium) label="20 x 50 MiB" ;; large) label="1 x 1 GiB" ;;
    esac
    for op in pack unpack; do
      declare -A med=()
      for tool in "${tools[@]}"; do
        # shellcheck disable=SC2086
        med[$tool]=$(median ${times[$tool/$op]})
      done
      printf '%-10s %-14s %-7s' "$fs_type" "$label" "$op"
      for tool in "${tools[@]}"; do
        printf ' %9s' "$(seconds "${med[$tool]}")"
      done
      printf ' %8s %8s\n' "$(ratio "${med[boingle]}" "${med[tar]}")" "$(ratio "${med[boingle]}" "${med[cat]}")"
    done
    rm -rf "$work" "$set_dir"
  done
  rm -rf "$root"
done
echo "times in seconds; ratios are boingle's median over the other tool's (below 1 is faster)"
