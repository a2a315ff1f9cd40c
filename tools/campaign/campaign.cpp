/*
 * Plays one bot game on the headless harness and records how it ended. Before each step
 * PlayCampaignGame looks for an end of the game, then lets the bots decide, steps the harness and
 * hands a fresh sample to the progress watch. The time of the watch's last improvement decides
 * whether the game has stalled. Sampling and the final record read the shared actors and camera,
 * so the record is taken before the stage is freed.
 */
#include "campaign.h"

#include <cmath>

#include "actors/actor.h"
#include "bot.h"
#include "harness.h"
#include "scene/camera.h"
#include "sim/step_input.h"

void ProgressBegin(ProgressWatch* watch, const ProgressSample& sample) {
  watch->best = sample;
  watch->lastProgress = 0.0f;
}

bool ProgressUpdate(ProgressWatch* watch, const ProgressSample& sample, float seconds) {
  ProgressSample& best = watch->best;
  bool better = false;
  // Each measure is held against its own best, so going back over old ground is no progress: a
  // camera that moves 10, 8, 9 counts only the 10.
  if (sample.enemies < best.enemies) {
    best.enemies = sample.enemies;
    better = true;
  }
  if (sample.enemyLife < best.enemyLife) {
    best.enemyLife = sample.enemyLife;
    better = true;
  }
  if (sample.cameraX > best.cameraX) {
    best.cameraX = sample.cameraX;
    better = true;
  }
  if (better) watch->lastProgress = seconds;
  return better;
}

ProgressSample TakeProgressSample() {
  ProgressSample sample{0, 0, cameraX};
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    const Actor& e = actors[i];
    if (!e.active) continue;
    ++sample.enemies;
    // Life below zero is left out, or an overkilled enemy would distort the sum: 50 and -20 add up
    // to 50.
    if (e.life > 0) sample.enemyLife += e.life;
  }
  return sample;
}

bool CampaignStuck(const CampaignResult& result) {
  return result.outcome == OUTCOME_STALLED || result.outcome == OUTCOME_TIMED_OUT;
}

namespace {

void RecordEnd(CampaignResult* result) {
  result->enemiesLeft = HarnessEnemiesLeft();
  result->cameraX = cameraX;
  result->scrollLimit = scrollLimit;
  float nearest = 1e9f;
  // Stays -1 when no living enemy and active hero can be paired, and PrintGame then leaves the
  // enemy out.
  result->nearestEnemyKind = -1;
  for (int slot = 0; slot < 2; ++slot) {
    const Actor& h = actors[slot];
    result->heroes[slot] = {h.active ? 1 : 0, h.life, h.state, h.x, h.y, h.z};
  }
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    const Actor& e = actors[i];
    if (!e.active || e.life <= 0) continue;
    for (int slot = 0; slot < 2; ++slot) {
      const Actor& h = actors[slot];
      if (!h.active) continue;
      const float d = std::hypot(e.x - h.x, e.y - h.y);
      // Distance ignores z, and on a tie the first pair found stays.
      if (d >= nearest) continue;
      nearest = d;
      result->nearestEnemyX = e.x;
      result->nearestEnemyY = e.y;
      result->nearestEnemyZ = e.z;
      result->nearestEnemyKind = e.kind;
      result->nearestEnemyState = e.state;
    }
  }
}

}  // namespace

CampaignResult PlayCampaignGame(const CampaignGame& game, float playLimit, float stallLimit) {
  CampaignResult result{};
  HarnessOptions options;
  options.frameSeconds = game.frameSeconds;
  options.seed = game.seed;
  options.numPlayers = game.players;
  options.difficulty = game.difficulty;
  HarnessBegin(options);
  HarnessNewGame();
  if (!HarnessLoadStage(game.stage)) {
    result.outcome = OUTCOME_FAILED;
    return result;
  }
  result.enemies = HarnessEnemiesLeft();
  BotState bots[2];
  BotInit(&bots[0], 0);
  BotInit(&bots[1], 1);
  ProgressWatch watch;
  ProgressBegin(&watch, TakeProgressSample());
  const int64_t firstStep = harnessSteps;
  // Seconds counted from steps, not added up, so long games lose nothing to rounding.
  auto played = [&] { return static_cast<float>((harnessSteps - firstStep) * static_cast<double>(STEP_SECONDS)); };
  // Preset, so the play limit check below only has to leave the loop.
  result.outcome = OUTCOME_TIMED_OUT;
  double owed = 0.0;
  bool over = false;
  while (!over) {
    // The frames of the harness's loop owe the steps, as the game's do.
    for (int steps = HarnessStepsOwed(&owed); steps > 0; --steps) {
      // Tested ahead of both limits, so a game decided on its very last step still counts as
      // cleared or lost. The break leaves only the inner loop; over ends the outer one.
      if (HarnessStageOver()) {
        result.outcome = HarnessEnemiesLeft() == 0 ? OUTCOME_CLEARED : OUTCOME_LOST;
        over = true;
        break;
      }
      if (played() >= playLimit) {
        over = true;
        break;
      }
      if (played() - watch.lastProgress >= stallLimit) {
        result.outcome = OUTCOME_STALLED;
        over = true;
        break;
      }
      for (BotState& bot : bots) BotDecide(&bot);   // as the harness does
      HarnessStep();
      ProgressUpdate(&watch, TakeProgressSample(), played());
    }
  }
  result.played = played();
  result.lastProgress = watch.lastProgress;
  RecordEnd(&result);
  HarnessFreeStage();
  return result;
}
