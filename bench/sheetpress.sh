#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Time and peak memory of boingle-sheetpress on two large banks: (a) two
# images of 16382 x 8190, a 16384 x 16384 sheet, and (b) 10,000 images of
# 16 x 16. For each: the unpack, the plain build, and the build through the
# palette (-p), which finds every pixel's index by its colour. Prints wall seconds, peak resident
# memory in MiB, and that memory over the sheet's pixels (bytes a pixel):
# there is no peer program for this format, so the figure to watch is the
# last one, which a build that keeps every pixel's colour beside its index
# drives up.
#
# Usage: bench/sheetpress.sh [BUILD_DIR]
#   BENCH_DIR=dir   where to work (default: a fresh directory in /tmp)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
press="$build/sheet_converter/boingle-sheetpress"
for tool in "$press" /usr/bin/time python3; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
work=$(mktemp -d "${BENCH_DIR:-/tmp}/sheetpress-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A GOB bank of `count` images of width x height, each of its own pattern.
make_bank() {
  python3 - "$@" <<'PY'
import struct, sys
name, count, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
with open(name, "wb") as out:
    out.write(struct.pack("<h", count))
    offset = 2 + 4 * count
    record = 8 + width * height
    for i in range(count):
        out.write(struct.pack("<I", offset + i * record))
    row = bytes((k * 7) % 255 + 1 for k in range(width))
    for i in range(count):
        out.write(struct.pack("<hhhh", width, height, 0, 0))
        out.write(row * height)
PY
}

# Runs the command, prints "seconds MiB".
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null
  read -r seconds kib < "$work/time"
  echo "$seconds $((kib / 1024))"
}

printf '%-28s %10s %10s %14s\n' step seconds MiB bytes/pixel
for set in huge many; do
  case $set in
    huge) make_bank $set.gob 2 16382 8190 ;;
    many) make_bank $set.gob 10000 16 16 ;;
  esac
  palette=$work/palette.pal
  python3 -c "import sys; sys.stdout.buffer.write(bytes((n * 3 + c) % 256 for n in range(256) for c in range(3)))" > "$palette"
  read -r seconds mib < <(measure "$press" -u "$set" "$palette")
  pixels=$(python3 -c "
import struct
d = open('$set.pcx', 'rb').read(12)
print((struct.unpack('<H', d[8:10])[0] + 1) * (struct.unpack('<H', d[10:12])[0] + 1))")
  per_pixel() { python3 -c "print(f'{$1 * 1048576 / $pixels:.2f}')"; }
  printf '%-28s %10s %10s %14s\n' "$set: unpack" "$seconds" "$mib" "$(per_pixel "$mib")"
  read -r seconds mib < <(measure "$press" "$set")
  printf '%-28s %10s %10s %14s\n' "$set: build" "$seconds" "$mib" "$(per_pixel "$mib")"
  read -r seconds mib < <(measure "$press" -p "$palette" "$set")
  printf '%-28s %10s %10s %14s\n' "$set: -p build" "$seconds" "$mib" "$(per_pixel "$mib")"
done
