// Every game is recorded as it is played, and a recording can be played back
// exactly: in the window (--replay), as fast as the renderer goes
// (--timedemo), or without a window (the harness). The file format is in
// app/replay_file.h.
//
// What drives a game is taken from the recording in playback and nowhere
// else: the seed set as the game starts, the difficulty, the number of
// players, the first stage and the step clock, and for every step every
// control slot with its press times and the Space and Escape presses that
// reach play. Every second of play the game record is hashed; a playback
// whose hash differs has diverged. A recording plays back the same at any
// frame rate: the steps, not the frames, are recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/replay_file.h"
#include "app/replay_folder.h"

union SDL_Event;

enum ReplayMode {
  REPLAY_RECORD = 0,     // the game as played: every game is recorded
  REPLAY_WATCH = 1,      // --replay: in the window at the recorded pace
  REPLAY_TIMEDEMO = 2,   // --timedemo: in the window as fast as it draws, timed
  REPLAY_HEADLESS = 3,   // no window: checks the checkpoints only
};

constexpr int REPLAYS_KEPT = 20;
constexpr int REPLAY_EXIT_DIVERGED = 3;

// Whole run.
extern int32_t replayMode;
// Where a finished recording goes: empty for the replay folder (keeping the
// last REPLAYS_KEPT), else this file.
extern std::string recordingPath;

// The game record as one number: what a checkpoint compares.
uint32_t GameStateHash();

struct PlayKeys;

// Hooks of the step and the game flow.
// Before the game's step: recording takes the step's inputs (the control
// slots and keys), playback sets them. False while a playback is paused or
// over: the step is not run.
bool ReplayStepBegins(PlayKeys* keys);
// After the game's step: the step is recorded (from the step in which a game
// started to the one in which it ended), or its checkpoint compared; a
// playback in the window ends the program when it is over.
void ReplayStepEnds();
// During playback every key and joystick event ends here: Escape stops,
// Space pauses, F11 and F12 keep their use; true when it took the event.
bool ReplayTakesEvent(const SDL_Event& event);
// Where the recording of the game in progress stands after a step, so that
// rollback can take back steps it runs again: what they recorded goes.
struct RecorderMark {
  bool active;
  ReplayCodec codec;
  ReplayInputs pending;
  uint32_t stepCount;
  size_t stepBytes;
  size_t checkpoints;
  uint32_t lastHash;
  int32_t finalTotal;
};
void MarkRecorder(RecorderMark* mark);
// Back to the mark. A recording finished since (the game ended) stays finished.
void RestoreRecorder(const RecorderMark& mark);
// A network game joined again mid-way. The host's recording so far as a
// replay file, the run it held back written out first, so that both games
// go on from the same bytes; false when no game is being recorded.
bool TakeRecordingSoFar(std::vector<uint8_t>* bytes);
// The recording as it stood at a mark, for a watcher who arrives: a replay
// file of the steps written by then, and *run the steps after them still
// held back in a run. The recorder itself is left as it is. False when no
// game was being recorded at the mark.
bool RecordingAtMark(const RecorderMark& mark, std::vector<uint8_t>* bytes, uint32_t* run);
// The one joining again (or watching) carries that recording on from the
// record's step, with run steps held back as the host holds them; false with
// why when the bytes are no recording it can continue.
bool ContinueRecording(const uint8_t* bytes, size_t size, uint32_t run, std::string* why);
// Writes the recording of the game in progress, if any (every exit runs it).
void SaveRecording();

// --replay FILE and --timedemo FILE: the file is read before anything starts
// and refused with a message and exit code 1 when it is bad.
void AnswerReplayArguments(int argc, char** argv);
// After start-up: registers the save at exit and begins an asked-for playback.
void StartReplays();

// Playback. BeginPlayback sets the state machine so that the next step starts the recorded game.
void BeginPlayback(const Replay& replay, int mode);
bool PlaybackRunning();
// --timedemo: one step a frame, every frame timed.
bool PlaybackTimesFrames();
bool PlaybackPaused();
// Tests: DUNMARROW_TIMEDEMO_SHOTS ("120,600") names the steps after whose frames a
// timedemo takes a screenshot. With it the timedemo's drawing runs on the step
// clock instead of the machine's, so its pictures depend on the recording alone.
bool PlaybackDrawsOnStepClock();
bool PlaybackShotDue();   // the frame about to be drawn is one of those steps'
// 0 when every checkpoint matched, REPLAY_EXIT_DIVERGED otherwise; prints the outcome.
int FinishPlayback();
