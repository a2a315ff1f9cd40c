#!/bin/bash
# A network game's traffic with watchers, how far they trail, and how long a
# partner who drops out takes to be back in play. Harness processes on
# loopback (ports the system picks), each game SECONDS of play (default 16):
#   1. host and joiner with 0, 1 and 4 watchers: bytes a second each way at
#      every end (ENet's headers and acknowledgements included), the most
#      steps a watcher trailed what it held and the most it stood behind the
#      host's confirmed game;
#   2. the joiner killed in play and started again at once: the time from
#      its welcome to play on its side and from its return to play on the
#      host's (the 5 s the host needs to know the old one is silent come
#      before that, and are not counted).
#   bench/watch_bench.sh [HARNESS] [SECONDS]
set -u
harness=$(realpath "${1:-build/bin/dunmarrow-harness}")
seconds=${2:-16}
data=$(dirname "$harness")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

host_port() {
  for _ in $(seq 500); do
    port=$(sed -n 's/^hosting on port //p' "$1" 2>/dev/null)
    [ -n "$port" ] && { echo "$port"; return; }
    sleep 0.01
  done
}

field() { grep -o "$2" "$1" | head -1; }

for watchers in 0 1 4; do
  dir=$scratch/w$watchers
  mkdir -p "$dir"
  "$harness" --data "$data" --host 0 --seconds "$seconds" --seed 5 > "$dir/host.out" 2> "$dir/host.err" &
  host=$!
  port=$(host_port "$dir/host.out")
  "$harness" --data "$data" --join "127.0.0.1:$port" > "$dir/join.out" 2> "$dir/join.err" &
  join=$!
  sleep 2
  pids=()
  for k in $(seq "$watchers"); do
    "$harness" --data "$data" --watch "127.0.0.1:$port" > "$dir/watch$k.out" 2> "$dir/watch$k.err" &
    pids+=($!)
  done
  wait "$host" "$join" "${pids[@]}"
  echo "$watchers watcher(s):"
  echo "  host   $(field "$dir/host.err" 'traffic: .*')"
  echo "  joiner $(field "$dir/join.err" 'traffic: .*')"
  for k in $(seq "$watchers"); do
    echo "  watcher $k $(field "$dir/watch$k.err" 'traffic: .*'); $(field "$dir/watch$k.err" 'trailed at most [0-9]* steps')"
    cmp -s <(grep '^stage' "$dir/host.out") <(grep '^stage' "$dir/watch$k.out") || echo "  watcher $k: its final line differs"
  done
  [ "$watchers" -gt 0 ] && echo "  host: $(field "$dir/host.err" 'most behind [0-9]* steps') (a watcher behind the confirmed game)"
done

dir=$scratch/rejoin
mkdir -p "$dir"
"$harness" --data "$data" --host 0 --seconds "$seconds" --seed 5 > "$dir/host.out" 2> "$dir/host.err" &
host=$!
port=$(host_port "$dir/host.out")
"$harness" --data "$data" --join "127.0.0.1:$port" > "$dir/join1.out" 2> "$dir/join1.err" &
first=$!
sleep 6
kill -9 "$first"
wait "$first" 2> /dev/null
start=$(date +%s.%N)
"$harness" --data "$data" --join "127.0.0.1:$port" > "$dir/join2.out" 2> "$dir/join2.err"
wait "$host"
echo "rejoin:"
echo "  joiner: $(field "$dir/join2.err" '[0-9]* ms from the welcome to play')"
echo "  host:   $(field "$dir/host.err" '[0-9]* ms from his return to play')"
cmp -s <(grep '^stage' "$dir/host.out") <(grep '^stage' "$dir/join2.out") && echo "  both final lines alike" ||
  echo "  the final lines differ"
