#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the Debian
# packages, the sanitizer build (ASan + UBSan) and a short run of every fuzz
# target. Window tests run under Xvfb with Mesa's software renderer and SDL's
# dummy audio driver.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

started=$(date +%s)
# Each part's start, in seconds since the command began: where the time goes.
part() { echo "== $1 == (at $(( $(date +%s) - started )) s)"; }

part "the normal build"
scripts/setup.sh --tests build

# Tests never touch the real user's files.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The Debian packages (built from a copy of the tree), then the sanitizer and
# fuzz trees, build one after another at the lowest priority while the
# normal tree's tests run: most of those wait on windows and clocks, and the
# tests keep every core they ask for. Each build leaves its exit code in
# $scratch/NAME.done; the steps that need a build wait for that file.
(
  code=0
  nice -n 19 scripts/package.sh build-deb >"$scratch/deb.log" 2>&1 || code=$?
  echo $code >"$scratch/deb.done"
  code=0
  nice -n 19 scripts/setup.sh build-asan -DDUNMARROW_SANITIZE=ON -DDUNMARROW_BENCH=OFF >"$scratch/asan.log" 2>&1 ||
    code=$?
  echo $code >"$scratch/asan.done"
  code=0
  # Only the fuzz targets and what they link: they read no generated data,
  # and the fuzz tree's programs, tools and content would only cost time.
  fuzz_targets=$(cd tests/fuzz && for source in fuzz_*.cpp; do echo "${source%.cpp}"; done)
  DUNMARROW_BUILD_TARGETS="$fuzz_targets" nice -n 19 scripts/setup.sh build-fuzz -DDUNMARROW_FUZZ=ON -DDUNMARROW_BENCH=OFF -DDUNMARROW_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$scratch/fuzz.log" 2>&1 || code=$?
  echo $code >"$scratch/fuzz.done"
) &
other_builds=$!
trap 'kill "$other_builds" 2>/dev/null || true; rm -rf "$scratch"' EXIT
# True once the build NAME has ended well; its log's end when it failed.
built() {
  local name=$1
  while [ ! -e "$scratch/$name.done" ]; do
    kill -0 "$other_builds" 2>/dev/null || break
    sleep 2
  done
  [ "$(cat "$scratch/$name.done" 2>/dev/null)" = 0 ] && return 0
  tail -60 "$scratch/$name.log"
  echo "the $name build failed"
  return 1
}

export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 DUNMARROW_NO_DIALOG=1
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
mkdir -p "$HOME"

status=0
# The whole-program and install tests start an X server each; the drawing
# tests share this one.
run_ctest() {
  local dir=$1
  shift
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX -noreset" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" || status=1
}
# A tree's tests in two lanes at once: those labelled "waits" (network games
# paced by the step clock through a slow relay, a tenth of a core each) beside
# all the others, which keep the cores busy; the waits' report follows.
run_tree() {
  local dir=$1 log="$scratch/waits-$(basename "$1").log"
  shift
  local waits_code=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L waits "$@" >"$log" 2>&1 &
  local waits=$!
  run_ctest "$dir" -LE waits "$@"
  wait "$waits" || waits_code=$?
  echo "-- the tests that wait, beside the others:"
  cat "$log"
  [ "$waits_code" = 0 ] || status=1
}
# The same window tests again on sdl12-compat (SDL 1.2's API over SDL 2), the
# SDL that newer distributions ship in place of the classic library.
compat=/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)/sdl12-compat
have_compat=0
if [ -e "$compat/libSDL-1.2.so.0" ]; then
  have_compat=1
else
  echo "sdl12-compat is not installed: whole-program tests on it skipped"; status=1
fi
part "tests"
run_tree build -E '^Install\.DebianPackages'
if [ "$have_compat" = 1 ]; then
  part "whole-program tests on sdl12-compat"
  LD_LIBRARY_PATH="$compat" ldd build/bin/Dunmarrow | grep -i 'libSDL-1.2'
  LD_LIBRARY_PATH="$compat" run_ctest build -R '^(Program|Install)\.' -E '^Install\.DebianPackages'
fi
# The Debian packages; their test unpacks and runs them (on sdl12-compat too).
part "Debian packages"
if built deb; then
  cat "$scratch/deb.log"
  export DUNMARROW_DEB_DIR="$PWD/build-deb"
  run_ctest build -R '^Install\.DebianPackages'
  if [ "$have_compat" = 1 ]; then
    LD_LIBRARY_PATH="$compat" run_ctest build -R '^Install\.DebianPackages'
  fi
else
  status=1
fi
part "the sanitizer build"
built asan || exit 1
part "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# The packages hold the normal build: testing them once there is enough. The
# fuzz tree builds meanwhile, at the lowest priority. The tests' own options
# (tests/CMakeLists.txt) turn off the interception of __tls_get_addr, whose
# misreading of the GL driver's dynamic TLS crashed the leak checker's tracer
# at exit; the same options here for any process that runs without them.
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 run_tree build-asan -E '^Install\.DebianPackages'
part "the fuzz build"
built fuzz || exit 1
part "fuzz targets, a short run each"
# One target a core at a time, each for its full 15 s.
fuzz_one() {
  local fuzzer=$1 name corpus
  name=$(basename "$fuzzer")
  corpus="$scratch/corpus-$name"
  mkdir -p "$corpus"
  local dirs=("$corpus")
  [ -d "build-fuzz/fuzz/seeds/$name" ] && dirs+=("build-fuzz/fuzz/seeds/$name")
  # Each target writes seeds of its own first (a whole game record, a stage):
  # from nothing, 15 s never get past the first size check of some formats.
  DUNMARROW_FUZZ_SEEDS="$corpus" "$fuzzer" -runs=0 >/dev/null 2>&1 || true
  if "$fuzzer" -max_total_time=15 -timeout=5 -print_final_stats=1 "${dirs[@]}" >"$scratch/$name.log" 2>&1; then
    echo ok >"$scratch/$name.result"
  else
    echo failed >"$scratch/$name.result"
  fi
}
fuzzers=()
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] && fuzzers+=("$fuzzer")
done
running=0
for fuzzer in "${fuzzers[@]}"; do
  fuzz_one "$fuzzer" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  if [ "$(cat "$scratch/$name.result" 2>/dev/null)" != ok ]; then
    echo "$name: FAILED"; tail -40 "$scratch/$name.log"; status=1
  else
    echo "$name: $(grep -o 'number_of_executed_units: [0-9]*' "$scratch/$name.log") executions, no finding"
  fi
done
part "done"
exit $status
