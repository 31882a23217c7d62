#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A check that reelwright_renderer gives melt's frames: first the proof of
# every service it renders side by side (renderer_side_by_side_test, ROUNDS
# times over), then a table of real command lines (frei0r filters that keep
# earlier frames, colour producers at 1080p and 50 frames a second, stills
# and titles on tracks, an interlaced clip deinterlaced, cut-up long-GOP
# clips, MLT documents), each rendered by melt twice, by the renderer as it
# chooses ROUNDS times and by the renderer with -no-speedup once. Every
# frame of every stream (ffmpeg's framemd5) that differs from melt's is
# printed, then a line per command line with the renderer's choice, and a
# summary. melt's own two renders tell whether it is deterministic on a
# line; where it is not, the line is reported and not counted. Exit status 1
# when the renderer's frames differ from melt's anywhere else, or a proof
# fails; 2 when it cannot run.
# Usage: bench/renderer_same_frames.sh [--short] [BUILD_DIR] [ROUNDS]
# --short: small frames and clips, the lines tagged short, two rounds, melt
# once and no proofs (CTest runs them on their own); what `make test` runs.
set -euo pipefail
short=0
if [ "${1:-}" = --short ]; then
  short=1
  shift
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-$((short ? 2 : 5))}
renderer="$build/renderer/reelwright_renderer"
proofs="$build/tests/renderer/renderer_side_by_side_test"
[ -x "$renderer" ] || { echo "build $build first" >&2; exit 2; }
[ "$short" = 1 ] || [ -x "$proofs" ] || { echo "build $build with its tests first" >&2; exit 2; }
for tool in melt ffmpeg; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
source "$top/bench/renderer_jobs.sh" # parse_job
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
export MLT_CONSUMER=null
unset MLT_PROFILE

if [ "$short" = 1 ]; then size=320x240 seconds=2 gop=100 gop_seconds=5; else size=1280x720 seconds=4 gop=250 gop_seconds=12; fi
clip() { # NAME SECONDS PATTERN [ffmpeg options...]
  local name=$1 length=$2 pattern=$3
  shift 3
  ffmpeg -nostdin -v error -y -f lavfi -i "$pattern" -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t "$length" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$@" "$name"
}
clip a.mp4 "$seconds" "testsrc2=size=$size:rate=25"
clip b.mp4 "$seconds" "testsrc=size=$size:rate=25"
# One key frame in $gop: seeking into it decodes from the last key frame.
clip g.mp4 "$gop_seconds" "testsrc2=size=$size:rate=25" -g "$gop" -keyint_min "$gop" -sc_threshold 0
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=$size" -frames:v 1 still.png
# Two frames a frame, top field first.
clip i.mp4 "$seconds" "testsrc2=size=$size:rate=50" -vf tinterlace=interleave_top -flags +ilme+ildct -x264opts tff=1
cat >tracks.mlt <<'EOF'
<mlt><producer id="p0"><property name="resource">a.mp4</property></producer>
<producer id="p1"><property name="resource">b.mp4</property></producer>
<playlist id="l0"><entry producer="p0" in="0" out="39"/></playlist>
<playlist id="l1"><blank length="10"/><entry producer="p1" in="5" out="34"/></playlist>
<tractor id="t"><multitrack><track producer="l0"/><track producer="l1"/></multitrack>
<transition mlt_service="luma"><property name="a_track">0</property><property name="b_track">1</property></transition>
<filter mlt_service="sepia"/></tractor></mlt>
EOF
cat >denoised.mlt <<'EOF'
<mlt><producer id="p0"><property name="resource">a.mp4</property>
<filter mlt_service="frei0r.hqdn3d"/></producer>
<playlist id="l0"><entry producer="p0"/></playlist></mlt>
EOF

