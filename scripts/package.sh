#!/usr/bin/env bash
# Builds the Debian packages from a copy of this tree in OUT_DIR (default
# build-deb), so that the source tree stays clean and the .deb files land in
# OUT_DIR rather than beside the repository, then checks them and the source
# package with lintian.
# Usage: scripts/package.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")
rm -rf "$out"
mkdir -p "$out/src"
# Everything but build trees and git's own files.
tar --exclude='./build*' --exclude='./.git' --exclude='./obj-*' -cf - . | tar -C "$out/src" -xf -
jobs=$(nproc 2>/dev/null || echo 2)
start=$(date +%s)
# The source package first, from the clean copy, for lintian's checks of debian/.
(cd "$out/src" && dpkg-source -b .) > "$out/build.log" 2>&1 || { tail -20 "$out/build.log"; exit 1; }
(cd "$out/src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b) >> "$out/build.log" 2>&1 \
  || { tail -60 "$out/build.log"; echo "dpkg-buildpackage failed (log: $out/build.log)"; exit 1; }
echo "packages built in $(( $(date +%s) - start )) s:"
ls "$out"/*.deb
# No errors and no warnings; informational notes are shown but pass.
lintian --fail-on error,warning --info "$out"/*.changes "$out"/*.dsc
