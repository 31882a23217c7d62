#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders a short project of its own (a colour clip with a filter) to a video
# file with the position report on, then saves the same project as a .inigo
# project text. Usage: scripts/demo-renderer.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
renderer="$build/renderer/reelwright_renderer"

# Every consumer is named, so no display or sound device is needed.
export MLT_CONSUMER=null
project=(colour:orange out=74 -filter greyscale -filter brightness level=0.6)

cd "$out"
echo "reelwright_renderer: rendering ${project[*]} to demo.mp4"
"$renderer" "${project[@]}" -consumer avformat:demo.mp4 vcodec=libx264 an=1 stats_on=1 2>&1 | tail -n 4
"$renderer" "${project[@]}" -serialise demo.inigo 2>&1
echo "reelwright_renderer: demo.inigo holds:"
sed 's/^/  /' demo.inigo
# The saved project renders again when given as the only producer.
"$renderer" demo.inigo -consumer avformat:demo-from-inigo.mp4 vcodec=libx264 an=1
echo "reelwright_renderer outputs: $out/demo.mp4, $out/demo.inigo, $out/demo-from-inigo.mp4"
