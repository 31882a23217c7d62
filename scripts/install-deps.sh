#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, testing, the demo and the
# benchmarks need; does nothing when all of them are already present.
set -euo pipefail

packages=(
  # build and test
  cmake make g++ g++-multilib pkg-config googletest libgtest-dev
  clang libclang-rt-14-dev valgrind time
  # reelwright_renderer, its tests and its benchmark peer
  libmlt-dev libmlt-data melt ffmpeg
  # the archive benchmark's peers (GNU tar, bsdtar, cpio)
  tar libarchive-tools cpio
  # audioreport
  libopenal-dev
  # sheet pictures edited by real image editors in the tests
  imagemagick graphicsmagick gimp netpbm python3-pil
  # manual page checks and the Debian package (dpkg-shlibdeps, file)
  groff-base man-db dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
