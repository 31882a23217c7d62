#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every manual page, as the build made it, renders without a single warning
# through groff and through man, names the build's version and has the
# sections a reader looks for; with --lint instead, it passes mandoc's lint
# and has its REPORTING BUGS and COPYRIGHT sections, in man-pages(7) order.
# Usage: check_pages.sh VERSION PAGE...   or   check_pages.sh --lint PAGE...
set -uo pipefail
version=$1
shift
[ $# -gt 0 ] || { echo "no pages given" >&2; exit 1; }
failed=0
fail() { echo "$page: $*" >&2; failed=1; }

man_pages_order="NAME,SYNOPSIS,CONFIGURATION,DESCRIPTION,OPTIONS,EXIT STATUS,RETURN VALUE,ERRORS,ENVIRONMENT,\
FILES,ATTRIBUTES,VERSIONS,STANDARDS,HISTORY,NOTES,CAVEATS,BUGS,EXAMPLES,AUTHORS,REPORTING BUGS,COPYRIGHT,SEE ALSO"
if [ "$version" = --lint ]; then
  for page in "$@"; do
    # mandoc names the page in its messages.
    lint=$(mandoc -Tlint "$page" 2>&1)
    [ -z "$lint" ] || fail "mandoc -Tlint:"$'\n'"$lint"
    for section in "REPORTING BUGS" COPYRIGHT; do
      grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "has no $section section"
    done
    # The sections that man-pages(7) orders come in its order; others may
    # stand anywhere between them.
    order=$(sed -n 's/^\.SH "\?\([^"]*\)"\?$/\1/p' "$page" | awk -v known="$man_pages_order" '
      BEGIN { n = split(known, k, ","); for (i = 1; i <= n; i++) rank[k[i]] = i }
      ($0 in rank) { if (rank[$0] < last) print last_name " before " $0; last = rank[$0]; last_name = $0 }')
    [ -z "$order" ] || fail "sections out of the man-pages(7) order: $order"
  done
  exit $failed
fi

for page in "$@"; do
  warnings=$(groff -ww -z -man "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns: $warnings"
  # A line longer than the terminal means an unbreakable run of text.
  long=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null | perl -CS -ne 'print if length > 80')
  [ -z "$long" ] || fail "lines wider than 80 columns: $long"

  name=$(basename "$page" .1)
  grep -m 1 "^\.TH" "$page" | grep -q "^\.TH ${name^^} 1 .*\"boingle tools $version\"" ||
    fail "its .TH line does not name ${name^^}, section 1 and boingle tools $version"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "has no $section section"
  done
  grep -q "^$name \\\\- " "$page" || fail "its NAME line does not start with \"$name \\- \""
  # Pages of this set that it refers to exist beside it.
  for ref in $(sed 's/\\%//g; s/\\-/-/g' "$page" | grep -o '^\.BR [a-z_-]* (1)' | awk '{print $2}'); do
    case $ref in
      boingle-*|reelwright_renderer|audioreport)
        [ -f "$(dirname "$page")/$ref.1" ] || fail "refers to $ref(1), which does not exist" ;;
    esac
  done
done
exit $failed
