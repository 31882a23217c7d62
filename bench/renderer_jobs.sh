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
  echo "luma-x264 out.mp4 | clip720.mp4 -track clip1080.mp4 -transition luma in=0 out=49 | $x264"
  echo "colour-x264 out.mp4 | colour:red out=299 -filter greyscale | vcodec=libx264 an=1"
  # Re-timed by the consumer's settings.
  echo "retimed-x264 out.mp4 | clip720.mp4 -filter greyscale | $x264 width=640 height=360 frame_rate_num=50"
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
