#!/usr/bin/env bash
# Builds what playing needs (the game, the configurator and the data folder;
# no tests, benchmarks or tools) into build-play and starts the game.
# scripts/test.sh still builds everything, into build.
set -euo pipefail
cd "$(dirname "$0")/.."
DUNMARROW_BUILD_TARGETS="Dunmarrow config" scripts/setup.sh build-play -DDUNMARROW_TESTS=OFF -DDUNMARROW_BENCH=OFF
exec build-play/bin/Dunmarrow "$@"
