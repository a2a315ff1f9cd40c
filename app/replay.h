// Every game is recorded as it is played, and a recording can be played back
// exactly: in the window (--replay), as fast as the renderer goes
// (--timedemo), or without a window (the harness). The file format is in
// app/replay_file.h.
//
// What drives a game is taken from the recording in playback and nowhere
// else: the seed set as the game starts, the difficulty, the number of
// players and the first stage, and for every frame the frame time, the clock
// the controls read, every control slot with its press times, and the Space
// and Escape presses that reach play. Every second of play the roster and
// the game state are hashed; a playback whose hash differs has diverged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/replay_file.h"

union SDL_Event;

enum ReplayMode {
  REPLAY_RECORD = 0,     // the game as played: every game is recorded
  REPLAY_WATCH = 1,      // --replay: in the window at the recorded pace
  REPLAY_TIMEDEMO = 2,   // --timedemo: in the window as fast as it draws, timed
  REPLAY_HEADLESS = 3,   // no window: checks the checkpoints only
};

constexpr int REPLAYS_KEPT = 20;
constexpr int REPLAY_EXIT_DIVERGED = 3;
constexpr const char* REPLAY_EXTENSION = ".replay";

// Whole run.
extern int32_t replayMode;
// The harness steers the clock (overrideTicks) itself; the game otherwise
// reads SDL's once a frame and hands that reading to everything in it.
extern bool replayClockSteered;
// Where a finished recording goes: empty for the replay folder (keeping the
// last REPLAYS_KEPT), else this file.
extern std::string recordingPath;

// The game's own recordings in folder, oldest first: regular files (not
// links) named game-<date>-<time>-<n>.replay that start as a replay does.
// The keep-REPLAYS_KEPT rotation counts and removes these and nothing else.
std::vector<std::string> OwnRecordings(const std::string& folder);
// For a fatal error's message: writes the game in progress, then the replay
// folder when it holds a recording; empty (and nothing created) otherwise.
std::string ReplaysToReport();
// The roster and the game state as one number: what a checkpoint compares.
uint32_t GameStateHash();

// Hooks of the main loop and the game flow.
// Before GameFrame: recording takes the frame's inputs, playback sets them.
// False while a playback is paused: the frame is not run.
bool ReplayFrameBegins();
// After GameFrame: the frame is recorded, or its checkpoint compared; a
// playback in the window ends the program when it is over.
void ReplayFrameEnds();
// First thing of a new game: seeds the random generator and starts the recording.
void ReplayGameStarts();
// The game is over: the recording is written. False when no menu follows (playback, headless).
bool ReplayGameEnds();
// A Space or Escape press that reached play.
void ReplayPlayKey(int key);
// During playback every key and joystick event ends here: Escape stops,
// Space pauses, F11 and F12 keep their use; true when it took the event.
bool ReplayTakesEvent(const SDL_Event& event);
// Writes the recording of the game in progress, if any (every exit runs it).
void SaveRecording();

// --replay FILE and --timedemo FILE: the file is read before anything starts
// and refused with a message and exit code 1 when it is bad.
void AnswerReplayArguments(int argc, char** argv);
// After start-up: registers the save at exit and begins an asked-for playback.
void StartReplays();

// Playback. BeginPlayback sets the state machine so that the next frame starts the recorded game.
void BeginPlayback(const Replay& replay, int mode);
bool PlaybackRunning();
// 0 when every checkpoint matched, REPLAY_EXIT_DIVERGED otherwise; prints the outcome.
int FinishPlayback();
// A whole playback without a window, from the data folder with the actor models loaded.
int RunHeadlessPlayback(const Replay& replay);
