// A stage-folder test that plays through the headless harness: the actor
// models are loaded once per process, and each test frees the stage it loaded.
#pragma once

#include "actors/actor.h"
#include "stage_folder.h"
#include "harness.h"

class HarnessStageFolder : public StageFolder {
 protected:
  void SetUp() override {
    StageFolder::SetUp();
    if (HasFatalFailure()) return;
    static bool modelsLoaded = false;
    if (!modelsLoaded) {
      for (Actor& actor : actors) actor = Actor{};
      ASSERT_TRUE(HarnessLoadActorModels());
      modelsLoaded = true;
    }
  }
  void TearDown() override {
    HarnessFreeStage();
    StageFolder::TearDown();
  }
};
