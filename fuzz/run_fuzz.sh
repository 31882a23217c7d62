#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one libFuzzer target for BOINGLE_FUZZ_SECONDS (60 by default).
# Usage: run_fuzz.sh TARGET BUILD_DIR [-dict=FILE] CORPUS_DIR...
#
# New inputs go to a scratch corpus under BUILD_DIR/fuzz-corpus/, never into
# the repository's corpus directories, which libFuzzer only reads; crash and
# timeout inputs go to BUILD_DIR/fuzz-artifacts/. A finding fails the run.
set -euo pipefail

target=$(realpath "$1")
build=$(realpath "$2")
shift 2
name=$(basename "$target")
seconds=${BOINGLE_FUZZ_SECONDS:-60}

options=()
corpora=()
for arg in "$@"; do
  case "$arg" in
    -*) options+=("$arg") ;;
    *) corpora+=("$(realpath "$arg")") ;;
  esac
done

scratch="$build/fuzz-corpus/$name"
artifacts="$build/fuzz-artifacts/$name"
mkdir -p "$scratch" "$artifacts"

# Paths are absolute: a target may change its current directory.
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "${options[@]}" "$scratch" "${corpora[@]}"
