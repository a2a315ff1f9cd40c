// Shared set-up of the benchmarks: the data folder, the models and a stage
// with as many enemies as the roster holds.
#pragma once

// Enters the folder of the running program, where the build puts the data
// folder; DUNMARROW_BIN_DIR overrides it. False when it cannot be entered.
bool EnterDataFolder();

// Fills every free enemy slot after the stage's own enemies with one of the
// three enemy kinds on a dry, flat cell, either spread along the whole stage
// or crowded around the first hero. Returns the number of active enemies.
enum RosterSpread { ROSTER_ALONG_STAGE, ROSTER_AROUND_HERO };
int FillRoster(RosterSpread spread);

// No actor active at all.
void EmptyRoster();
