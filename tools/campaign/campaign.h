// One bot game of the campaign: a stage from a new game, played by the bot
// on the headless harness until it is over, or until it has gone too long
// without progress, which names it stuck.
#pragma once

#include <cstdint>

constexpr float CAMPAIGN_PLAY_LIMIT = 400.0f;   // seconds of play before an unfinished game counts as stuck
constexpr float CAMPAIGN_STALL_LIMIT = 60.0f;   // seconds of play without progress that count as stuck

struct CampaignGame {
  int stage;          // 1..4
  int players;        // 1 or 2
  int difficulty;     // 0..2
  unsigned seed;
  float frameSeconds; // the harness's frame time, at most 0.05
};

// What counts as progress: an enemy hurt or gone, or the camera moving on.
struct ProgressSample {
  int enemies;       // active enemy slots
  int64_t enemyLife; // life of the living enemies, added up
  float cameraX;
};

struct ProgressWatch {
  ProgressSample best;   // the furthest each measure has come
  float lastProgress;    // play seconds of the last improvement
};

void ProgressBegin(ProgressWatch* watch, const ProgressSample& sample);
// True when sample improves on anything seen so far; then lastProgress = seconds.
bool ProgressUpdate(ProgressWatch* watch, const ProgressSample& sample, float seconds);
ProgressSample TakeProgressSample();

enum CampaignOutcome : int32_t {
  OUTCOME_CLEARED = 0,   // no enemy left
  OUTCOME_LOST = 1,      // no hero left
  OUTCOME_STALLED = 2,   // no progress for CAMPAIGN_STALL_LIMIT
  OUTCOME_TIMED_OUT = 3, // still going at CAMPAIGN_PLAY_LIMIT
  OUTCOME_FAILED = 4,    // the stage would not load, or the game crashed
};

struct HeroEnd {
  int32_t active, life, state;
  float x, y, z;
};

// Plain bytes: a worker process sends it whole through a pipe.
struct CampaignResult {
  int32_t outcome;       // CampaignOutcome
  float played;          // seconds of play
  float lastProgress;    // seconds of play at the last progress
  int32_t enemies;       // at the start
  int32_t enemiesLeft;
  float cameraX;
  float scrollLimit;
  HeroEnd heroes[2];
  float nearestEnemyX;   // the living enemy nearest to the heroes, when there is one
  float nearestEnemyY;
  float nearestEnemyZ;
  int32_t nearestEnemyKind;
  int32_t nearestEnemyState;
};

bool CampaignStuck(const CampaignResult& result);
// Plays one game in this process; the actor models must be loaded.
CampaignResult PlayCampaignGame(const CampaignGame& game, float playLimit = CAMPAIGN_PLAY_LIMIT,
                                float stallLimit = CAMPAIGN_STALL_LIMIT);
