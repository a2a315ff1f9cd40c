// Replays without a window: the bot's games recorded through the game's own
// state machine, and any recording played back with its checkpoints checked.
#pragma once

#include <string>

#include "harness.h"

// Plays a game headless with a bot for each hero, from the first frame of the
// game, starting on stage (1..4), until that stage is over, the game ends or
// seconds of play have passed, and writes its recording to path. Needs the
// data folder as the current folder. 0 when the stage was cleared, 2 when
// not, 1 on an error.
int HarnessRecordGame(const HarnessOptions& options, int stage, float seconds, const std::string& path);
// Plays a replay file back headless: 0 when every checkpoint matched, 3 when
// it diverged (the message names the frame), 1 when the file is refused.
int HarnessPlayReplay(const std::string& path);
