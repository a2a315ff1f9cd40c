/*
 * Records a game as the inputs of its steps and plays such a recording back through the same two
 * hooks, ReplayStepBegins before a step and ReplayStepEnds after it. replayMode decides which way
 * they work: recording copies the live controls and encodes them once the step has run, while a
 * playback overwrites the controls with decoded inputs and then compares the state's hash with the
 * recorded checkpoints. A playback asked for on the command line is loaded before start-up and
 * begun after it. The recorder can also be marked and wound back, copied out as it stood at a
 * mark, or rebuilt from the bytes of another recording.
 */
#include "app/replay.h"

#include <SDL.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "actors/actor.h"
#include "actors/behaviour.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/replay_folder.h"
#include "app/screenshot.h"
#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "platform/core/own_folder.h"
#include "platform/core/paths.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/random.h"
#include "sim/step_input.h"

int32_t replayMode = REPLAY_RECORD;
// Empty: a finished game gets a new name in the replays folder, where old recordings are pruned.
// Otherwise each finished game is written to this one path.
std::string recordingPath;

namespace {

// The game being recorded.
struct Recorder {
  bool active = false;
  Replay replay;
  // Holds back a run of steps not yet in replay.steps, so those bytes are whole only after
  // FlushReplaySteps.
  ReplayCodec codec;
  ReplayInputs pending;         // this step's inputs, taken before the game's step
  uint32_t lastHash = 0;        // after the last recorded step
};
Recorder recorder;

struct Playback {
  bool active = false;
  int mode = REPLAY_WATCH;
  Replay replay;
  ReplayCodec codec;
  // Byte offset in replay.steps of the next step to decode.
  size_t pos = 0;
  uint32_t step = 0;            // steps run
  // Index of the first checkpoint not yet compared; it moves on after a match.
  size_t nextCheckpoint = 0;
  bool gameOver = false;        // the recorded game returned to the menu
  uint32_t endHash = 0;         // as it ended
  // Set at the recording's end, on a divergence and on Escape; from then on ReplayStepBegins gives
  // no more inputs.
  bool over = false;
  bool diverged = false;
  bool stopped = false;         // Escape
  std::string divergence;
  bool paused = false;
  // REPLAY_TIMEDEMO: wall time of each frame.
  std::chrono::steady_clock::time_point lastFrameStart;
  std::chrono::steady_clock::time_point firstFrameStart;
  std::vector<double> frameMilliseconds;
};
Playback playback;

// Asked for on the command line, begun after start-up.
Replay askedReplay;
int askedMode = REPLAY_RECORD;

// Every step checks once a second of play.
constexpr uint32_t CHECKPOINT_STEPS = STEPS_PER_SECOND;
static_assert(REPLAY_STEPS_PER_SECOND == STEPS_PER_SECOND, "a replay's clock is the step clock");
static_assert(REPLAY_SLOTS == CONTROL_SLOT_COUNT && REPLAY_MAX_KEYS == MAX_PLAY_KEYS, "a replay holds every input");

double PlayedSeconds(uint32_t steps) { return static_cast<double>(steps) / STEPS_PER_SECOND; }

void TakeInputs(ReplayInputs* in) {
  // The time comes from the step count, not the wall clock, so a playback standing at the same
  // step has the same time.
  in->ticks = StepClockMs(game.steps);
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    in->controlState[slot] = controlState[slot];
    in->pressTicks[slot] = pressTicks[slot];
    in->previousPressTicks[slot] = previousPressTicks[slot];
  }
}

// The recorded ticks are not applied: ReplayStepBegins has already checked that game.steps, from
// which they were computed, stands where it stood in the recording.
void ApplyInputs(const ReplayInputs& in, PlayKeys* keys) {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    controlState[slot] = in.controlState[slot];
    pressTicks[slot] = in.pressTicks[slot];
    previousPressTicks[slot] = in.previousPressTicks[slot];
  }
  // The keys reach play as they did in the recording: as the step begins.
  keys->count = in.keyCount;
  for (int k = 0; k < in.keyCount; ++k) keys->keys[k] = in.keys[k];
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "00000000-000000";
  // When the local time can't be had, the zeros stay: a stamp of the same width, so names keep
  // their shape.
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Every name in the folder, whoever's: a new recording never takes one.
bool NameTaken(const std::string& folder, const std::string& name) {
  struct stat info;
  // lstat does not follow links, so a link that leads nowhere still counts as a taken name.
  return lstat((folder + "/" + name).c_str(), &info) == 0;
}

