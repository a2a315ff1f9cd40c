// What the campaign takes for progress: an enemy hurt or gone, or the camera
// moving on to where it has not been. A camera pulled back and returning, or
// a hero walking to and fro, is none.
#include <gtest/gtest.h>

#include <vector>

#include "campaign.h"

namespace {

TEST(CampaignProgress, OnlyAnEnemyHurtOrGoneOrNewGroundCounts) {
  const ProgressSample start{10, 500, 8.0f};
  struct {
    const char* name;
    std::vector<ProgressSample> samples;   // one a second from 1 s on
    float lastProgress;
  } cases[] = {
      {"nothing changes", {{10, 500, 8.0f}, {10, 500, 8.0f}}, 0.0f},
      {"an enemy hurt", {{10, 500, 8.0f}, {10, 480, 8.0f}, {10, 480, 8.0f}}, 2.0f},
      {"an enemy gone with no life lost", {{9, 500, 8.0f}, {9, 500, 8.0f}}, 1.0f},
      {"the camera moves on", {{10, 500, 8.0f}, {10, 500, 8.0f}, {10, 500, 9.5f}}, 3.0f},
      {"the camera back and forth is no new ground", {{10, 500, 9.0f}, {10, 500, 7.0f}, {10, 500, 9.0f}}, 1.0f},
      {"life that seems to grow back is none", {{10, 400, 8.0f}, {10, 450, 8.0f}, {10, 420, 8.0f}}, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressWatch watch;
    ProgressBegin(&watch, start);
    float seconds = 0.0f;
    for (const ProgressSample& sample : c.samples) ProgressUpdate(&watch, sample, seconds += 1.0f);
    EXPECT_FLOAT_EQ(watch.lastProgress, c.lastProgress);
  }
}

TEST(CampaignProgress, OnlyStalledAndUnfinishedGamesAreStuck) {
  struct { int outcome; bool stuck; } cases[] = {
      {OUTCOME_CLEARED, false}, {OUTCOME_LOST, false}, {OUTCOME_STALLED, true},
      {OUTCOME_TIMED_OUT, true}, {OUTCOME_FAILED, false},
  };
  for (const auto& c : cases) {
    CampaignResult result{};
    result.outcome = c.outcome;
    EXPECT_EQ(CampaignStuck(result), c.stuck) << c.outcome;
  }
}

}  // namespace
