#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each program's bash completion, loaded as bash-completion loads it (with
# extglob on), completes its options and the kinds of file each option and
# operand takes, in a scratch directory of such files.
# Usage: check_completions.sh COMPLETIONS_DIR PROGRAM...
# (with boingle-archive and boingle-extract on PATH, the member names too)
set -uo pipefail
completions=$(realpath "$1")
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

for program in "$@"; do
  [ -f "$completions/$program" ] || { echo "$program: no bash completion" >&2; failed=1; }
done

cd "$scratch" || exit 1
mkdir frames
touch sprites.gob sprites.txt sprites.pcx hero.png colours.pal game.gpl notes.md data.dat old.inigo new.melt

# complete PROGRAM WORD... : what completing the last word offers, sorted, on one line.
complete_words() {
  local program=$1
  shift
  bash -c '
    shopt -s extglob
    source "$1/$2" || exit 1
    function=$(complete -p "$2" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "
  ' bash "$completions" "$program" "$program" "$@"
}

# expect EXPECTED PROGRAM WORD...
expect() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$expected" ] || { echo "completing [$*]: expected [$expected], got [$got]" >&2; failed=1; }
}

expect '--check --export-palette --help --nearest --new --png --preview --unpack --version ' boingle-sheetpress --
expect 'frames hero sprites ' boingle-sheetpress -u ''
expect 'colours.pal frames game.gpl hero.png sprites.pcx ' boingle-sheetpress -p ''
expect 'sprites ' boingle-sheetpress sp
expect 'frames sprites.gob ' boingle-sample-bank ''
expect 'frames sprites.pcx ' boingle-sample-bank bank.gob ''
expect '--help --version ' boingle-sample-bank --
expect '--help --version -C -T -o ' boingle-archive -
expect 'frames ' boingle-archive -o x.dat -C ''
expect 'data.dat ' boingle-archive -o d
expect '--help --sync --tsv --version -C -d -n -t ' boingle-extract -
expect 'frames ' boingle-extract data.dat -C ''
expect 'data.dat ' boingle-extract -t d
expect '--all --help --version ' audioreport -
expect '' audioreport ''
expect '-profile -progress ' reelwright_renderer -pro
expect 'filter= filters ' reelwright_renderer -query fil
expect 'frames new.melt old.inigo ' reelwright_renderer -serialise ''
expect 'frames ' reelwright_renderer -repository ''
expect 'hero.png ' reelwright_renderer h
if [ -d /usr/share/mlt-7/profiles ]; then
  expect 'atsc_1080p_25 ' reelwright_renderer -profile atsc_1080p_25
fi
# After the datafile, its members by name, when boingle-extract is on PATH.
if command -v boingle-archive >/dev/null && command -v boingle-extract >/dev/null; then
  echo a >alpha.txt
  echo b >beta.txt
  boingle-archive -o members.dat alpha.txt beta.txt >/dev/null
  expect 'alpha.txt beta.txt ' boingle-extract members.dat ''
  expect 'beta.txt ' boingle-extract -d members.dat b
fi
exit $failed
