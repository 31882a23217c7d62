#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that building needs, and with --test also
# those that the tests, the demo, the package checks and the benchmarks need;
# does nothing when all of them are already present. Not root, it uses sudo;
# with no sudo either it says what to run as root.
# Usage: scripts/install-deps.sh [--test]
set -euo pipefail

# The programs and their pages.
build_packages=(
  cmake make g++ pkg-config
  # reelwright_renderer
  libmlt-dev
  # audioreport
  libopenal-dev
)

test_packages=(
  # the unit tests (built from Debian's GoogleTest source), the 32-bit build,
  # the fuzz targets, and the peak memory measured by /usr/bin/time
  googletest g++-multilib clang libclang-rt-14-dev time
  # reelwright_renderer's data and its tests' peer and probe
  libmlt-data melt ffmpeg
  # the archive benchmark's peers (GNU tar, bsdtar, cpio)
  tar libarchive-tools cpio
  # sheet pictures edited by real image editors in the tests
  imagemagick graphicsmagick gimp netpbm python3-pil
  # manual page checks
  groff-base man-db mandoc
  # the Debian package: build flags and dpkg-shlibdeps, file for CPack,
  # lintian, and hardening-check
  dpkg-dev file lintian devscripts
  # the format check
  clang-format
)

case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  --test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "Usage: scripts/install-deps.sh [--test]" >&2; exit 1 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages; as root, run: apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
