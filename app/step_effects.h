// The frame's side of a step: what play asked for outside the game record
// (sounds, sparks, shakes, lights, music, the menu, the stage, quitting) is
// done here, once, after the step that asked.
#pragma once

#include "sim/step_input.h"

enum StepEventsPlayed {
  STEP_EVENTS_ALL = 0,
  // A step rollback runs again: what was seen and heard the first time
  // (sounds, sparks, shakes) is not repeated; the lights follow the step.
  STEP_EVENTS_LIGHTS_ONLY = 1,
};

// When set, a hero's lost lamp changes no GL light (no context in tests or the harness).
extern bool headlessLights;

void PlayStepEvents(const StepEvents& events, StepEventsPlayed which);
// Before a step: the map of the stage it starts, when it starts one. Fatal
// when the map can't be read: there is no way back to the menu.
void LoadStageForNextStep();
