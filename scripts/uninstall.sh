#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Removes every file that an install recorded in its manifest. The manifest
# lists paths under the prefix; an install into a DESTDIR is removed with the
# same DESTDIR set.
# Usage: [DESTDIR=DIR] scripts/uninstall.sh [MANIFEST]   (default build/install_manifest.txt)
set -euo pipefail
manifest=${1:-build/install_manifest.txt}
if [ ! -f "$manifest" ]; then
  echo "uninstall: no install manifest $manifest (run make install first)" >&2
  exit 1
fi
# The manifest's last line has no line end.
while IFS= read -r path || [ -n "$path" ]; do
  [ -n "$path" ] || continue
  path=${DESTDIR:-}$path
  if [ -e "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    echo "removed $path"
  fi
done < "$manifest"
