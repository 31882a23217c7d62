#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws a small sprite bank, unpacks it to a sprite sheet with
# boingle-sheetpress, builds it back and checks that the rebuilt bank is the
# same file; does the same through a PNG sheet; then saves the sheet as
# truecolour, as image editors do, and builds it through the palette. Usage: scripts/demo-sheet_converter.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
sheetpress="$build/sheet_converter/boingle-sheetpress"
sample="$build/sheet_converter/boingle-sample-bank"

cd "$out"
rm -f original.gob colours.pcx sprites.gob sprites.pcx sprites.txt sprites-preview.png truecolour.* png-sheet.*
"$sample" original.gob colours.pcx
count=$(od -An -tu2 -N2 original.gob | tr -d ' ')
echo "sheet_converter: drew a bank of $count sprites: $out/original.gob"

cp original.gob sprites.gob
"$sheetpress" -u sprites colours.pcx
echo "sheet_converter: unpacked it with the palette of colours.pcx:"
echo "  $out/sprites.pcx (the sheet picture)"
echo "  $out/sprites.txt (the sheet description)"

rm sprites.gob
"$sheetpress" sprites | sed 's/^/sheet_converter: boingle-sheetpress says: /'
if cmp -s original.gob sprites.gob; then
  echo "sheet_converter: rebuilt $out/sprites.gob is the same as original.gob, byte for byte"
else
  echo "sheet_converter: rebuilt sprites.gob differs from original.gob" >&2
  exit 1
fi

cp original.gob png-sheet.gob
"$sheetpress" -u --png png-sheet colours.pcx
rm png-sheet.gob
"$sheetpress" --png png-sheet | sed 's/^/sheet_converter: boingle-sheetpress --png says: /'
if cmp -s original.gob png-sheet.gob; then
  echo "sheet_converter: $out/png-sheet.gob, built from the PNG sheet $out/png-sheet.png, is the same"
else
  echo "sheet_converter: png-sheet.gob differs from original.gob" >&2
  exit 1
fi

if command -v convert >/dev/null; then
  convert sprites.pcx sprites-preview.png
  echo "sheet_converter: a PNG view of the sheet: $out/sprites-preview.png"

  # A truecolour picture has colours, not palette indices: -p finds each
  # pixel's index in the palette it was drawn with.
  convert sprites.pcx -type TrueColor PCX:truecolour.pcx
  cp sprites.txt truecolour.txt
  "$sheetpress" -p colours.pcx truecolour | sed 's/^/sheet_converter: boingle-sheetpress -p says: /'
  if cmp -s original.gob truecolour.gob; then
    echo "sheet_converter: $out/truecolour.gob, built through the palette from a truecolour sheet, is the same"
  else
    echo "sheet_converter: truecolour.gob differs from original.gob" >&2
    exit 1
  fi
fi
