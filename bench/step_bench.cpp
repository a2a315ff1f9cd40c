// The simulation's costs, headless: one fixed step of play for a stage's own
// roster and for a full one (198 enemies), the game record's copy and hash (a
// rewind or a checkpoint), and drawing's blend of the last two steps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "bench_roster.h"
#include "harness.h"
#include "scene/interpolation.h"
#include "sim/game_record.h"
#include "sim/pose_history.h"

namespace {

constexpr int STEPS_BEFORE_RESTART = 600;   // 10 s of play, then the record starts over

enum Roster { STAGE_ONLY, FULL_ALONG_STAGE, FULL_AROUND_HERO };

bool Prepare(Roster roster, GameRecord* start) {
  HarnessBegin(HarnessOptions{});
  HarnessNewGame();
  if (!HarnessLoadStage(4)) return false;
  if (roster == FULL_ALONG_STAGE) FillRoster(ROSTER_ALONG_STAGE);
  if (roster == FULL_AROUND_HERO) FillRoster(ROSTER_AROUND_HERO);
  *start = game;
  return true;
}

int ActiveActors() {
  int active = 0;
  for (const Actor& actor : actors) active += actor.active ? 1 : 0;
  return active;
}

void BM_Step(benchmark::State& state) {
  static GameRecord start;
  if (!Prepare(static_cast<Roster>(state.range(0)), &start)) {
    state.SkipWithError("cannot load maps/stage4.dnmx");
    return;
  }
  int steps = 0;
  for (auto _ : state) {
    HarnessStep();
    if (++steps == STEPS_BEFORE_RESTART) {
      state.PauseTiming();
      game = start;
      steps = 0;
      state.ResumeTiming();
    }
  }
  state.counters["actors"] = ActiveActors();
  HarnessFreeStage();
}

// What a rewind and a checkpoint cost: the record copied, and hashed.
void BM_CopyRecord(benchmark::State& state) {
  static GameRecord start, copy;
  if (!Prepare(FULL_ALONG_STAGE, &start)) {
    state.SkipWithError("cannot load maps/stage4.dnmx");
    return;
  }
  for (auto _ : state) {
    copy = game;
    benchmark::DoNotOptimize(&copy);
  }
  state.counters["bytes"] = sizeof(GameRecord);
  HarnessFreeStage();
}

void BM_HashRecord(benchmark::State& state) {
  static GameRecord start;
  if (!Prepare(static_cast<Roster>(state.range(0)), &start)) {
    state.SkipWithError("cannot load maps/stage4.dnmx");
    return;
  }
  for (int k = 0; k < 60; ++k) HarnessStep();
  for (auto _ : state) benchmark::DoNotOptimize(HashGameRecord(game));
  state.counters["actors"] = ActiveActors();
  HarnessFreeStage();
}

// Drawing's share of a frame before any GL call: the blended poses set and put back.
void BM_BlendPoses(benchmark::State& state) {
  static GameRecord start;
  if (!Prepare(static_cast<Roster>(state.range(0)), &start)) {
    state.SkipWithError("cannot load maps/stage4.dnmx");
    return;
  }
  for (int k = 0; k < 60; ++k) HarnessStep();   // KeepPreviousPoses runs in every step
  float blend = 0.0f;
  for (auto _ : state) {
    ApplyBlendedPoses(blend);
    benchmark::DoNotOptimize(DrawnFacingDegrees(&actors[0]));
    RestorePlayPoses();
    blend = blend >= 0.9f ? 0.0f : blend + 0.1f;
  }
  state.counters["actors"] = ActiveActors();
  HarnessFreeStage();
}

}  // namespace

BENCHMARK(BM_Step)->ArgName("roster")->Arg(STAGE_ONLY)->Arg(FULL_ALONG_STAGE)->Arg(FULL_AROUND_HERO);
BENCHMARK(BM_CopyRecord);
BENCHMARK(BM_HashRecord)->ArgName("roster")->Arg(STAGE_ONLY)->Arg(FULL_ALONG_STAGE);
BENCHMARK(BM_BlendPoses)->ArgName("roster")->Arg(STAGE_ONLY)->Arg(FULL_ALONG_STAGE);

int main(int argc, char** argv) {
  // Ours, not the benchmark library's generic list.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
        "Usage: dunmarrow-bench-step [Google Benchmark options]\n"
        "The simulation's costs on stage 4, headless: one fixed step for a stage's own roster and\n"
        "a full one, the game record's copy and hash, and drawing's blend of the last two steps.\n"
        "Finds the data folder beside itself (or in DUNMARROW_BIN_DIR). Google Benchmark's options\n"
        "apply, such as --benchmark_filter=REGEX and --benchmark_repetitions=N; bench/README.md\n"
        "says what each line measures.\n");
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (!EnterDataFolder()) {
    std::fprintf(stderr, "cannot enter the data folder\n");
    return 1;
  }
  if (!HarnessLoadActorModels()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  HarnessFreeActorModels();
  return 0;
}
