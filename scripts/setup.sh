#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (when missing),
# then configures and builds into BUILD_DIR (default: build): everything, or
# only the targets listed in DUNMARROW_BUILD_TARGETS (and what they need).
# Usage: scripts/setup.sh [--tests] [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl1.2-dev libsdl-mixer1.2-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libfreetype-dev fonts-dejavu-core
  libvorbis-dev libogg-dev libenet-dev googletest libgtest-dev libbenchmark-dev)
TEST_PACKAGES=(clang libclang-rt-14-dev xvfb xauth xdotool x11-utils sox
  libsdl1.2-compat appstream desktop-file-utils man-db dpkg-dev debhelper lintian)

want=("${BUILD_PACKAGES[@]}")
if [ "${1:-}" = "--tests" ]; then
  want+=("${TEST_PACKAGES[@]}")
  shift
fi

missing=()
for package in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir="${1:-build}"
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
targets=()
for target in ${DUNMARROW_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
