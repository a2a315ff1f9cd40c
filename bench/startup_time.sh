#!/bin/bash
# Time from starting the game to its first menu frame: the game is started
# in a scratch home, and F12 is pressed until the first screenshot appears
# (keys are handled only once the main loop runs). Needs a display (Xvfb),
# xdotool and a build; prints one time per run.
#   bench/startup_time.sh [BIN_FOLDER] [RUNS]
set -u
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-5}
for ((run = 0; run < runs; ++run)); do
  scratch=$(mktemp -d)
  mkdir -p "$scratch/config/dunmarrow" "$scratch/home"
  printf 'set fullscreen 0\nset screenx 640\nset screeny 480\n' > "$scratch/config/dunmarrow/Dunmarrow.cfg"
  cp -r "$bin" "$scratch/bin"
  rm -f "$scratch"/bin/screenshot*.bmp
  start=$(date +%s.%N)
  HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
    SDL_AUDIODRIVER=dummy DUNMARROW_NO_DIALOG=1 "$scratch/bin/Dunmarrow" > "$scratch/log" 2>&1 &
  pid=$!
  window=""
  until [ -n "$window" ]; do window=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -1); sleep 0.01; done
  until ls "$scratch"/bin/screenshot*.bmp > /dev/null 2>&1; do
    xdotool key --window "$window" F12 2> /dev/null
    sleep 0.01
  done
  end=$(date +%s.%N)
  kill $pid; wait $pid 2> /dev/null
  echo "first menu frame after $(echo "$end - $start" | bc) s"
  rm -rf "$scratch"
done