// game-<date>-<time>-<n>.replay: the names sort in the order the games were
// played. Written like the saves, and only into the user's own folders.
bool WriteToFolder(const std::vector<uint8_t>& bytes, std::string* problem) {
  const std::string data = UserDataFolder(problem);
  if (data.empty()) return false;
  const std::string folder = data + "/replays";
  // Ownership is checked at both levels: here before anything is made inside the data folder, and
  // again below for the replays folder, which may have existed already.
  if (!IsOwnFolder(data, problem)) return false;
  if (!MakeFolders(folder)) {
    *problem = folder + ": " + (errno == 0 || errno == EEXIST ? "not a folder" : std::strerror(errno));
    return false;
  }
  if (!IsOwnFolder(folder, problem)) return false;
  const std::string stamp = RECORDING_PREFIX + TimeStamp() + "-";
  // Numbered after every game of the same second, so that it sorts after them.
  int next = 0;
  for (const std::string& name : OwnRecordings(folder)) {
    // atoi stops at the extension: with 000 and 002 present for this second, next becomes 3, not
    // the free 1, which would sort before a game already played.
    if (name.compare(0, stamp.size(), stamp) == 0) next = std::max(next, std::atoi(name.c_str() + stamp.size()) + 1);
  }
  std::string name;
  for (;; ++next) {
    char number[16];
    // Three digits with leading zeros keep the order of the names equal to the order of the
    // numbers up to 999.
    std::snprintf(number, sizeof number, "%03d", next);
    name = stamp + number + REPLAY_EXTENSION;
    // The numbering above looked at the names OwnRecordings lists; this looks at whatever else may
    // hold the name.
    if (!NameTaken(folder, name)) break;
  }
  if (!WriteFileAtomically(folder + "/" + name, bytes.data(), bytes.size(), problem)) return false;
  const std::vector<std::string> names = OwnRecordings(folder);
  // Runs after a successful write, so a failed one costs no old recording. It relies on the names
  // coming oldest first: with 22 names and 20 to keep, k is 0 and 1. Adding to k instead of
  // subtracting from the size avoids an unsigned wrap when there are few.
  for (size_t k = 0; k + REPLAYS_KEPT < names.size(); ++k) unlink((folder + "/" + names[k]).c_str());
  return true;
}

// A named file: a folder in its place is said as such.
bool WriteToPath(const std::string& path, const std::vector<uint8_t>& bytes, std::string* problem) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *problem = path + ": a folder, not a file";
    return false;
  }
  return WriteFileAtomically(path, bytes.data(), bytes.size(), problem);
}

// Clearing active first makes a second call do nothing, so the exit handler can call this after a
// game that has already been written.
void FinishRecordingNow() {
  if (!recorder.active) return;
  recorder.active = false;
  recordingUnderway = false;
  Replay& replay = recorder.replay;
  if (replay.stepCount == 0) return;
  // Must come before EncodeReplay, or the steps the codec still holds back would be counted in
  // stepCount but absent from the bytes.
  FlushReplaySteps(&recorder.codec, &replay.steps);
  const uint32_t last = replay.stepCount - 1;
  // The last step gets a checkpoint too, unless it fell on a regular one. If a second had 60
  // steps, a game of 150 would have checkpoints at 59, 119 and 149.
  if (replay.checkpoints.empty() || replay.checkpoints.back().step != last)
    replay.checkpoints.push_back({last, recorder.lastHash});
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  std::string problem;
  const bool written = recordingPath.empty() ? WriteToFolder(bytes, &problem) : WriteToPath(recordingPath, bytes, &problem);
  if (!written) std::fprintf(stderr, "Dunmarrow: could not write the replay of this game: %s\n", problem.c_str());
  replay = Replay();
}

// Runs before every step in record mode, even with no recording active: whether this step starts a
// game is known only when it has ended.
void RecordStepBegins(const PlayKeys& keys) {
  TakeInputs(&recorder.pending);
  recorder.pending.keyCount = keys.count;
  for (int k = 0; k < keys.count; ++k) recorder.pending.keys[k] = keys.keys[k];
}

