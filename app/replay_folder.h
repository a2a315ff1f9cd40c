// Where the replays of the last games are kept: known to the recorder, and
// to the error messages, which point a bug report at them.
#pragma once

#include <string>
#include <vector>

constexpr const char* REPLAY_EXTENSION = ".replay";
constexpr char RECORDING_PREFIX[] = "game-";

// Whole run: set by the recorder while a game is being recorded, which the
// exit writes (so a fatal error's report may point at it).
extern bool recordingUnderway;

// The game's own recordings in folder, oldest first: regular files (not
// links) named game-<date>-<time>-<n>.replay that start as a replay does.
// The keep-REPLAYS_KEPT rotation counts and removes these and nothing else.
std::vector<std::string> OwnRecordings(const std::string& folder);
// For a fatal error's message: the replay folder when it holds a recording
// or one is being recorded; empty (and nothing created) otherwise.
std::string ReplaysToReport();
