#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian binary packages from a clean copy of the source tree:
# the files git tracks or would track (in a clone), or every file but build
# output (outside one, as from `git archive`), copied into
# OUTPUT_DIR/boingle-tools-VERSION, where `dpkg-buildpackage -us -uc -b`
# builds them. The .debs, the -dbgsym .ddebs, the .buildinfo and the
# .changes land in OUTPUT_DIR. dpkg-buildpackage dates everything from
# debian/changelog's latest entry, so SOURCE_DATE_EPOCH from the caller is
# dropped: a clone and an archive of the same tree give the same bytes.
# Usage: scripts/build-package.sh OUTPUT_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "Usage: scripts/build-package.sh OUTPUT_DIR" >&2; exit 1; }
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -SVersion)
# The directory is emptied first: never the tree itself or one above it.
case "$top/" in
  "$(realpath -m "$1")"/*) echo "build-package: $1 holds the source tree; name a directory of its own" >&2; exit 1 ;;
esac
rm -rf "$1"
mkdir -p "$1"
out=$(realpath "$1")
source=$out/boingle-tools-$version
mkdir "$source"

cd "$top"
if git rev-parse --show-toplevel >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$top" ]; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      # Tracked files deleted in the work tree are not part of it.
      [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
    done |
    tar -c --null -T - -f - | tar -x -C "$source" -f -
else
  tar -c --exclude='./build*' --exclude=./demo-output --exclude=./bench-output -f - . | tar -x -C "$source" -f -
fi

cd "$source"
env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc -b