void RecordStepEnds() {
  if (!recorder.active) return;
  Replay& replay = recorder.replay;
  // At the limit the recording is written with the steps it has, without this one, and the game
  // plays on unrecorded.
  if (replay.stepCount >= REPLAY_MAX_STEPS) {
    FinishRecordingNow();
    return;
  }
  EncodeReplayStep(&recorder.codec, recorder.pending, &replay.steps);
  replay.stepCount += 1;
  // The last step's hash is the game's as it ended: what follows is the menu, which a playback never shows.
  recorder.lastHash = stepEvents.gameEnded ? stepEvents.endHash : GameStateHash();
  // Kept up to date at each step, so a game broken off by exit is saved with the right total.
  replay.finalTotal = GameTotal(game, replay.players);
  // Checkpoints name steps from 0 and stepCount is already raised: after the 60th step the entry
  // says 59, the index PlaybackStepEnds compares.
  if (replay.stepCount % CHECKPOINT_STEPS == 0) replay.checkpoints.push_back({replay.stepCount - 1, recorder.lastHash});
  if (stepEvents.gameEnded) FinishRecordingNow();
}

// A game began in this step: its recording starts with the step's inputs.
void StartRecording(uint32_t seed) {
  FinishRecordingNow();   // a game never starts inside another, but a recording must not be lost
  const ReplayInputs pending = recorder.pending;   // this step's, taken before the game started
  recorder = Recorder();
  recorder.pending = pending;
  Replay& replay = recorder.replay;
  replay.gameVersion = DUNMARROW_VERSION;
  replay.seed = seed;
  replay.difficulty = difficulty;
  replay.players = game.flow.players == 2 ? 2 : 1;
  replay.firstStage = firstStage;
  // The value game.steps must hold as a playback's first step begins; the codec is given the same
  // one, as each decoder is.
  replay.firstStep = game.steps;
  recorder.codec.firstStep = game.steps;
  recorder.active = true;
  recordingUnderway = true;
}

// Needs at least one step run: playback.step already counts the step at fault, so its number from
// 0 is one less.
void Diverge(const char* what) {
  playback.diverged = true;
  playback.over = true;
  char text[160];
  std::snprintf(text, sizeof text, "diverged at step %u (second %.2f): %s", playback.step - 1,
                PlayedSeconds(playback.step), what);
  playback.divergence = text;
}

void PlaybackStepEnds() {
  Playback& p = playback;
  // ReplayStepBegins has already counted this step, hence the minus one.
  const uint32_t index = p.step - 1;
  if (p.nextCheckpoint < p.replay.checkpoints.size() && p.replay.checkpoints[p.nextCheckpoint].step == index) {
    // After the game's end the live state is the menu's, so the hash taken as it ended is
    // compared, the same one the recorder stored.
    const uint32_t hash = p.gameOver ? p.endHash : GameStateHash();
    if (hash != p.replay.checkpoints[p.nextCheckpoint].hash) {
      char what[64];
      std::snprintf(what, sizeof what, "checkpoint %zu does not match", p.nextCheckpoint + 1);
      Diverge(what);
      return;
    }
    ++p.nextCheckpoint;
  }
  if (p.gameOver && p.step < p.replay.stepCount) {
    Diverge("the game ended before the recording");
    return;
  }
  // The total is compared last, after this step's checkpoint; a difference turns a finished
  // playback into a diverged one.
  if (p.step >= p.replay.stepCount) {
    p.over = true;
    if (GameTotal(game, p.replay.players) != p.replay.finalTotal) Diverge("the final score differs");
  }
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  if (index >= values.size()) index = values.size() - 1;
  return values[index];
}

}  // namespace

uint32_t GameStateHash() { return HashGameRecord(game); }

// Steps and checkpoints grow at their ends while recording, so their lengths are enough to wind
// back to. The codec is copied whole, because the run it holds is not in those bytes yet.
void MarkRecorder(RecorderMark* mark) {
  mark->active = recorder.active;
  mark->codec = recorder.codec;
  mark->pending = recorder.pending;
  mark->stepCount = recorder.replay.stepCount;
  mark->stepBytes = recorder.replay.steps.size();
  mark->checkpoints = recorder.replay.checkpoints.size();
  mark->lastHash = recorder.lastHash;
  mark->finalTotal = recorder.replay.finalTotal;
}

