#!/bin/sh
# Renders spectrograms of every generated sound effect and theme into PNGs,
# plus one contact sheet of the effects, for looking at after a change.
#   content/sound/review.sh BUILD/bin OUT_DIR
# Needs sox and ImageMagick's convert.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 DATA_FOLDER OUT_DIR" >&2
  exit 2
fi
data=$1
out=$2
mkdir -p "$out"
sheet=""
for wav in "$data"/sounds/*.wav; do
  name=$(basename "$wav" .wav)
  sox "$wav" -n spectrogram -x 600 -y 257 -t "$name" -o "$out/$name.png"
  sheet="$sheet $out/$name.png"
done
# shellcheck disable=SC2086
convert $sheet -append "$out/effects.png"
for ogg in "$data"/music/*.ogg; do
  name=$(basename "$ogg" .ogg)
  sox "$ogg" -n remix 1 spectrogram -x 1400 -y 400 -t "$name" -o "$out/$name.png"
  # The seam: the last three seconds followed by the first three.
  sox "$ogg" "$out/tail.wav" trim -3
  sox "$ogg" "$out/head.wav" trim 0 3
  sox "$out/tail.wav" "$out/head.wav" -n remix 1 spectrogram -x 900 -y 300 -t "$name: end, then start" \
    -o "$out/${name}_seam.png"
  rm -f "$out/tail.wav" "$out/head.wav"
done
echo "spectrograms in $out"