ffv1="vcodec=ffv1 acodec=pcm_s16le"
# The command lines, in bench/renderer_jobs.sh's form, the first word of the
# name "short" for those of the short form.
same_frames_jobs() {
  local colour_frames=$((short ? 24 : 99))
  echo "short:hqdn3d out.mkv | a.mp4 -filter frei0r.hqdn3d | $ffv1"
  echo "short:lightgraffiti out.mkv | a.mp4 -filter frei0r.lightgraffiti | $ffv1"
  echo "short:hqdn3d-in-a-document out.mkv | denoised.mlt | $ffv1"
  echo "short:three-filters-x264 out.mp4 | a.mp4 -filter greyscale -filter boxblur -filter frei0r.glow |" \
    "vcodec=libx264 acodec=aac"
  echo "short:colour-sepia-1080p out.mkv | colour:blue out=$colour_frames -filter sepia -profile atsc_1080p_25 |" \
    "vcodec=ffv1 an=1"
  echo "short:colour-boxblur-50fps out.mkv | colour:red out=$colour_frames -filter boxblur -profile atsc_1080p_25 |" \
    "vcodec=ffv1 an=1 frame_rate_num=50"
  echo "colour-sepia-x264 out.mp4 | colour:blue out=$colour_frames -filter sepia -profile atsc_1080p_25 |" \
    "vcodec=libx264 an=1"
  echo "short:still-on-a-track-dv_pal out.mkv | colour:blue out=49 -track still.png out=49 -transition luma" \
    "a_track=0 b_track=1 -profile dv_pal | $ffv1"
  echo "still-on-a-track out.mkv | colour:blue out=49 -track still.png out=49 -transition luma a_track=0 b_track=1 |" \
    "$ffv1"
  echo "title-on-a-track-dv_pal out.mkv | colour:black out=49 -track pango: text=Hello out=49 -transition luma" \
    "a_track=0 b_track=1 -profile dv_pal | $ffv1"
  echo "title-on-a-track out.mkv | colour:black out=49 -track pango: text=Hello out=49 -transition luma" \
    "a_track=0 b_track=1 | $ffv1"
  echo "short:interlaced-deinterlaced out.mkv | i.mp4 -filter sepia | $ffv1 progressive=1"
  echo "short:long-gop-repeated out.mkv | g.mp4 in=80 out=99 -repeat 3 -filter sepia | $ffv1"
  echo "long-gop-late-cut-repeated out.mkv | g.mp4 in=180 out=199 -repeat 6 -filter sepia | $ffv1"
  echo "short:long-gop-cuts out.mkv | g.mp4 in=10 out=19 g.mp4 in=110 out=124 g.mp4 in=60 out=69 -filter boxblur |" \
    "$ffv1"
  echo "long-gop-split-swapped out.mkv | g.mp4 -split 100 -swap -filter sepia | $ffv1"
  echo "short:document-of-tracks out.mkv | tracks.mlt | $ffv1"
  echo "composite-keyframed out.mkv | a.mp4 -track b.mp4 -transition composite" \
    "geometry=0=0/0:100%x100%;49=50%/50%:50%x50% a_track=0 b_track=1 | $ffv1"
}

frame_sums() { ffmpeg -nostdin -v error -i "$1" -map 0 -f framemd5 - 2>/dev/null | grep -v '^#' || true; }

# Prints each frame of $2 that is not that of $1, as "NAME: WHAT: stream S
# frame N (pts P) differs", the first ten of them, and a count; status 1 when
# any differs.
compare_frames() {
  local expected=$1 got=$2 name=$3 what=$4 differ
  differ=$(paste -d '|' "$expected" "$got" | awk -F'|' -v name="$name" -v what="$what" '
    $1 != $2 {
      split($1 != "" ? $1 : $2, f, ", *")
      if (++n <= 10) printf "%s: %s: stream %s frame %d (pts %s) differs\n", name, what, f[1], frame[f[1]], f[3]
    }
    { split($1 != "" ? $1 : $2, g, ", *"); frame[g[1]]++ }
    END { if (n > 10) printf "%s: %s: %d more frames differ\n", name, what, n - 10; exit (n > 0) }') && return 0
  printf '%s\n' "$differ"
  return 1
}

failed=0
if [ "$short" = 0 ]; then
  echo "proofs of the services rendered side by side, $rounds rounds:"
  if "$proofs" --gtest_repeat="$rounds" --gtest_brief=1; then
    echo "proofs: every service gives the same frames"
  else
    echo "proofs: FAILED"
    failed=1
  fi
fi

lines=0 differing=0 undecided=0 summary=()
while read -r line <&3; do
  parse_job "$line"
  case $job_name in
  short:*) job_name=${job_name#short:} ;;
  *) [ "$short" = 0 ] || continue ;;
  esac
  lines=$((lines + 1))
  ext=${job_output##*.}
  melt_runs=$((short ? 1 : 2))
  for run in $(seq "$melt_runs"); do
    melt "${job_project[@]}" -consumer "avformat:melt$run.$ext" "${job_settings[@]}" </dev/null >/dev/null 2>&1 ||
      echo "$job_name: melt failed"
    frame_sums "melt$run.$ext" >"melt$run.sums"
  done
  if [ ! -s melt1.sums ]; then
    summary+=("$job_name: melt made no frames")
    undecided=$((undecided + 1))
    continue
  fi
  if [ "$melt_runs" = 2 ] && ! cmp -s melt1.sums melt2.sums; then
    compare_frames melt1.sums melt2.sums "$job_name" "melt's second render" || true
    summary+=("$job_name: melt differs from itself, not counted")
    undecided=$((undecided + 1))
    continue
  fi
  same=same choice=""
  for run in $(seq 0 "$rounds"); do
    if [ "$run" = 0 ]; then
      what="-no-speedup" args=(-no-speedup)
    else
      what="as chosen, run $run" args=(-verbose)
    fi
    "$renderer" "${job_project[@]}" -consumer "avformat:ours.$ext" "${job_settings[@]}" "${args[@]}" </dev/null \
      >/dev/null 2>ours.err || echo "$job_name: $what: the renderer failed"
    [ "$run" != 1 ] || choice=$(grep -E '^(Rendering|Encoding) ' ours.err | paste -s -d ';' || true)
    frame_sums "ours.$ext" >ours.sums
    compare_frames melt1.sums ours.sums "$job_name" "$what" || same=DIFFERENT
  done
  [ "$same" = same ] || differing=$((differing + 1))
  summary+=("$job_name: frames $same; $choice")
done 3< <(same_frames_jobs)

printf '%s\n' "${summary[@]}"
echo "command lines: $lines, differing from melt: $differing, melt not deterministic or failed: $undecided"
[ "$differing" = 0 ] || failed=1
exit "$failed"