// Winds the recorder back to a mark of the same recording by cutting off what was added since.
void RestoreRecorder(const RecorderMark& mark) {
  if (!recorder.active || !mark.active) return;
  Replay& replay = recorder.replay;
  // A mark longer than the recording cannot belong to it. Both checks come before the first
  // change, so a refused mark leaves the recorder as it was.
  if (mark.stepBytes > replay.steps.size() || mark.checkpoints > replay.checkpoints.size()) return;
  recorder.codec = mark.codec;
  recorder.pending = mark.pending;
  replay.stepCount = mark.stepCount;
  replay.steps.resize(mark.stepBytes);
  replay.checkpoints.resize(mark.checkpoints);
  recorder.lastHash = mark.lastHash;
  replay.finalTotal = mark.finalTotal;
}

bool TakeRecordingSoFar(std::vector<uint8_t>* bytes) {
  if (!recorder.active) return false;
  // Flushes the live codec into the live recording, unlike RecordingAtMark, which works on copies.
  // No closing checkpoint is added.
  FlushReplaySteps(&recorder.codec, &recorder.replay.steps);
  *bytes = EncodeReplay(recorder.replay);
  return true;
}

// Builds the recording as it stood at the mark without disturbing the one under way; run tells the
// receiver how many steps at the end were still held back.
bool RecordingAtMark(const RecorderMark& mark, std::vector<uint8_t>* bytes, uint32_t* run) {
  if (!mark.active || !recorder.active) return false;
  const Replay& now = recorder.replay;
  if (mark.stepBytes > now.steps.size() || mark.checkpoints > now.checkpoints.size()) return false;
  Replay then = now;
  then.steps.resize(mark.stepBytes);
  then.checkpoints.resize(mark.checkpoints);
  then.stepCount = mark.stepCount;
  then.finalTotal = mark.finalTotal;
  // The file holds the run written out, so that it is whole; the receiver takes it back off.
  ReplayCodec held = mark.codec;
  FlushReplaySteps(&held, &then.steps);
  *run = mark.codec.run;
  *bytes = EncodeReplay(then);
  return true;
}

// Takes over a recording made elsewhere and goes on with it. The game record must already stand at
// the recording's end, and the recorder is not touched until every check has passed.
bool ContinueRecording(const uint8_t* bytes, size_t size, uint32_t run, std::string* why) {
  Replay replay;
  if (!DecodeReplay(bytes, size, &replay, why)) return false;
  // A different version is refused here, while a playback from the command line only warns of it.
  if (replay.gameVersion != DUNMARROW_VERSION || replay.players != 2) {
    *why = "the recording is not of this game";
    return false;
  }
  // A recording from step 100 with 250 steps needs game.steps at 350, or the next recorded step
  // would not follow on.
  if (replay.firstStep + replay.stepCount != game.steps || run > replay.stepCount) {
    *why = "the recording does not end where the game record stands";
    return false;
  }
  // The encoder goes on from the last step's inputs, as the host's does.
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  size_t pos = 0;
  ReplayInputs inputs;
  for (uint32_t k = 0; k < replay.stepCount; ++k)
    if (!DecodeReplayStep(&codec, replay.steps, &pos, &inputs, why)) return false;
  // Decoding every step must use up every byte and leave no repeat outstanding, or new steps would
  // be appended at the wrong place.
  if (codec.run != 0 || pos != replay.steps.size()) {
    *why = "the recording holds more than its steps";
    return false;
  }
  // The run the host still holds back ends the file written out: it is held back here too.
  ReplayCodec held;
  held.run = run;
  std::vector<uint8_t> tail;
  // Encodes the held run by itself to learn which bytes it takes up at the end of the file.
  FlushReplaySteps(&held, &tail);
  if (tail.size() > replay.steps.size() ||
      !std::equal(tail.begin(), tail.end(), replay.steps.end() - static_cast<std::ptrdiff_t>(tail.size()))) {
    *why = "the recording does not end in the run it names";
    return false;
  }
  // Without this cut the run would be in the bytes and in the codec as well, and the next flush
  // would write its steps twice.
  replay.steps.resize(replay.steps.size() - tail.size());
  codec.run = run;
  recorder = Recorder();
  recorder.replay = std::move(replay);
  recorder.codec = codec;
  recorder.lastHash = GameStateHash();
  recorder.active = true;
  recordingUnderway = true;
  return true;
}

