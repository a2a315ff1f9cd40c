#!/bin/bash
# Cores the game keeps busy in four situations: the main menu at rest, a
# stage in play (standing at its start), a paused stage, and the options
# page; then, as their yardstick, an empty window of the same size
# (dunmarrow-bench-bare-window beside the program) swapping at the paused
# pace (10 a second) and at the menu's rest pace (20). The game runs in a
# scratch home with the settings given; the CPU time of all its threads
# (the renderer's included) is read from /proc over a window of SECONDS and
# divided by the wall time. Needs a display (Xvfb), xdotool and a build.
#   [PACE_OPTIONS=0] bench/pace_cores.sh [PROGRAM] [SECONDS] [extra settings lines...]
# e.g. bench/pace_cores.sh build/bin/Dunmarrow 8 "set vsync 0" "set screenx 1280" "set screeny 1024"
set -u
program=$(realpath "${1:-build/bin/Dunmarrow}")
seconds=${2:-8}
shift 2 2> /dev/null || shift $#
ticks=$(getconf CLK_TCK)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config/dunmarrow" "$scratch/home" "$scratch/data"
{
  printf 'set fullscreen 0\nset screenx 640\nset screeny 480\n'
  for line in "$@"; do printf '%s\n' "$line"; done
} > "$scratch/config/dunmarrow/Dunmarrow.cfg"

# The swap counter beside the program, when it was built (bench/swap_count.cpp).
counter=$(dirname "$program")/libdunmarrow-bench-swap-count.so
preload=""
[ -f "$counter" ] && preload=$counter
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
  SDL_AUDIODRIVER=dummy DUNMARROW_NO_DIALOG=1 LD_PRELOAD=$preload DUNMARROW_BENCH_SWAP_FILE=$scratch/swaps "$program" > "$scratch/log" 2>&1 &
pid=$!
window=""
until [ -n "$window" ]; do window=$(xdotool search --onlyvisible --pid $pid 2> /dev/null | head -1); sleep 0.1; done

cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
swaps() { if [ -s "$scratch/swaps" ]; then tr -d ' \n' < "$scratch/swaps"; else echo 0; fi; }
measure() {
  local before after start end frames0 frames1
  before=$(cpu)
  frames0=$(swaps)
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu)
  frames1=$(swaps)
  end=$(date +%s.%N)
  echo "$1: $(echo "scale=3; ($after - $before) / $ticks / ($end - $start)" | bc) cores," \
    "$(echo "scale=1; ($frames1 - $frames0) / ($end - $start)" | bc) frames a second"
}
key() { xdotool key --window "$window" "$@" 2> /dev/null; }

sleep 4   # the menu's fade-in and the first frames
measure "menu at rest"
if [ "${PACE_OPTIONS:-1}" = 1 ]; then   # 0 for a build without the options page
  key F8
  sleep 2
  measure "options page"
  key Escape
  sleep 2
fi
key F1
sleep 1
key Return
sleep 7   # the fades and the stage's opening
measure "play"
key space
sleep 1
measure "paused"
kill $pid
wait $pid 2> /dev/null

bare=$(dirname "$program")/dunmarrow-bench-bare-window
[ -x "$bare" ] || exit 0
width=640 height=480 vsync=1
for line in "$@"; do
  case $line in
    "set screenx "*) width=${line#set screenx } ;;
    "set screeny "*) height=${line#set screeny } ;;
    "set vsync "*) vsync=${line#set vsync } ;;
  esac
done
for fps in 10 20; do
  : > "$scratch/swaps"
  LD_PRELOAD=$preload DUNMARROW_BENCH_SWAP_FILE=$scratch/swaps "$bare" "$width" "$height" "$vsync" "$fps" $((seconds + 2)) &
  pid=$!
  sleep 1
  measure "empty window at $fps a second"
  wait $pid
done
