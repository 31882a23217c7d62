#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packs a few member files made here into a datafile, lists and extracts it
# into a fresh directory and compares. Usage: scripts/demo-archive.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
archive="$build/archive/boingle-archive"
extract="$build/archive/boingle-extract"

rm -rf "$out/members" "$out/extracted"
mkdir -p "$out/members/gfx" "$out/extracted/gfx"
cd "$out/members"
printf 'Boingle resource archive demo\n' > readme.txt
printf 'level 1\nlevel 2\nlevel 3\n' > levels.cfg
head -c 5000 /dev/urandom > gfx/tile.bin
: > empty.dat
head -c 70000 /dev/urandom > sound.raw

echo "== boingle-archive"
"$archive" -o "$out/game.dat" readme.txt levels.cfg gfx/tile.bin empty.dat sound.raw | tee "$out/archive.log"

echo "== boingle-extract"
cd "$out/extracted"
"$extract" "$out/game.dat" | tee "$out/extract.log"

echo "== comparing"
for member in readme.txt levels.cfg gfx/tile.bin empty.dat sound.raw; do
  cmp "$out/members/$member" "$out/extracted/$member"
  echo "$member: identical"
done

echo
echo "archive demo: datafile $out/game.dat ($(stat -c %s "$out/game.dat") bytes),"
echo "  members in $out/members, extracted copies in $out/extracted, logs in $out/*.log"
