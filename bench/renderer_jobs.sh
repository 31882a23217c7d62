# SPDX-License-Identifier: MIT
# The render jobs that bench/renderer.sh times and bench/renderer_profile.sh
# profiles; sourced by both.
# A job is one line: "NAME OUTPUT | PROJECT... | CONSUMER SETTINGS...", words
# split at blanks; OUTPUT is the file the consumer "avformat" writes.

# enter_scratch_dir SECONDS: works from here on in a new directory, $work,
# removed at exit, that holds the clips, with MLT's default consumer and
# profile out of the way.
enter_scratch_dir() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  export MLT_CONSUMER=null
  unset MLT_PROFILE
  make_clips "$1"
}

# make_clips SECONDS: the H.264 clips with sound that the jobs read.
make_clips() {
  local seconds=$1 size
  for size in 1920x1080 1280x720; do
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=25" -f lavfi -i sine=frequency=440:sample_rate=48000 \
      -t "$seconds" -c:v libx264 -pix_fmt yuv420p -c:a aac "clip${size#*x}.mp4"
  done
}

# Three filters: one of MLT's own, one of its plug-in modules, one frei0r.
three_filters="-filter greyscale -filter boxblur -filter frei0r.glow"
# Three more, for six: two of MLT's own and another frei0r.
three_more_filters="-filter charcoal -filter invert -filter frei0r.sharpness"
# Eight cuts of 25 frames, each of its own clip, starting all over the clip.
many_cuts="clip1080.mp4 in=120 out=144 clip1080.mp4 in=10 out=34 clip1080.mp4 in=170 out=194 clip1080.mp4 in=60 out=84"
many_cuts="$many_cuts clip1080.mp4 in=140 out=164 clip1080.mp4 in=30 out=54 clip1080.mp4 in=90 out=114"
many_cuts="$many_cuts clip1080.mp4 in=175 out=199"
# A picture in picture that moves and shrinks.
keyframes="geometry=0=0/0:100%x100%;99=50%/50%:50%x50%"
x264="vcodec=libx264 acodec=aac"
ffv1="vcodec=ffv1 acodec=pcm_s16le"

render_jobs() {
  local height codec settings ext
  for height in 1080 720; do
    for codec in x264 ffv1; do
      if [ "$codec" = x264 ]; then settings=$x264 ext=mp4; else settings=$ffv1 ext=mkv; fi
      echo "${height}p-$codec-0 out.$ext | clip$height.mp4 | $settings"
      echo "${height}p-$codec-1 out.$ext | clip$height.mp4 -filter brightness level=0.8 | $settings"
      echo "${height}p-$codec-3 out.$ext | clip$height.mp4 $three_filters | $settings"
    done
  done
  echo "1080p-prores-3 out.mov | clip1080.mp4 $three_filters | vcodec=prores_ks acodec=pcm_s16le"
  echo "1080p-x264-6 out.mp4 | clip1080.mp4 $three_filters $three_more_filters | $x264"
  echo "1080p-x264-sepia out.mp4 | clip1080.mp4 -filter sepia | $x264"
  # Cut up: the clips' H.264 has one key frame in 250 frames, from which
  # each cut is decoded.
  echo "cut-repeat-sepia out.mp4 | clip1080.mp4 in=180 out=199 -repeat 6 -filter sepia | $x264"
  echo "cut-swap-sepia out.mp4 | clip1080.mp4 -split 100 -swap -filter sepia | $x264"
  echo "cut-repeat-3 out.mp4 | clip1080.mp4 in=180 out=199 -repeat 6 $three_filters | $x264"
  echo "cut-many-3 out.mp4 | $many_cuts $three_filters | $x264"
  echo "luma-x264 out.mp4 | clip720.mp4 -track clip1080.mp4 -transition luma in=0 out=49 | $x264"
  echo "composite-x264 out.mp4 | clip720.mp4 -track clip1080.mp4 -transition composite in=0 out=99 $keyframes | $x264"
  echo "colour-x264 out.mp4 | colour:red out=299 -filter greyscale | vcodec=libx264 an=1"
  # Re-timed or re-sized by the consumer's settings.
  echo "retimed-x264 out.mp4 | clip720.mp4 -filter greyscale | $x264 width=640 height=360 frame_rate_num=50"
  echo "resized-x264-3 out.mp4 | clip1080.mp4 $three_filters | $x264 width=1280 height=720"
  echo "s-r-ffv1-3 out.mkv | clip1080.mp4 $three_filters | $ffv1 s=1280x720 r=50"
}

# parse_job LINE: sets job_name, job_output, job_project and job_settings.
parse_job() {
  local head rest
  head=${1%% | *}
  rest=${1#* | }
  job_name=${head%% *}
  job_output=${head#* }
  read -r -a job_project <<<"${rest%% | *}"
  read -r -a job_settings <<<"${rest#* | }"
}
