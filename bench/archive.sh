#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packing and unpacking with boingle-archive / boingle-extract against GNU tar,
# with bsdtar and a plain concatenation with cat as further peers, on the
# same files and on each file system given: (a) 10,000 members of 1 to
# 16 KiB, (b) 1,000 members of 100 KiB, (c) 20 members of 50 MiB, (d) one
# member of 1 GiB; each on 2 processors and on all of them (taskset), since
# boingle-extract writes many members side by side. Every pack ends with its
# archive flushed to disk: boingle-archive does it itself, the peers are
# followed by `sync FILE` (an fsync of the one file). Unpacking writes into a
# fresh directory and flushes nothing, for every tool but two more columns:
# boingle-extract --sync (every member's data on disk before its name) and
# GNU tar followed by `sync -f` (the file system flushed once at the end).
#
# Prints the median wall time of the runs, taken in turns (one run of each
# tool, then the next round) so that a noisy neighbour costs every tool
# alike, then boingle's time over GNU tar's, bsdtar's and cat's, and on
# unpacking --sync's time over tar-and-sync's and over boingle's own. Each
# round takes the tools in another order, starting one further on and
# stepping through the list by another stride, so that no tool always has
# the same place in the round or follows the same tool: on a virtual machine
# that hands freed memory back to its host, both were seen to change a run's
# time by a fifth.
#
# Usage: bench/archive.sh [--quick] [BUILD_DIR]
#   --quick             only the sets of small members (a, b), 3 runs
#   BENCH_RUNS=n        runs per tool and step (default 5)
#   BENCH_DIRS="a b"    where to work (default: /dev/shm, a tmpfs, and /tmp,
#                       the disk; a tmpfs elsewhere may need root to mount)
#   BENCH_SETS="small"  which of small, hundred, medium, large (default all)
#   BENCH_CPUS="2 all"  processor counts to run on (default 2 and all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
quick=
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi
build=$(cd "${1:-$top/build}" && pwd)
runs=${BENCH_RUNS:-${quick:+3}}
runs=${runs:-5}
dirs=${BENCH_DIRS:-/dev/shm /tmp}
sets=${BENCH_SETS:-${quick:+small hundred}}
sets=${sets:-small hundred medium large}
all_cpus=$(nproc)
cpu_counts=${BENCH_CPUS:-2 all}
archive="$build/archive/boingle-archive"
extract="$build/archive/boingle-extract"
pack_tools=(boingle tar bsdtar cat)
unpack_tools=(boingle tar bsdtar cat bsync tsync)
for tool in "$archive" "$extract" tar bsdtar cat sync taskset; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

make_set() {
  local dir=$1 set=$2 i
  mkdir -p "$dir"
  case $set in
    small) if [ ! -f "$dir/m9999" ]; then
             RANDOM=1
             for ((i = 0; i < 10000; i++)); do
               head -c $((1024 + RANDOM % 15361)) /dev/urandom > "$dir/$(printf m%04d "$i")"
             done
           fi ;;
    hundred) [ -f "$dir/h999" ] || head -c $((1000 * 102400)) /dev/urandom |
               (cd "$dir" && split -b 102400 -a 3 -d - h) ;;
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
    cat/pack) (cd "$set_dir" && cat "${names[@]}" > "$work/packed.cat" && sync "$work/packed.cat") ;;
    boingle/unpack) (cd "$work/fresh" && "$extract" "$work/packed.boingle" > /dev/null) ;;
    tar/unpack) (cd "$work/fresh" && tar -xf "$work/packed.tar") ;;
    bsdtar/unpack) (cd "$work/fresh" && bsdtar -xf "$work/packed.bsdtar") ;;
    cat/unpack) (cd "$work/fresh" && cat "$work/packed.cat" > all) ;;
    bsync/unpack) (cd "$work/fresh" && "$extract" --sync "$work/packed.boingle" > /dev/null) ;;
    tsync/unpack) (cd "$work/fresh" && tar -xf "$work/packed.tar" && sync -f .) ;;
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

# Runs this shell, and so every tool it starts, on the first $1 processors.
use_processors() {
  taskset -p -c "0-$(($1 - 1))" $$ > /dev/null
}

echo "boingle archive benchmark: median of $runs runs in turns; pack includes an fsync of the archive"
echo "bsync: boingle-extract --sync; tsync: tar -x, then sync -f"
printf '%-6s %-16s %4s %-6s' fs set cpus step
printf ' %8s' "${unpack_tools[@]}"
printf ' %7s %7s %7s %7s %7s\n' "b/tar" "b/bsd" "b/cat" "bs/ts" "bs/b"
for base in $dirs; do
  # stat names every ext file system ext2/ext3; the mount table says which.
  fs_type=$(findmnt -no FSTYPE -T "$base" 2> /dev/null || stat -f -c %T "$base")
  root="$base/boingle-bench-$$"
  trap 'rm -rf "$root"; use_processors "$all_cpus"' EXIT
  for set in $sets; do
    set_dir="$root/set-$set"
    work="$root/work"
    make_set "$set_dir" "$set"
    mapfile -t names < <(cd "$set_dir" && ls)
    case $set in
      small) label="10000 x 1-16 KiB" ;; hundred) label="1000 x 100 KiB" ;;
      medium) label="20 x 50 MiB" ;; large) label="1 x 1 GiB" ;;
    esac
    for cpus in $cpu_counts; do
      [ "$cpus" = all ] && cpus=$all_cpus
      ((cpus <= all_cpus)) || continue
      use_processors "$cpus"
      declare -A times=()
      for op in pack unpack; do
        if [ $op = pack ]; then tools=("${pack_tools[@]}"); else tools=("${unpack_tools[@]}"); fi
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
      for op in pack unpack; do
        declare -A med=()
        for tool in "${unpack_tools[@]}"; do
          # shellcheck disable=SC2086
          med[$tool]=$([ -n "${times[$tool/$op]:-}" ] && median ${times[$tool/$op]} || echo 0)
        done
        printf '%-6s %-16s %4s %-6s' "$fs_type" "$label" "$cpus" "$op"
        for tool in "${unpack_tools[@]}"; do
          if [ "${med[$tool]}" = 0 ]; then printf ' %8s' -; else printf ' %8s' "$(seconds "${med[$tool]}")"; fi
        done
        printf ' %7s %7s %7s' "$(ratio "${med[boingle]}" "${med[tar]}")" "$(ratio "${med[boingle]}" "${med[bsdtar]}")" \
          "$(ratio "${med[boingle]}" "${med[cat]}")"
        if [ $op = unpack ]; then
          printf ' %7s %7s\n' "$(ratio "${med[bsync]}" "${med[tsync]}")" "$(ratio "${med[bsync]}" "${med[boingle]}")"
        else
          printf ' %7s %7s\n' - -
        fi
      done
      rm -rf "$work"
    done
    rm -rf "$set_dir"
  done
  rm -rf "$root"
done
use_processors "$all_cpus"
echo "times in seconds; ratios are the first tool's median over the other's (below 1 is faster)"
