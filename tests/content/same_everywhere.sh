#!/usr/bin/env bash
# The data folder is the same on every machine: the generator run twice, once
# as this machine is and once where the font folder holds only what
# fonts-dejavu-core installs (no condensed or other extra faces), in another
# time zone, language and start folder, must write the same bytes.
# Usage: same_everywhere.sh GENERATOR CONTENT_SOURCE
set -euo pipefail
generator=$1 source=$2
fonts=/usr/share/fonts/truetype/dejavu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Another mount namespace hides the extra faces; without the right to make one, the test cannot run here.
unshare -m true 2>/dev/null || { echo "unshare -m is not allowed here"; exit 77; }
mkdir -p "$scratch/core" "$scratch/here" "$scratch/there" "$scratch/elsewhere"
dpkg -L fonts-dejavu-core | grep '\.ttf$' | xargs -I{} cp {} "$scratch/core/"

(cd "$scratch" && TZ=UTC LC_ALL=C "$generator" "$source" "$scratch/here" > "$scratch/here.log" 2>&1) \
  || { cat "$scratch/here.log"; exit 1; }
unshare -m sh -c 'mount --bind "$1" "$2" && cd "$3" && TZ=Pacific/Kiritimati LANG=cs_CZ.UTF-8 "$4" "$5" "$6"' \
  sh "$scratch/core" "$fonts" "$scratch/elsewhere" "$generator" "$source" "$scratch/there" > "$scratch/there.log" 2>&1 \
  || { cat "$scratch/there.log"; exit 1; }
count=$(find "$scratch/here" -type f | wc -l)
[ "$count" -gt 100 ] || { echo "only $count files generated"; exit 1; }
if ! diff -r "$scratch/here" "$scratch/there" > "$scratch/diff"; then
  echo "the data differs between the two machines:"
  head -20 "$scratch/diff"
  exit 1
fi
echo "same $count files in both"