// In a playback, false means there are no inputs for a step: it is inactive, over, paused or lost.
// Position and step count then stay where they were.
bool ReplayStepBegins(PlayKeys* keys) {
  if (replayMode == REPLAY_RECORD) {
    RecordStepBegins(*keys);
    return true;
  }
  Playback& p = playback;
  keys->count = 0;   // a playback's keys come from the recording only
  if (!p.active || p.over) return false;
  if (p.paused) return false;
  if (p.mode == REPLAY_TIMEDEMO) {
    const auto now = std::chrono::steady_clock::now();
    if (p.step == 0) {
      p.firstFrameStart = now;
    } else {
      // A frame is timed from the start of one step to the start of the next, so the first step
      // adds nothing and the last is left for FinishPlayback.
      p.frameMilliseconds.push_back(std::chrono::duration<double, std::milli>(now - p.lastFrameStart).count());
    }
    p.lastFrameStart = now;
  }
  if (game.steps != p.replay.firstStep + p.step) {
    // Something ran a step outside the playback: it can no longer be followed.
    p.over = true;
    p.diverged = true;
    p.divergence = "the step clock left the recording's";
    return false;
  }
  ReplayInputs inputs;
  std::string why;
  if (!DecodeReplayStep(&p.codec, p.replay.steps, &p.pos, &inputs, &why)) {
    // The loader checked every step, so this cannot happen with a loaded file.
    p.over = true;
    p.diverged = true;
    p.divergence = "damaged step: " + why;
    return false;
  }
  ApplyInputs(inputs, keys);
  // Counted once the inputs are in place, so step is the number of steps run when PlaybackStepEnds
  // looks at it.
  p.step += 1;
  return true;
}

void ReplayStepEnds() {
  if (replayMode == REPLAY_RECORD) {
    // The recording is started before the step is recorded, so the step that began the game
    // becomes its step 0.
    if (stepEvents.gameStarted) StartRecording(stepEvents.seed);
    RecordStepEnds();
    return;
  }
  if (!playback.active || playback.over) return;
  if (stepEvents.gameEnded) {
    playback.gameOver = true;
    playback.endHash = stepEvents.endHash;
  }
  PlaybackStepEnds();
  // A playback in the window ends the program here with its exit status; a headless one returns,
  // and its caller ends it.
  if (playback.over && replayMode != REPLAY_HEADLESS) std::exit(FinishPlayback());
}

bool ReplayTakesEvent(const SDL_Event& event) {
  if (replayMode == REPLAY_RECORD) return false;
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDLKey key = event.key.keysym.sym;
      if (key == SDLK_F4 && (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT))) std::exit(0);
      if (key == SDLK_ESCAPE) {
        // Both flags are set before FinishPlayback, which reads stopped to choose its report and
        // to leave out the unfinished frame.
        playback.stopped = true;
        playback.over = true;
        std::exit(FinishPlayback());
      }
      if (key == SDLK_SPACE) playback.paused = !playback.paused;
      if (key == SDLK_F12) RequestScreenshot();
      if (key == SDLK_F11) showFps = !showFps;
      // Keys with no use in a playback are swallowed too, or DispatchEvent would pass them on to
      // the menus and controls.
      return true;
    }
    case SDL_KEYUP:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
    case SDL_JOYBALLMOTION:
      return true;
    default:
      // Window, pointer and close events go on to DispatchEvent as in play.
      return false;
  }
}

// The exit handler: a game cut short by leaving the program is still written.
void SaveRecording() {
  if (replayMode != REPLAY_RECORD) return;
  FinishRecordingNow();
}

void AnswerReplayArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const bool watch = std::strcmp(argv[i], "--replay") == 0;
    const bool timedemo = std::strcmp(argv[i], "--timedemo") == 0;
    if (!watch && !timedemo) continue;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "Dunmarrow: %s needs a replay file\n", argv[i]);
      std::exit(1);
    }
    std::string error;
    if (!LoadReplayFile(argv[i + 1], &askedReplay, &error)) {
      std::fprintf(stderr, "Dunmarrow: not a replay this game can play: %s\n", error.c_str());
      std::exit(1);
    }
    if (askedReplay.gameVersion != DUNMARROW_VERSION)
      std::fprintf(stderr, "Dunmarrow: the replay was recorded by version %s, this is %s; it may diverge\n",
                   askedReplay.gameVersion.c_str(), DUNMARROW_VERSION);
    askedMode = watch ? REPLAY_WATCH : REPLAY_TIMEDEMO;
    // The first of the two options decides; a later one is not read.
    return;
  }
}

void StartReplays() {
  // Handlers run in reverse order of registration, so this one, registered after StartUp, runs
  // before any that start-up registered.
  std::atexit(SaveRecording);
  if (askedMode != REPLAY_RECORD) BeginPlayback(askedReplay, askedMode);
}

