#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch DESTDIR under a chosen prefix, checks
# that exactly the expected files arrive and work, then uninstalls from the
# install manifest and checks that they are gone.
# Usage: check_install.sh BUILD_DIR UNINSTALL_SCRIPT EXPECTED_FILE...
# (expected files relative to the prefix)
set -uo pipefail
build=$1
uninstall=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
prefix=/opt/boingle
failed=0
fail() { echo "$*" >&2; failed=1; }

# Components keep this manifest apart from the one a user's own install writes.
manifest=$build/install_manifest_Unspecified.txt
if ! DESTDIR=$root cmake --install "$build" --prefix "$prefix" --component Unspecified >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  exit 1
fi

expected=$(for f in "$@"; do echo "$root$prefix/$f"; done | sort)
found=$(find "$root" -type f | sort)
[ "$found" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$found"))"
listed=$( (cat "$manifest"; echo) | sed '/^$/d' | sort)
[ "$listed" = "$(for f in "$@"; do echo "$prefix/$f"; done | sort)" ] ||
  fail "the manifest does not list the installed files: $listed"

for f in "$@"; do
  path=$root$prefix/$f
  case $f in
    bin/*) [ -x "$path" ] || fail "$f is not executable" ;;
    */man1/*.gz)
      gzip -t "$path" 2>/dev/null || fail "$f is not a gzip file"
      warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l "$path" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "installed $f warns: $warnings"
      ;;
  esac
done
# An installed program runs from its new place.
if [ -x "$root$prefix/bin/boingle-archive" ]; then
  out=$("$root$prefix/bin/boingle-archive"); status=$?
  [ "$out" = "You must specify output filename with -o" ] && [ $status -eq 1 ] ||
    fail "installed boingle-archive: status $status, output: $out"
fi

DESTDIR=$root "$uninstall" "$manifest" >"$scratch/uninstall.log" || fail "uninstall failed: $(cat "$scratch/uninstall.log")"
left=$(find "$root" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"
[ "$(grep -c '^removed ' "$scratch/uninstall.log")" -eq $# ] || fail "uninstall did not report every file"
# A second uninstall finds nothing to remove and still succeeds.
[ -z "$(DESTDIR=$root "$uninstall" "$manifest")" ] || fail "a second uninstall removed something"
rm -f "$manifest"
DESTDIR=$root "$uninstall" "$manifest" 2>/dev/null && fail "uninstall without a manifest succeeded"
exit $failed
