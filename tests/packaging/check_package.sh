#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian packages that `make package` made in PACKAGE_DIR: that
# there is one per kind of program, each depending only on the libraries
# its programs link, a metapackage and a -dbgsym for each; their control
# fields and contents; that lintian --pedantic finds nothing but the
# overridden tags; that hardening-check passes on every program; that the
# versions, the pages' dates and the files' dates are the changelog's; that
# each program, unpacked into a scratch root with dpkg -x, runs there with
# the exact output and status; that the source package is lintian clean too;
# and that two more builds, one from a clone
# under umask 022 and one from `git archive` under umask 002, give the same
# packages byte for byte (in a git clone only: they build what is committed,
# with the work tree's changes to tracked files).
# Usage: check_package.sh PACKAGE_DIR
set -uo pipefail
packages=$(realpath "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "$*" >&2; failed=1; }

changelog=$top/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -SVersion)
epoch=$(dpkg-parsechangelog -l "$changelog" -STimestamp)
release_date=$(date -u -d "@$epoch" +%F)
arch=$(dpkg --print-architecture)

# Each binary package, its programs, and the libraries it must and must not
# depend on.
declare -A programs=(
  [boingle-sheet-tools]="boingle-sheetpress boingle-sample-bank"
  [boingle-archive-tools]="boingle-archive boingle-extract"
  [reelwright-renderer]="reelwright_renderer"
  [boingle-audioreport]="audioreport"
)
declare -A linked=(
  [boingle-sheet-tools]="libpng16-16"
  [boingle-archive-tools]=""
  [reelwright-renderer]="libmlt7"
  [boingle-audioreport]="libopenal1"
)
libraries="libpng16-16 libmlt7 libopenal1"

expected_debs=$( (echo "boingle-tools_${version}_all.deb"
                  for p in "${!programs[@]}"; do
                    echo "${p}_${version}_$arch.deb"
                    echo "$p-dbgsym_${version}_$arch.deb"
                  done) | sort)
found_debs=$(cd "$packages" && ls -- *.deb 2>/dev/null | sort)
if [ "$found_debs" != "$expected_debs" ]; then
  echo "packages in $packages differ:"$'\n'"$(diff <(echo "$expected_debs") <(echo "$found_debs"))" >&2
  exit 1
fi
deb() { echo "$packages/$1_${version}_$2.deb"; }
field() { dpkg-deb -f "$1" "$2"; }
contents() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sort; }
depends_on() { field "$1" Depends | tr ',' '\n' | grep -q "^ *$2\( \|$\)"; }

# Control fields, dependencies and contents.
for name in boingle-tools "${!programs[@]}"; do
  a=$arch
  [ $name = boingle-tools ] && a=all
  d=$(deb $name $a)
  [ "$(field "$d" Version)" = "$version" ] || fail "$name: Version $(field "$d" Version), the changelog's is $version"
  [ "$(field "$d" Section)" = utils ] || fail "$name: Section $(field "$d" Section)"
  field "$d" Maintainer | grep -q '<.*@.*>' || fail "$name: Maintainer has no address"
  [ -n "$(field "$d" Description)" ] || fail "$name: no Description"
  doc=./usr/share/doc/$name
  expected=$( (echo "$doc/copyright"; echo "$doc/changelog.gz"
               for p in ${programs[$name]:-}; do
                 echo "./usr/bin/$p"
                 echo "./usr/share/man/man1/$p.1.gz"
                 echo "./usr/share/bash-completion/completions/$p"
               done
               [ $name = boingle-audioreport ] && echo ./usr/share/lintian/overrides/boingle-audioreport) | sort)
  [ "$(contents "$d")" = "$expected" ] ||
    fail "$name: contents differ:"$'\n'"$(diff <(echo "$expected") <(contents "$d"))"
  if [ $name = boingle-tools ]; then
    for p in "${!programs[@]}"; do
      depends_on "$d" "$p" || fail "boingle-tools does not depend on $p: $(field "$d" Depends)"
    done
    continue
  fi
  for library in $libraries; do
    if [[ " ${linked[$name]} " == *" $library "* ]]; then
      depends_on "$d" $library || fail "$name does not depend on $library: $(field "$d" Depends)"
    else
      depends_on "$d" $library && fail "$name depends on $library, which none of its programs links"
    fi
  done
  dbgsym=$(deb $name-dbgsym $arch)
  [ "$(field "$dbgsym" Depends)" = "$name (= $version)" ] || fail "$name-dbgsym: Depends $(field "$dbgsym" Depends)"
