#!/usr/bin/env bash
# Draws the replay corpus's pictures anew (tests/replay/corpus/pictures.txt):
# each recording's timedemo, in the window size its test uses, with
# screenshots after the steps the file already names. For a change that
# alters pictures on purpose; run it on a build whose pictures you trust.
# Usage: scripts/corpus-pictures.sh [BUILD_DIR]   (needs an X server: DISPLAY,
# or xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" scripts/corpus-pictures.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
corpus=tests/replay/corpus
width=320 height=240   # CORPUS_WIDTH x CORPUS_HEIGHT in tests/replay/replay_corpus_test.cpp
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 DUNMARROW_NO_DIALOG=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
out="$scratch/pictures.txt"
: >"$out"
for hex in "$corpus"/*.hex; do
  name=$(basename "$hex" .hex)
  steps=$(awk -v n="$name" '$1 == n { print $2 }' "$corpus/pictures.txt" | sort -n | paste -sd, -)
  [ -n "$steps" ] || steps=120
  run="$scratch/$name"
  mkdir -p "$run/bin" "$run/config/dunmarrow"
  cp "$build/bin/Dunmarrow" "$run/bin/"
  for folder in texts models textures sounds music maps; do cp -r "$build/bin/$folder" "$run/bin/"; done
  python3 -c 'import re, sys; sys.stdout.buffer.write(bytes.fromhex(re.sub("[^0-9a-fA-F]", "", open(sys.argv[1]).read())))' \
    "$hex" >"$run/game.replay"
  printf 'set fullscreen 0\nset screenx %d\nset screeny %d\n' "$width" "$height" >"$run/config/dunmarrow/Dunmarrow.cfg"
  (cd "$run" && HOME="$run" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" DUNMARROW_TIMEDEMO_SHOTS="$steps" \
    "$run/bin/Dunmarrow" --timedemo "$run/game.replay" >"$run/output.txt" 2>&1) ||
    { cat "$run/output.txt"; echo "$name: the timedemo failed"; exit 1; }
  grep -q "checkpoints matched" "$run/output.txt" || { cat "$run/output.txt"; echo "$name: a checkpoint differed"; exit 1; }
  # FNV-1a, 64 bits, over each screenshot file, in the order of the steps.
  python3 - "$name" "$steps" "$run/bin" >>"$out" <<'PY'
import sys
name, steps, folder = sys.argv[1], sys.argv[2].split(","), sys.argv[3]
for i, step in enumerate(steps):
    h = 0xcbf29ce484222325
    for c in open("%s/screenshot%04d.bmp" % (folder, i), "rb").read():
        h = ((h ^ c) * 0x100000001b3) & 0xffffffffffffffff
    print("%s %s %016x" % (name, step, h))
PY
  echo "$name: $steps"
done
sort "$out" >"$corpus/pictures.txt"
echo "wrote $corpus/pictures.txt"
