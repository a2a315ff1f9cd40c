#!/usr/bin/env bash
# Long run of the game under Xvfb: the bot plays the stages in a loop.
#
#   scripts/soak.sh [MINUTES]     (default 60)
#
# Builds the sanitizer build (build-asan, or DUNMARROW_SOAK_BUILD), runs its
# dunmarrow-soak in a real window with Mesa's software renderer and its GL
# error reporting on (MESA_DEBUG=1, plus a glGetError check after every frame
# in the driver), samples the process's resident memory every 5 seconds and
# reports: memory after the warm-up (first against last quarter of the
# samples), GL errors, and LeakSanitizer's report at exit. Exit 1 when memory
# grew by more than 10 % after warm-up, a GL error came, or a leak or memory
# error was reported.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
build=${DUNMARROW_SOAK_BUILD:-build-asan}
case $build in /*) ;; *) build=$PWD/$build ;; esac
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUNMARROW_SANITIZE=ON -DDUNMARROW_BENCH=OFF -DDUNMARROW_TESTS=OFF
fi
cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target dunmarrow-soak content

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export HOME="$out/home" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/dunmarrow"
printf 'set fullscreen 0\nset screenx 640\nset screeny 480\nset highdetails 1\n' >"$XDG_CONFIG_HOME/dunmarrow/Dunmarrow.cfg"
# Mesa's software driver keeps allocations past its unloading that carry no
# module name; they are not the game's. Everything else is reported.
cat >"$out/lsan.supp" <<'SUPP'
leak:libGLX_mesa
leak:libgallium
leak:swrast_dri
leak:libLLVM
leak:libX11
leak:libxcb
leak:libdbus
leak:libSDL
SUPP
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 MESA_DEBUG=1 DUNMARROW_NO_DIALOG=1
# Leaks are judged from the report below, which tells the GL driver's from the
# game's own, so LeakSanitizer does not set the exit code itself.
export ASAN_OPTIONS=detect_leaks=1:log_path="$out/asan" LSAN_OPTIONS=suppressions="$out/lsan.supp":print_suppressions=0:exitcode=0

seconds=$((minutes * 60))
# A client stays connected throughout (xprop -spy): Xvfb resets when its last
# client leaves, and a connection during that reset is refused.
xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" sh -c \
  'xprop -root -spy >/dev/null 2>&1 & holder=$!; "$0" "$1"; code=$?; kill $holder; exit $code' \
  "$build/bin/dunmarrow-soak" "$seconds" >"$out/soak.log" 2>"$out/stderr.log" &
runner=$!
# The driver itself, below xvfb-run.
pid=""
for _ in $(seq 1 100); do
  pid=$(pgrep -n -f "^$build/bin/dunmarrow-soak $seconds\$" || true)
  [ -n "$pid" ] && break
  sleep 0.2
done
: >"$out/rss"
while kill -0 "$runner" 2>/dev/null; do
  if [ -n "$pid" ] && [ -r "/proc/$pid/status" ]; then
    awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" >>"$out/rss" 2>/dev/null || true
  fi
  sleep 5
done
status=0
wait "$runner" || status=$?

grep -E '^soak: [0-9]+ stages' "$out/soak.log" || echo "soak: no summary (exit $status)"
echo "stages played: $(grep -c '^soak: stage' "$out/soak.log" || true)"
# Memory after warm-up: the first quarter of the samples against the last.
python3 - "$out/rss" <<'PY' || status=1
import sys
samples = [int(line) for line in open(sys.argv[1]) if line.strip()]
if len(samples) < 8:
    print(f"memory: only {len(samples)} samples"); sys.exit(0)
quarter = len(samples) // 4
first, last = samples[quarter:2 * quarter], samples[-quarter:]
a, b = sum(first) / len(first), sum(last) / len(last)
growth = (b - a) / a * 100
print(f"memory (RSS, kB): {len(samples)} samples, min {min(samples)}, max {max(samples)}; "
      f"after warm-up {a:.0f} -> last quarter {b:.0f} ({growth:+.1f} %)")
sys.exit(1 if growth > 10 else 0)
PY
gl=$(grep -c 'GL error\|Mesa: User error\|Mesa warning' "$out/stderr.log" || true)
echo "GL error lines on stderr: $gl"
grep -m5 'GL error\|Mesa: User error' "$out/stderr.log" || true
if ls "$out"/asan.* >/dev/null 2>&1; then
  # A leak whose every caller sits in an unloaded module is the GL driver's,
  # which SDL unloads at exit: the game's own code is never unloaded.
  python3 - "$out"/asan.* <<'PY' || status=1
import re, sys
text = "".join(open(path, errors="replace").read() for path in sys.argv[1:])
blocks = re.split(r"\n(?=(?:Direct|Indirect) leak of )", text)
leaks = [b for b in blocks if re.match(r"(Direct|Indirect) leak of ", b)]
foreign = [b for b in leaks
           if all("<unknown module>" in line for line in re.findall(r"^\s+#[1-9]\d* .*$", b, re.M))]
own = [b for b in leaks if b not in foreign]
errors = "ERROR: AddressSanitizer" in text or "runtime error:" in text
print(f"sanitizers: {len(leaks)} leak records, {len(foreign)} only from an unloaded module (the GL driver)")
for block in own[:5]:
    print(block.strip()[:1500])
if errors:
    print(text[:3000])
sys.exit(1 if own or errors else 0)
PY
else
  echo "sanitizers: no report (leaks checked at exit)"
fi
[ "$gl" -gt 0 ] && status=1
exit $status