done

# Nothing but the tags that the packages override, each with its reason.
# (lintian warns when run as root; that line is no finding.)
changes=$(ls "$packages"/*.changes)
lintian -I -E --pedantic "$changes" >"$scratch/lintian" 2>"$scratch/lintian.err"
status=$?
[ $status -eq 0 ] || fail "lintian exited with status $status: $(cat "$scratch/lintian.err")"
[ ! -s "$scratch/lintian" ] || fail "lintian -I -E --pedantic reports:"$'\n'"$(cat "$scratch/lintian")"
lintian -I -E --pedantic --show-overrides "$changes" >"$scratch/overrides" 2>/dev/null
# lintian shows an override's comment as an N: line just above it.
unexplained=$(awk '/^O: / && previous !~ /^N: ./ { print } { previous = $0 }' "$scratch/overrides")
[ -z "$unexplained" ] || fail "overridden tags without a reason:"$'\n'"$unexplained"
grep -qx 'O: boingle-audioreport: spelling-error-in-binary occured occurred \[usr/bin/audioreport\]' "$scratch/overrides" ||
  fail "the override of audioreport's documented \"occured\" is not in use:"$'\n'"$(cat "$scratch/overrides")"

# No member dated after the changelog's latest entry.
for d in "$packages"/*.deb; do
  late=$(dpkg-deb --fsys-tarfile "$d" | TZ=UTC tar -tv --full-time |
    awk -v e="$(date -u -d "@$epoch" '+%F %T')" '$4" "$5 > e')
  [ -z "$late" ] || fail "$(basename "$d"): files dated after the changelog's entry:"$'\n'"$late"
done

root=$scratch/root
for d in "$packages"/*.deb; do
  dpkg -x "$d" "$root" || { echo "dpkg -x $d failed" >&2; exit 1; }
done
bin=$root/usr/bin
all_programs=(${programs[@]})
zcat "$root/usr/share/doc/boingle-tools/changelog.gz" | cmp -s - "$changelog" ||
  fail "changelog.gz is not debian/changelog"
hardening=$(hardening-check "${all_programs[@]/#/$bin/}" 2>&1) || fail "hardening-check:"$'\n'"$hardening"
for p in "${all_programs[@]}"; do
  file -b "$bin/$p" | grep -q 'ELF.*executable.*, stripped' || fail "$p: not a stripped executable: $(file -b "$bin/$p")"
  id=$(file -b "$bin/$p" | sed -n 's/.*BuildID\[sha1\]=\([0-9a-f]*\).*/\1/p')
  [ -f "$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "$p: no debug symbols for build ID $id"
  page=$root/usr/share/man/man1/$p.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$p.1.gz warns: $warnings"
  zcat "$page" | grep -m 1 '^\.TH' | grep -q "^\.TH [A-Z_-]* 1 $release_date \"boingle tools $version\"" ||
    fail "$p.1.gz: its .TH line is not dated $release_date for $version: $(zcat "$page" | grep -m 1 '^\.TH')"
  out=$("$bin/$p" --version 2>/dev/null)
  [ "$(head -n 1 <<<"$out")" = "$p (boingle tools) $version" ] || fail "$p --version: $out"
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

run boingle-archive 1 $'You must specify output filename with -o\n' ''
run boingle-extract 1 $'dumbass, specify filename to unpack\n' ''
run audioreport 255 $'No default audio device available.\n' '' ALSOFT_DRIVERS=no_such_output
run boingle-sample-bank 1 '' $'Usage: boingle-sample-bank BANK.gob [PALETTE.pcx]\n'
# The sheet converter's and the renderer's usage: their first line.
usage=$(cd "$scratch" && "$bin/boingle-sheetpress" 2>&1)
[[ $usage == Usage:\ * ]] || fail "boingle-sheetpress without arguments prints no usage: $usage"
usage=$(cd "$scratch" && "$bin/reelwright_renderer" 2>&1)
[[ $usage == "Usage: reelwright_renderer "* ]] || fail "reelwright_renderer without arguments prints no usage: $usage"

(cd "$scratch" && ALSOFT_DRIVERS=null "$bin/audioreport" >"$scratch/report" 2>/dev/null)
status=$?
keys=$(sed 's/ = .*//' "$scratch/report" | tr '\n' ' ')
[ $status -eq 0 ] || fail "audioreport on the null output: status $status"
[ "$keys" = "AL_VENDOR AL_RENDERER AL_VERSION AL_EXTENSIONS  ALC_DEVICE_SPECIFIER ALC_MAJOR_VERSION ALC_MINOR_VERSION ALC_EXTENSIONS ALC_DEFAULT_DEVICE_SPECIFIER " ] ||
  fail "audioreport on the null output:"$'\n'"$(cat "$scratch/report")"

# The same packages from a clone and from `git archive`, under two umasks.
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
  commit=$(git -C "$top" stash create)
  commit=${commit:-$(git -C "$top" rev-parse HEAD)}
  (umask 022 && git clone -q --shared --no-checkout "$top" "$scratch/clone" &&
    git -C "$scratch/clone" checkout -q --detach "$commit" &&
    "$scratch/clone/scripts/build-package.sh" "$scratch/from-clone") >"$scratch/clone.log" 2>&1 ||
    fail "the build from a clone failed:"$'\n'"$(tail -n 30 "$scratch/clone.log")"
  mkdir "$scratch/archive"
  (umask 002 && git -C "$top" archive --format=tar "$commit" | tar -x -C "$scratch/archive" &&
    "$scratch/archive/scripts/build-package.sh" "$scratch/from-archive") >"$scratch/archive.log" 2>&1 ||
    fail "the build from git archive failed:"$'\n'"$(tail -n 30 "$scratch/archive.log")"
  # The source package, as `dpkg-source -b` makes it from the same tree.
  source=$scratch/source/boingle-tools-$version
  mkdir -p "$source"
  (git -C "$top" archive --format=tar "$commit" | tar -x -C "$source" &&
    cd "$source" && dpkg-source -b . >"$scratch/source.log" 2>&1) ||
    fail "dpkg-source -b failed:"$'\n'"$(cat "$scratch/source.log")"
  dsc=$scratch/source/boingle-tools_$version.dsc
  lintian -I -E --pedantic "$dsc" >"$scratch/lintian" 2>/dev/null ||
    fail "lintian on the source package exited with status $?"
  [ ! -s "$scratch/lintian" ] || fail "lintian -I -E --pedantic on the source reports:"$'\n'"$(cat "$scratch/lintian")"
  unexplained=$(lintian -I -E --pedantic --show-overrides "$dsc" 2>/dev/null |
    awk '/^O: / && previous !~ /^N: ./ { print } { previous = $0 }')
  [ -z "$unexplained" ] || fail "source tags overridden without a reason:"$'\n'"$unexplained"
  for d in $expected_debs; do
    cmp "$scratch/from-clone/$d" "$scratch/from-archive/$d" >&2 ||
      fail "$d: the build from a clone under umask 022 and from git archive under umask 002 differ"
  done
fi

[ $failed -eq 0 ] &&
  echo "packages in $packages: contents, Depends, lintian, hardening, dates, every program, and the same bytes from a clone and from git archive"
exit $failed
