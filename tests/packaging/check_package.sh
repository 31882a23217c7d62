#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian package that `make package` made: its control fields,
# that it holds the programs, their pages, its copyright file, changelog and
# lintian overrides and nothing else; that lintian finds nothing but the
# overridden tags; that its programs have every hardening feature of
# Debian's build flags; that packing the same build again gives the same
# file byte for byte; and that each program, unpacked into a scratch root
# with dpkg -x, runs its usage case there with the exact output and status.
# Usage: check_package.sh PACKAGE_DIR BUILD_DIR   (BUILD_DIR: where it was made)
set -uo pipefail
debs=("$1"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one .deb in $1, found: ${debs[*]}" >&2
  exit 1
fi
deb=$(realpath "${debs[0]}")
build=$(realpath "$2")
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "$*" >&2; failed=1; }

programs=(boingle-sheetpress boingle-archive boingle-extract reelwright_renderer audioreport boingle-sample-bank)
doc=./usr/share/doc/boingle-tools

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = boingle-tools ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
version=$(dpkg-parsechangelog -l "$top/docs/package/changelog" -SVersion)
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), but the changelog's latest entry is $version"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
field Maintainer | grep -q '<.*@.*>' || fail "Maintainer has no address: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# What the programs link, as dpkg-shlibdeps found it.
for library in libc6 libstdc++6 libmlt7 libopenal1 libpng16-16; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$library\( \|$\)" || fail "Depends lacks $library: $depends"
done

# Contents: exactly the programs, their gzip'd pages and the package's own files.
expected=$( (for p in "${programs[@]}"; do echo "./usr/bin/$p"; echo "./usr/share/man/man1/$p.1.gz"; done
             echo "$doc/copyright"; echo "$doc/changelog.gz"; echo ./usr/share/lintian/overrides/boingle-tools) |
           sort)
found=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
[ "$found" = "$expected" ] || fail "package contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$found"))"

# Nothing but the tags that the package overrides, each with its reason.
# (lintian warns when run as root; that line is no finding.)
lintian -I -E --pedantic "$deb" >"$scratch/lintian" 2>"$scratch/lintian.err"
status=$?
[ $status -eq 0 ] || fail "lintian exited with status $status: $(cat "$scratch/lintian.err")"
[ ! -s "$scratch/lintian" ] || fail "lintian -I -E --pedantic reports:"$'\n'"$(cat "$scratch/lintian")"
lintian -I -E --pedantic --show-overrides "$deb" >"$scratch/overrides" 2>/dev/null
# lintian shows an override's comment as an N: line just above it.
unexplained=$(awk '/^O: / && previous !~ /^N: ./ { print } { previous = $0 }' "$scratch/overrides")
[ -z "$unexplained" ] || fail "overridden tags without a reason:"$'\n'"$unexplained"
grep -qx 'O: boingle-tools: spelling-error-in-binary occured occurred \[usr/bin/audioreport\]' "$scratch/overrides" ||
  fail "the override of audioreport's documented \"occured\" is not in use:"$'\n'"$(cat "$scratch/overrides")"

# Dates no later than the source's, and a second packing of the same build
# gives the same bytes.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null ||
  dpkg-parsechangelog -l "$top/docs/package/changelog" -STimestamp)}
late=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk -v e="$(date -u -d "@$epoch" '+%F %T')" '$4" "$5 > e')
[ -z "$late" ] || fail "files dated after SOURCE_DATE_EPOCH ($epoch):"$'\n'"$late"
(cd "$build" && cpack -B "$scratch/again" >"$scratch/cpack.log" 2>&1) || fail "packing again failed: $(cat "$scratch/cpack.log")"
cmp "$deb" "$scratch/again/$(basename "$deb")" >&2 || fail "a second packing of the same build differs"

root=$scratch/root
dpkg -x "$deb" "$root" || { echo "dpkg -x failed" >&2; exit 1; }
bin=$root/usr/bin
zcat "$root/$doc/changelog.gz" | cmp -s - "$top/docs/package/changelog" || fail "changelog.gz is not docs/package/changelog"
# Every hardening feature of Debian 12's dpkg-buildflags; it has no
# control-flow protection flag.
hardening=$(hardening-check --nocfprotection "${programs[@]/#/$bin/}" 2>&1) ||
  fail "hardening-check:"$'\n'"$hardening"
for p in "${programs[@]}"; do
  file -b "$bin/$p" | grep -q 'ELF.*executable.*, stripped' || fail "$p: not a stripped executable: $(file -b "$bin/$p")"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l "$root/usr/share/man/man1/$p.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$p.1.gz warns: $warnings"
done

# run NAME EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR [ENV...]
# Runs the unpacked program without arguments in an empty directory, which
# must stay empty.
run() {
  local program=$1 status=$2 out=$3 err=$4
  shift 4
  local dir
  dir=$(mktemp -d "$scratch/run.XXXXXX")
  (cd "$dir" && env "$@" "$bin/$program" >"$scratch/out" 2>"$scratch/err")
  local got=$?
  [ $got -eq "$status" ] || fail "$program $*: status $got, expected $status"
  [ "$(cat "$scratch/out"; echo .)" = "$out." ] || fail "$program $*: standard output:"$'\n'"$(cat "$scratch/out")"
  [ "$(cat "$scratch/err"; echo .)" = "$err." ] || fail "$program $*: standard error:"$'\n'"$(cat "$scratch/err")"
  [ -z "$(ls -A "$dir")" ] || fail "$program $*: left files: $(ls -A "$dir")"
}

renderer_usage='Usage: reelwright_renderer [ -group [ name=value ]* ]
             [ -consumer id[:arg] [ name=value ]* ]
             [ -filter filter[:arg] [ name=value ] * ]
             [ -attach filter[:arg] [ name=value ] * ]
             [ -mix length [ -mixer transition ]* ]
             [ -transition id[:arg] [ name=value ] * ]
             [ -blank frames ]
             [ -track ]
             [ -split relative-frame ]
             [ -join clips ]
             [ -repeat times ]
             [ producer [ name=value ] * ]+
'
run boingle-sheetpress 1 $'Usage: sheetpress [-u] <file> [palette.pcx]\n\t-u to unpack the gob\n' ''
run boingle-archive 1 $'You must specify output filename with -o\n' ''
run boingle-extract 1 $'dumbass, specify filename to unpack\n' ''
run reelwright_renderer 0 '' "$renderer_usage"
# audioreport takes no arguments: its cases are a device and none.
run audioreport 255 $'No default audio device available.\n' '' ALSOFT_DRIVERS=no_such_output
run boingle-sample-bank 1 '' $'Usage: boingle-sample-bank BANK.gob [PALETTE.pcx]\n'

(cd "$scratch" && ALSOFT_DRIVERS=null "$bin/audioreport" >"$scratch/report" 2>/dev/null)
status=$?
keys=$(sed 's/ = .*//' "$scratch/report" | tr '\n' ' ')
[ $status -eq 0 ] || fail "audioreport on the null output: status $status"
[ "$keys" = "AL_VENDOR AL_RENDERER AL_VERSION AL_EXTENSIONS  ALC_DEVICE_SPECIFIER ALC_MAJOR_VERSION ALC_MINOR_VERSION ALC_EXTENSIONS ALC_DEFAULT_DEVICE_SPECIFIER " ] ||
  fail "audioreport on the null output:"$'\n'"$(cat "$scratch/report")"

[ $failed -eq 0 ] &&
  echo "package $deb: contents, Depends, lintian, hardening, a second packing and every program's usage case are as expected"
exit $failed