void BeginPlayback(const Replay& replay, int mode) {
  recorder = Recorder();
  replayMode = mode;
  playback = Playback();
  playback.active = true;
  playback.mode = mode;
  playback.replay = replay;
  game.flow.players = replay.players;
  difficulty = replay.difficulty;
  firstStage = replay.firstStage;
  // The step clock as it stood when the game was recorded: the press times are measured on it.
  game.steps = replay.firstStep;
  playback.codec.firstStep = replay.firstStep;
  // The game to come takes the recorded seed, without which its random numbers would part from the
  // recording's.
  gameSource = {true, replay.seed};
  // Keys and controls left from before must not reach the first step.
  pendingPlayKeys.count = 0;
  ResetControls();
  paused = false;
  quitRequested = false;
  // The menu's fade-out at its end: the first step starts the game.
  gameState = GAME_MENU_FADE_OUT;
  gameStateTime = 4.0f;
}

bool PlaybackRunning() { return playback.active && !playback.over; }

// Does not look at over, so it still holds once the last step has run.
bool PlaybackTimesFrames() { return playback.active && playback.mode == REPLAY_TIMEDEMO; }

bool PlaybackPaused() { return playback.active && playback.paused; }

namespace {

// The steps of DUNMARROW_TIMEDEMO_SHOTS, read once; empty when it is not set.
const std::vector<uint32_t>& ShotSteps() {
  static const std::vector<uint32_t> steps = [] {
    std::vector<uint32_t> list;
    const char* text = std::getenv("DUNMARROW_TIMEDEMO_SHOTS");
    for (const char* at = text; at != nullptr && *at != '\0';) {
      char* end = nullptr;
      const unsigned long step = std::strtoul(at, &end, 10);
      // Text that is not a number ends the list and keeps what came before: "120,300,x" gives 120
      // and 300.
      if (end == at) break;
      list.push_back(static_cast<uint32_t>(step));
      at = *end == ',' ? end + 1 : end;
    }
    return list;
  }();
  return steps;
}

}  // namespace

// With shots asked for, RunFrame advances its drawing by one step's time a frame, so a picture
// does not depend on the machine's speed.
bool PlaybackDrawsOnStepClock() { return PlaybackTimesFrames() && !ShotSteps().empty(); }

bool PlaybackShotDue() {
  if (!PlaybackDrawsOnStepClock()) return false;
  const std::vector<uint32_t>& steps = ShotSteps();
  // RunFrame asks after the step has run, so 120 means the picture after 120 steps.
  return std::find(steps.begin(), steps.end(), playback.step) != steps.end();
}

// Prints the report and returns the exit status: 0 for a playback that matched or was stopped,
// REPLAY_EXIT_DIVERGED otherwise.
int FinishPlayback() {
  Playback& p = playback;
  const uint32_t frames = p.step;
  if (p.mode == REPLAY_TIMEDEMO && frames > 0) {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - p.firstFrameStart).count();
    // The last frame has no next step to close its time, so it is closed here: three steps give
    // two times in ReplayStepBegins and the third now.
    if (!p.stopped) p.frameMilliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p.lastFrameStart).count());
    std::printf("timedemo: %u frames, %.3f s, %.1f frames per second, frame time median %.2f ms, "
                "95th percentile %.2f ms, 99th percentile %.2f ms\n",
                frames, wall, wall > 0.0 ? frames / wall : 0.0, Percentile(p.frameMilliseconds, 0.5),
                Percentile(p.frameMilliseconds, 0.95), Percentile(p.frameMilliseconds, 0.99));
  }
  int status = 0;
  // Tested before stopped, so a divergence is the one reported if both are set.
  if (p.diverged) {
    std::printf("replay: %s\n", p.divergence.c_str());
    status = REPLAY_EXIT_DIVERGED;
  } else if (p.stopped) {
    std::printf("replay: stopped at step %u of %u (second %.2f)\n", frames, p.replay.stepCount,
                PlayedSeconds(frames));
  } else {
    std::printf("replay: %u steps, %.2f s of play, all %zu checkpoints matched, final score %d\n", frames,
                PlayedSeconds(frames), p.replay.checkpoints.size(), static_cast<int>(GameTotal(game, p.replay.players)));
  }
  std::fflush(stdout);
  return status;
}
