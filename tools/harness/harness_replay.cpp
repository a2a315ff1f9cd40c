#include "harness_replay.h"

#include <cstdio>
#include <sys/stat.h>

#include "actors/actor.h"
#include "actors/behaviour.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/replay.h"
#include "bot.h"
#include "app/step_effects.h"
#include "flow/game_state.h"
#include "settings/settings.h"
#include "world/stage.h"
#include "sim/game_record.h"
#include "sim/step.h"

namespace {

// The game's state machine without a window: what the harness changes of the
// settings stays as the recording says.
void Headless() {
  drawFrames = false;
  headlessGame = true;
  settings.enablemusic = false;
}

}  // namespace

int HarnessRecordGame(const HarnessOptions& options, int stageToPlay, float seconds, const std::string& path) {
  HarnessBegin(options);
  if (!HarnessLoadActorModels()) return 1;
  Headless();
  // The recorder writes the file as the game ends and says on stderr when it
  // cannot; a file that did not change then means an error, not a stage lost.
  struct stat before {};
  const bool existed = stat(path.c_str(), &before) == 0;
  replayMode = REPLAY_RECORD;
  recordingPath = path;
  firstStage = stageToPlay;
  // The end of the menu's fade-out: the first step starts the game.
  gameState = GAME_MENU_FADE_OUT;
  gameStateTime = 4.0f;

  BotState bots[2];
  double played = 0.0;
  bool started = false;
  int enemies = 0;
  double owed = 0.0;
  for (bool over = false; !over;) {
    for (int steps = HarnessStepsOwed(&owed); steps > 0 && !over; --steps) {
      if (started) {
        for (int slot = 0; slot < options.numPlayers; ++slot) BotDecide(&bots[slot]);
      }
      RunStep();
      ++harnessSteps;
      harnessTicks = StepClockMs(game.steps);
      played = static_cast<double>(harnessSteps) / STEPS_PER_SECOND;
      if (!started) {
        started = true;
        BotInit(&bots[0], 0);
        BotInit(&bots[1], 1);
        enemies = HarnessEnemiesLeft();
      }
      // The stage is over once the game has moved on from it or left play.
      over = stage == nullptr || stageNumber != stageToPlay || played >= seconds;
    }
  }
  const bool cleared = stage == nullptr ? false : stageNumber != stageToPlay;
  const bool lost = !actors[0].active && !actors[1].active;
  std::printf("stage %d: %s after %.1f s, %d steps, %d enemies at the start", stageToPlay,
              cleared || (!lost && HarnessEnemiesLeft() == 0) ? "cleared" : "not cleared", played,
              static_cast<int>(harnessSteps), enemies);
  for (int slot = 0; slot < options.numPlayers; ++slot)
    std::printf("; hero %d score %d life %d", slot + 1, actors[slot].score, actors[slot].life);
  std::printf("\n");
  SaveRecording();
  HarnessFreeStage();
  HarnessFreeActorModels();
  struct stat after {};
  const bool written = stat(path.c_str(), &after) == 0 && S_ISREG(after.st_mode) &&
                       (!existed || after.st_ino != before.st_ino || after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
                        after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
  if (!written) return 1;
  return cleared || (!lost && HarnessEnemiesLeft() == 0) ? 0 : 2;
}

int HarnessPlayReplay(const std::string& path) {
  Replay replay;
  std::string error;
  if (!LoadReplayFile(path, &replay, &error)) {
    std::fprintf(stderr, "dunmarrow-harness: not a replay this game can play: %s\n", error.c_str());
    return 1;
  }
  HarnessOptions options;
  HarnessBegin(options);
  if (!HarnessLoadActorModels()) return 1;
  Headless();
  const int status = RunHeadlessPlayback(replay);
  HarnessFreeStage();
  HarnessFreeActorModels();
  return status;
}
