#!/usr/bin/env bash
# Fuzz campaigns for the game's file loaders.
#
#   scripts/fuzz.sh [SECONDS] [TARGETS...]
#
# Builds the fuzz build (clang, ASan + UBSan + libFuzzer) if needed, makes a
# seed corpus for every target from the files the build ships (its data
# folder) and the targets' own seeds, then runs every target (all of them, one
# for each tests/fuzz/fuzz_*.cpp, or those named: fuzz_model fuzz_texture
# fuzz_stage fuzz_area fuzz_settings fuzz_texts fuzz_highscores fuzz_sound
# fuzz_replay fuzz_net_message fuzz_net_exchange fuzz_net_record) side by side for SECONDS
# (default 60) with its dictionary from tests/fuzz/dict/ when it has one. Corpora grow across runs in
# <build>/corpus/<target> (outside git). Every crash, leak or timeout input is
# copied as hexadecimal text into tests/fuzz/crashes/<target>/, which the test
# command replays; the script then exits 1.
#
# Environment: DUNMARROW_FUZZ_BUILD (build folder, default build-fuzz),
# FUZZ_JOBS (processes per target; default: the cores shared out).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${DUNMARROW_FUZZ_BUILD:-build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac

# Every target the build makes: one per source, so that a new one is never left out.
all=()
for source in tests/fuzz/fuzz_*.cpp; do all+=("$(basename "$source" .cpp)"); done
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DDUNMARROW_FUZZ=ON -DDUNMARROW_TESTS=OFF -DDUNMARROW_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"

data=$build/bin
# Where the test command's short fuzz run looks for seeds too.
seeds=$build/fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds"

# Shipped files, in the form each target takes them.
python3 - "$data" "$seeds" <<'PY'
import os, struct, sys, glob
data, seeds = sys.argv[1], sys.argv[2]
def out(target, name, body):
    folder = os.path.join(seeds, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name.replace('/', '_')), 'wb') as f:
        f.write(body)
def read(path):
    with open(path, 'rb') as f:
        return f.read()
def rel(path):
    return os.path.relpath(path, data)
for path in glob.glob(data + '/models/**/*.dnm', recursive=True):
    out('fuzz_model', rel(path), read(path))
for path in glob.glob(data + '/**/*.bmp', recursive=True):
    if path.endswith('_a.bmp'):
        continue
    colour = read(path)
    companion = path[:-4] + '_a.bmp'
    alpha = read(companion) if os.path.exists(companion) else b''
    # Flag byte (with alpha), the colour file's length, both files.
    out('fuzz_texture', rel(path), bytes([1 if alpha else 0]) + struct.pack('<I', len(colour)) + colour + alpha)
for path in glob.glob(data + '/maps/*.dnmx'):
    out('fuzz_stage', rel(path), b'\x00' + read(path))   # stored bytes as they are
for path in glob.glob(data + '/models/terrain/*.dnmx'):
    out('fuzz_area', rel(path), b'\x00' + read(path))
for path in glob.glob(data + '/texts/*.lng'):
    out('fuzz_texts', rel(path), read(path))
for path in glob.glob(data + '/sounds/*.wav'):
    out('fuzz_sound', rel(path), read(path))
PY
# Stage and area files also as plain text, so that mutations work on words.
for kind in stage:maps area:models/terrain; do
  target=fuzz_${kind%%:*}
  for file in "$data/${kind#*:}"/*.dnmx; do
    plain=$(mktemp)
    if "$data/dunmarrow-dnmx" unpack "$file" "$plain" >/dev/null 2>&1; then
      { printf '\001'; cat "$plain"; } >"$seeds/$target/plain_$(basename "$file")"
    fi
    rm -f "$plain"
  done
done
# Replays of the bot's games, recorded by the harness.
mkdir -p "$seeds/fuzz_replay"
for stage in 1 3; do
  "$data/dunmarrow-harness" --data "$data" --record "$seeds/fuzz_replay/bot_stage$stage.replay" --stage $stage \
    --players 2 --seconds 15 >/dev/null 2>&1 || true
done
# Each target's own seeds: the settings file the game writes, a high-score file, small valid files.
for target in "${targets[@]}"; do
  mkdir -p "$seeds/$target"
  DUNMARROW_FUZZ_SEEDS=$seeds/$target "$build/fuzz/$target" -runs=0 >/dev/null 2>&1 || true
done

cores=$(nproc)
jobs=${FUZZ_JOBS:-$(( cores / ${#targets[@]} ))}
[ "$jobs" -lt 1 ] && jobs=1
# The file each input becomes lives in memory when it can: see tests/fuzz/fuzz_scratch.h.
scratch_root=/tmp
[ -w /dev/shm ] && scratch_root=/dev/shm
export DUNMARROW_FUZZ_TMP=$(mktemp -d "$scratch_root/dunmarrow-fuzz-XXXXXX")
trap 'rm -rf "$DUNMARROW_FUZZ_TMP"' EXIT
logs=$build/fuzz-logs
mkdir -p "$logs"
echo "fuzzing ${targets[*]} for ${seconds}s, $jobs processes each"
pids=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  dict=()
  [ -f "tests/fuzz/dict/$target.dict" ] && dict=(-dict="$root/tests/fuzz/dict/$target.dict")
  # Fork mode shares one corpus among the processes and keeps going after a finding.
  (cd "$artifacts" && SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$target" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
      -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "$seeds/$target" >"$logs/$target.log" 2>&1) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || true; done

printf '%-17s %12s %8s %8s %8s %s\n' target executions cov ft corpus findings
for target in "${targets[@]}"; do
  log=$logs/$target.log
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
  execs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$last")
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")
  found=0
  for artifact in "$build/artifacts/$target"/*; do
    [ -f "$artifact" ] || continue
    name=$(basename "$artifact")
    mkdir -p "tests/fuzz/crashes/$target"
    if [ ! -f "tests/fuzz/crashes/$target/$name.hex" ]; then
      xxd -p "$artifact" >"tests/fuzz/crashes/$target/$name.hex"
      found=$((found + 1))
    fi
    rm -f "$artifact"   # kept in git now; a later run starts with none
  done
  printf '%-17s %12s %8s %8s %8s %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found new"
  [ "$found" -gt 0 ] && status=1
  [ -z "$last" ] && { echo "$target: no status line, see $log"; tail -20 "$log"; status=1; }
done
exit $status
