// One step of actor behaviour, movement and combat (and the camera step that
// bounds the moves), headless, for rosters from empty to full.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actor_grid.h"
#include "actors/movement.h"
#include "bench_roster.h"
#include "harness.h"
#include "scene/camera.h"

namespace {

constexpr int FRAMES_BEFORE_RESTART = 600;   // 10 s of play in steps of 1/60 s, then the roster starts over

struct Snapshot {
  Actor roster[ACTOR_COUNT];
  float cameraX, cameraY, scrollLimit;
};

void Take(Snapshot* s) {
  std::memcpy(s->roster, actors, sizeof actors);
  s->cameraX = cameraX;
  s->cameraY = cameraY;
  s->scrollLimit = scrollLimit;
}

void Restore(const Snapshot& s) {
  std::memcpy(actors, s.roster, sizeof actors);
  cameraX = s.cameraX;
  cameraY = s.cameraY;
  scrollLimit = s.scrollLimit;
}

enum Roster { EMPTY, STAGE_ONLY, FULL_ALONG_STAGE, FULL_AROUND_HERO };

// Fresh stage 4 with the asked roster.
bool Prepare(Roster roster, Snapshot* snapshot) {
  HarnessBegin(HarnessOptions{});
  HarnessNewGame();
  if (!HarnessLoadStage(4)) return false;
  switch (roster) {
    case EMPTY:
      EmptyRoster();
      break;
    case STAGE_ONLY:
      break;
    case FULL_ALONG_STAGE:
      FillRoster(ROSTER_ALONG_STAGE);
      break;
    case FULL_AROUND_HERO:
      FillRoster(ROSTER_AROUND_HERO);
      break;
  }
  Take(snapshot);
  return true;
}

long supportQueries = 0;
void CountQuery(const Actor*, float, float, float) { ++supportQueries; }

void BM_UpdateFrame(benchmark::State& state) {
  static Snapshot snapshot;
  if (!Prepare(static_cast<Roster>(state.range(0)), &snapshot)) {
    state.SkipWithError("cannot load maps/stage4.dnmx");
    return;
  }
  actorGridEnabled = state.range(1) != 0;
  int active = 0;
  for (const Actor& actor : actors) active += actor.active ? 1 : 0;
  int frames = 0;
  for (auto _ : state) {
    HarnessStep();
    if (++frames == FRAMES_BEFORE_RESTART) {
      state.PauseTiming();
      Restore(snapshot);
      frames = 0;
      state.ResumeTiming();
    }
  }
  // Untimed: the support queries a frame asks, over one whole round of play.
  Restore(snapshot);
  supportQueries = 0;
  supportObserver = CountQuery;
  for (int frame = 0; frame < FRAMES_BEFORE_RESTART; ++frame) HarnessStep();
  supportObserver = nullptr;
  actorGridEnabled = true;
  state.counters["actors"] = active;
  state.counters["queries"] = static_cast<double>(supportQueries) / FRAMES_BEFORE_RESTART;
  HarnessFreeStage();
}

}  // namespace

// grid 1: the support query asks the actor grid; 0: the plain scan of all 200 slots.
BENCHMARK(BM_UpdateFrame)
    ->ArgNames({"roster", "grid"})
    ->ArgsProduct({{EMPTY, STAGE_ONLY, FULL_ALONG_STAGE, FULL_AROUND_HERO}, {1, 0}});

int main(int argc, char** argv) {
  // Ours, not the benchmark library's generic list.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
        "Usage: dunmarrow-bench-update [Google Benchmark options]\n"
        "One step of actor behaviour, movement and combat with the camera step, headless, on\n"
        "stage 4, for rosters from empty to full (198 enemies), with the actor grid and without.\n"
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
