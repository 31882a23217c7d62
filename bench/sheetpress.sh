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

# A GOB bank of `count` images of width x height, each of its own pattern,
# of indices 1 to `colours` - 1 (default 256).
make_bank() {
  python3 - "$@" <<'PY'
import struct, sys
name, count, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
colours = int(sys.argv[5]) if len(sys.argv) > 5 else 256
with open(name, "wb") as out:
    out.write(struct.pack("<h", count))
    offset = 2 + 4 * count
    record = 8 + width * height
    for i in range(count):
        out.write(struct.pack("<I", offset + i * record))
    row = bytes((k * 7) % (colours - 1) + 1 for k in range(width))
    for i in range(count):
        out.write(struct.pack("<hhhh", width, height, 0, 0))
        out.write(row * height)
PY
}

# Runs the command, prints "seconds MiB"; a run that fails says so instead,
# with what it printed.
measure() {
  if ! /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out"; then
    echo "failed: $* ($(tail -n 3 "$work/out" | tr '\n' ' '))" >&2
    echo "failed 0"
    return
  fi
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

# Sheets that editors write of the huge bank, each built through the
# palette: a 1-bit, 4-plane PCX picture of 16 colours and a 16-bit RGBA PNG,
# both compressed to a few MB; and the huge sheet with a description of 60
# records of 8192 x 8192 that all overlap, checked.
make_bank planes.gob 2 16382 8190 16
"$press" -u planes "$palette" > /dev/null
"$press" -u --png huge "$palette" > /dev/null
python3 - "$palette" <<'PY'
import re, struct, sys, zlib
palette = open(sys.argv[1], "rb").read()
side = 16384

def rectangles(description):
    text = open(description).read()
    keys = lambda key: [int(v) for v in re.findall(r"^" + key + r": (\d+)$", text, re.M)]
    return list(zip(keys("x"), keys("y"), keys("width"), keys("height")))

def rows(description, pattern):
    """Each row of the sheet as its indices, the same object for equal rows."""
    blank = bytes(side)
    drawn = {}
    for y in range(side):
        row = blank
        for x0, y0, w, h in rectangles_of[description]:
            if y0 <= y < y0 + h:
                key = (x0, w)
                if key not in drawn:
                    drawn[key] = bytes(x0) + pattern(w) + bytes(side - x0 - w)
                row = drawn[key]
        yield row

rectangles_of = {d: rectangles(d) for d in ("planes.txt", "huge.txt")}

def run_length(line):
    out = bytearray()
    i = 0
    while i < len(line):
        j = i
        while j < len(line) and j - i < 63 and line[j] == line[i]:
            j += 1
        if j - i > 1 or line[i] >= 192:
            out += bytes((192 | (j - i), line[i]))
        else:
            out.append(line[i])
        i = j
    return bytes(out)

# 1 bit in 4 planes, the header holding the palette's first 16 colours.
header = bytearray(128)
header[0:4] = bytes((10, 5, 1, 1))
struct.pack_into("<HHHH", header, 4, 0, 0, side - 1, side - 1)
header[16:64] = palette[:48]
header[65] = 4
struct.pack_into("<HH", header, 66, side // 8, 1)
encoded = {}
with open("planes.pcx", "wb") as out:
    out.write(header)
    for row in rows("planes.txt", lambda w: bytes((k * 7) % 15 + 1 for k in range(w))):
        if id(row) not in encoded:
            planes = b""
            for plane in range(4):
                bits = bytearray(side // 8)
                for x, index in enumerate(row):
                    if index >> plane & 1:
                        bits[x // 8] |= 128 >> (x % 8)
                planes += bytes(bits)
            encoded[id(row)] = run_length(planes)
        out.write(encoded[id(row)])

# 16 bits of red, green, blue and alpha, each pixel opaque; a row like the
# one above it is filtered as Up, all zeros.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
wide = [bytes(c for c in palette[3 * n:3 * n + 3] for _ in range(2)) + b"\xff\xff" for n in range(256)]
pack = zlib.compressobj(9)
body = []
previous = None
for row in rows("huge.txt", lambda w: bytes((k * 7) % 255 + 1 for k in range(w))):
    line = b"\x02" + bytes(8 * side) if row is previous else b"\x00" + b"".join(wide[i] for i in row)
    body.append(pack.compress(line))
    previous = row
body.append(pack.flush())
with open("rgba.png", "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 16, 6, 0, 0, 0)))
    out.write(chunk(b"IDAT", b"".join(body)))
    out.write(chunk(b"IEND", b""))

# 60 records of 8192 x 8192 down a diagonal, each sharing pixels with all.
with open("overlaps.txt", "w") as out:
    out.write("num_images: 60\n")
    for n in range(60):
        out.write(f"\nimage: {n + 1}\nx: {64 * n}\ny: {64 * n}\nwidth: 8192\nheight: 8192\nhotspot_x: 0\nhotspot_y: 0\n")
PY
cp huge.txt rgba.txt
cp huge.pcx overlaps.pcx
sheet_pixels=$((16384 * 16384))
for step in "PCX 1 bit 4 planes: -p build|-p $palette planes" \
            "PNG indexed: build|--png huge" \
            "PNG indexed: -p build|--png -p $palette huge" \
            "PNG 16-bit RGBA: -p build|--png -p $palette rgba" \
            "60 overlaps: --check|--check overlaps"; do
  IFS='|' read -r what args <<< "$step"
  # shellcheck disable=SC2086
  read -r seconds mib < <(measure "$press" $args)
  printf '%-28s %10s %10s %14s\n' "$what" "$seconds" "$mib" \
    "$(python3 -c "print(f'{$mib * 1048576 / $sheet_pixels:.2f}')")"
done
