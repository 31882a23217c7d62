#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every program on sample data that the project makes itself and says
# where the outputs are. Usage: scripts/demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/demo-output"
rm -rf "$out"
mkdir -p "$out"
for component in sheet_converter archive renderer audio_report; do
  script="$top/scripts/demo-$component.sh"
  if [ -x "$script" ]; then
    mkdir -p "$out/$component"
    "$script" "$build" "$out/$component"
  fi
done
echo
echo "Demo outputs are in $out"
