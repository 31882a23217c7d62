#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs audioreport on this machine's default audio device, then on OpenAL
# Soft's silent null output so that a full report is shown even without
# sound hardware. Usage: scripts/demo-audio_report.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
program="$build/audio_report/audioreport"

# A machine without sound has no default device: the program says so and
# ends with status 255, which is a result to show, not a demo failure.
run_report() {
  local title=$1 report=$2
  shift 2
  echo "== audioreport: $title"
  local status=0
  local library_messages="${report%.txt}-library-messages.txt"
  env "$@" "$program" >"$report" 2>"$library_messages" || status=$?
  cat "$report"
  echo "(exit status $status; report saved in $report)"
  # The audio library's own complaints, e.g. ALSA finding no sound card.
  if [ -s "$library_messages" ]; then
    echo "(the audio library's messages on standard error are in $library_messages)"
  else
    rm -f "$library_messages"
  fi
  echo
}

run_report "default audio device" "$out/report-default-device.txt"
run_report "OpenAL Soft null output (ALSOFT_DRIVERS=null)" "$out/report-null-output.txt" ALSOFT_DRIVERS=null
