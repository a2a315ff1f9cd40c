#include "sim/step_input.h"

PlayKeys pendingPlayKeys = {};
StepEvents stepEvents = {};
GameSource gameSource = {};
