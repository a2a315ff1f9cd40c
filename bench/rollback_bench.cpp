// What rollback costs in a frame: the record of eight steps back restored and
// the eight steps run again (with their records kept), for a stage's own
// roster and for a full one (198 enemies, along the stage or crowded round
// the heroes); and the record kept each step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/step_effects.h"
#include "actors/actor.h"
#include "bench_roster.h"
#include "flow/game_state.h"
#include "harness.h"
#include "netplay/rollback.h"
#include "sim/game_record.h"

namespace {

constexpr uint32_t STEPS_BACK = 8;
constexpr uint32_t RIGHT_HELD = 2u << (2 * CONTROL_RIGHT);   // a partner input the guess did not have

enum Roster { STAGE_ONLY, FULL_ALONG_STAGE, FULL_AROUND_HERO };

RollbackSession session;   // large: give it static storage

bool Prepare(Roster roster, GameRecord* start) {
  HarnessBegin(HarnessOptions{});
  drawFrames = false;
  headlessGame = true;
  HarnessNewGame();
  if (!HarnessLoadStage(4)) return false;
  if (roster == FULL_ALONG_STAGE) FillRoster(ROSTER_ALONG_STAGE);
  if (roster == FULL_AROUND_HERO) FillRoster(ROSTER_AROUND_HERO);
  actors[1].active = true;
  gameStateTime = 4.0f;   // past the stage's opening
  for (int k = 0; k < 60; ++k) HarnessStep();
  *start = game;
  return true;
}

// Eight steps run on the guess that the partner presses nothing.
void RunAhead(const GameRecord& start) {
  game = start;
  BeginRollback(&session, nullptr, 0, 0);
  while (session.present < STEPS_BACK) RunRollbackFrame(&session, STEP_SECONDS * 1.001f);
  EndRollback(&session);
}

int ActiveActors() {
  int active = 0;
  for (const Actor& actor : actors) active += actor.active ? 1 : 0;
  return active;
}

void BM_RollBackEightSteps(benchmark::State& state) {
  static GameRecord start;
  if (!Prepare(static_cast<Roster>(state.range(0)), &start)) {
    state.SkipWithError("cannot load maps/stage4.dnmx");
    return;
  }
  NetInputs real{};
  real.firstStep = 0;
  real.count = STEPS_BACK;
  for (uint32_t k = 0; k < STEPS_BACK; ++k) real.inputs[k] = RIGHT_HELD;
  uint32_t rerun = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RunAhead(start);
    TakeInputsMessage(&session.exchange, real);
    state.ResumeTiming();
    rerun = CorrectGuesses(&session);
  }
  state.counters["steps_rerun"] = rerun;
  state.counters["actors"] = ActiveActors();
  HarnessFreeStage();
}

// A step on the network: the record and the recording's mark kept before it runs.
void BM_StepWithRecordKept(benchmark::State& state) {
  static GameRecord start;
  if (!Prepare(static_cast<Roster>(state.range(0)), &start)) {
    state.SkipWithError("cannot load maps/stage4.dnmx");
    return;
  }
  game = start;
  BeginRollback(&session, nullptr, 0, 0);
  NetInputs partner{};
  partner.count = 1;
  for (auto _ : state) {
    // The partner's input is always there: every step is confirmed, none re-run.
    partner.firstStep = session.exchange.partnerCount;
    partner.ackStep = session.exchange.localCount;
    TakeInputsMessage(&session.exchange, partner);
    RunRollbackFrame(&session, STEP_SECONDS * 1.001f);
    if (session.present % 600 == 0) {
      state.PauseTiming();
      EndRollback(&session);
      game = start;
      BeginRollback(&session, nullptr, 0, 0);
      state.ResumeTiming();
    }
  }
  EndRollback(&session);
  state.counters["steps"] = session.present;
  state.counters["actors"] = ActiveActors();
  HarnessFreeStage();
}

}  // namespace

BENCHMARK(BM_RollBackEightSteps)
    ->ArgName("roster")
    ->Arg(STAGE_ONLY)
    ->Arg(FULL_ALONG_STAGE)
    ->Arg(FULL_AROUND_HERO)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepWithRecordKept)->ArgName("roster")->Arg(STAGE_ONLY)->Arg(FULL_ALONG_STAGE)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Ours, not the benchmark library's generic list.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
        "Usage: dunmarrow-bench-rollback [Google Benchmark options]\n"
        "What rollback costs a network game in a frame, headless, on stage 4: eight steps\n"
        "restored and run again, and the record kept each step, for a stage's own roster and a full one.\n"
        "Finds the data folder beside itself (or in DUNMARROW_BIN_DIR). Google Benchmark's options\n"
        "apply, such as --benchmark_filter=REGEX and --benchmark_repetitions=N; bench/README.md\n"
        "says what each line measures.\n");
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (!EnterDataFolder()) {
    std::fprintf(stderr, "dunmarrow-bench-rollback: cannot enter the data folder\n");
    return 1;
  }
  if (!HarnessLoadActorModels()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  HarnessFreeActorModels();
  return 0;
}
