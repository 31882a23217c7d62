#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that building needs; with --package also
# those that building the Debian packages needs, and with --test those that
# the tests, the demo, the package checks and the benchmarks need;
# does nothing when all of them are already present. Not root, it uses sudo;
# with no sudo either it says what to run as root.
# Usage: scripts/install-deps.sh [--package | --test]
set -euo pipefail

# The programs and their pages.
build_packages=(
  cmake make g++ pkg-config
  # boingle-sheetpress's PNG sheets
  libpng-dev
  # reelwright_renderer, and libxml2, through which MLT's xml consumer writes
  libmlt-dev libxml2-dev
  # audioreport
  libopenal-dev
)

# dpkg-buildpackage and debhelper, for `make package` (debian/control's
# Build-Depends are the build packages above).
package_packages=(dpkg-dev debhelper devscripts)

test_packages=(
  # the unit tests (built from Debian's GoogleTest source), the 32-bit build,
  # the fuzz targets, and the peak memory measured by /usr/bin/time
  googletest g++-multilib clang libclang-rt-14-dev time
  # the 32-bit build's libpng, from Debian's i386 packages beside the 64-bit ones
  libpng-dev:i386
  # reelwright_renderer's data and its tests' peer and probe; frei0r's
  # filters, which its tests and benchmark render with
  libmlt-data melt ffmpeg frei0r-plugins
  # the archive benchmark's peers (GNU tar, bsdtar, cpio)
  tar libarchive-tools cpio
  # sheet pictures edited by real image editors and PNG optimisers in the tests
  imagemagick graphicsmagick gimp netpbm python3-pil pngquant optipng pngcrush
  # manual page checks
  groff-base man-db mandoc
  # the Debian packages' checks: lintian, hardening-check, file
  lintian devscripts file
  # the format check
  clang-format
)

case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  --package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  --test) packages=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "Usage: scripts/install-deps.sh [--package | --test]" >&2; exit 1 ;;
esac

# A name without an architecture means the machine's own one (or "all"),
# also when the same package of another architecture is installed beside it.
native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
  case "$p" in
    *:*) arches="${p#*:}" ;;
    *) arches="$native|all" ;;
  esac
  status=$(dpkg-query -W -f='${Status} ${Architecture}\n' "$p" 2>/dev/null || true)
  grep -qE "^install ok installed ($arches)\$" <<<"$status" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Packages of another architecture need it added to dpkg before the update
# that fetches its lists.
add_i386=""
for p in "${missing[@]}"; do
  case "$p" in
    *:i386) grep -qx i386 <<<"$(dpkg --print-foreign-architectures)" || add_i386="dpkg --add-architecture i386 && " ;;
  esac
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages; as root, run: ${add_i386}apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
[ -z "$add_i386" ] || "${as_root[@]}" dpkg --add-architecture i386
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
