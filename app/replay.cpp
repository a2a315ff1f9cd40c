#include "app/replay.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include "app/screenshot.h"
#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "platform/core/own_folder.h"
#include "platform/core/paths.h"
#include "scene/camera.h"
#include "settings/settings.h"

int32_t replayMode = REPLAY_RECORD;
bool replayClockSteered = false;
std::string recordingPath;

namespace {

// The game being recorded.
struct Recorder {
  bool active = false;
  Replay replay;
  ReplayCodec codec;
  ReplayInputs pending;         // this frame's inputs, taken before GameFrame
  int32_t pendingKeys[REPLAY_MAX_KEYS] = {};
  int pendingKeyCount = 0;
  double seconds = 0.0;         // recorded frame time so far
  double nextCheckpoint = 1.0;
  uint32_t lastHash = 0;        // after the last recorded frame
  bool ended = false;           // the game returned to the menu during this frame
  uint32_t endHash = 0;         // as the game ended, before the menu came
};
Recorder recorder;

struct Playback {
  bool active = false;
  int mode = REPLAY_WATCH;
  Replay replay;
  ReplayCodec codec;
  size_t pos = 0;
  uint32_t frame = 0;           // frames run
  size_t nextCheckpoint = 0;
  double seconds = 0.0;         // recorded frame time of the frames run
  bool gameOver = false;        // the recorded game returned to the menu
  uint32_t endHash = 0;         // as it ended
  bool over = false;
  bool diverged = false;
  bool stopped = false;         // Escape
  std::string divergence;
  bool paused = false;
  int32_t savedPlayers = 1;     // the player's own setting, put back before the settings are saved
  // Pace of REPLAY_WATCH: wall time when the recorded time was 0.
  uint32_t startTicks = 0;
  uint32_t pausedAt = 0;
  bool started = false;
  // REPLAY_TIMEDEMO: wall time of each frame.
  std::chrono::steady_clock::time_point lastFrameStart;
  std::chrono::steady_clock::time_point firstFrameStart;
  std::vector<double> frameMilliseconds;
};
Playback playback;

// Asked for on the command line, begun after start-up.
Replay askedReplay;
int askedMode = REPLAY_RECORD;

uint32_t Fnv(uint32_t hash, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

template <typename T>
uint32_t Mix(uint32_t hash, T value) {
  return Fnv(hash, &value, sizeof value);
}

// Every roster and state-machine field play reads or writes; not the models,
// textures or sizes, which the data gives, nor pointers (the target is hashed as its slot).
uint32_t HashActor(uint32_t hash, const Actor& a, int slot) {
  hash = Mix(hash, slot);
  hash = Mix(hash, a.kind);
  hash = Mix(hash, a.state);
  hash = Mix(hash, a.previousState);
  hash = Mix(hash, a.stateTime);
  hash = Mix(hash, a.facing);
  hash = Mix(hash, a.x);
  hash = Mix(hash, a.y);
  hash = Mix(hash, a.z);
  hash = Mix(hash, a.previousZ);
  hash = Mix(hash, a.life);
  hash = Mix(hash, a.damage);
  hash = Mix(hash, a.verticalSpeed);
  hash = Mix(hash, static_cast<int32_t>(a.target ? a.target - actors : -1));
  hash = Mix(hash, static_cast<uint8_t>(a.invulnerable));
  hash = Mix(hash, a.invulnerableTime);
  hash = Mix(hash, a.extraLives);
  hash = Mix(hash, a.potions);
  hash = Mix(hash, a.score);
  return hash;
}

void TakeInputs(ReplayInputs* in) {
  in->frameDelta = frameDelta;
  in->ticks = overrideTicks;
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    in->controlState[slot] = controlState[slot];
    in->pressTicks[slot] = pressTicks[slot];
    in->previousPressTicks[slot] = previousPressTicks[slot];
  }
}

void ApplyInputs(const ReplayInputs& in) {
  frameDelta = in.frameDelta;
  useOverrideTicks = true;
  overrideTicks = in.ticks;
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    controlState[slot] = in.controlState[slot];
    pressTicks[slot] = in.pressTicks[slot];
    previousPressTicks[slot] = in.previousPressTicks[slot];
  }
  // The keys reach play as they did in the recording: between two frames.
  for (int k = 0; k < in.keyCount; ++k) HandleMenuKey(in.keys[k]);
}

// A fresh run's roster: what a game leaves in the slots must not reach the next one.
void ResetRoster() {
  for (Actor& actor : actors) actor = Actor{};
  InitHeroes();
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "00000000-000000";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

constexpr char RECORDING_PREFIX[] = "game-";

// game-<8 digits>-<6 digits>-<digits>.replay, in lower case: the names this game gives.
bool IsRecordingName(const std::string& name) {
  const size_t prefix = sizeof RECORDING_PREFIX - 1, extension = std::strlen(REPLAY_EXTENSION);
  if (name.size() < prefix + 17 + extension || name.compare(0, prefix, RECORDING_PREFIX) != 0 ||
      name.compare(name.size() - extension, extension, REPLAY_EXTENSION) != 0)
    return false;
  const std::string middle = name.substr(prefix, name.size() - prefix - extension);
  for (size_t k = 0; k < middle.size(); ++k) {
    const bool dash = k == 8 || k == 15;
    if (dash ? middle[k] != '-' : !std::isdigit(static_cast<unsigned char>(middle[k]))) return false;
  }
  return true;
}

// A regular file itself (never a link), starting as every replay starts.
bool StartsAsReplay(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  char head[sizeof REPLAY_MAGIC - 1];
  const bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && read(fd, head, sizeof head) == sizeof head &&
                    std::memcmp(head, REPLAY_MAGIC, sizeof head) == 0;
  close(fd);
  return same;
}

// The game's own recordings in a folder, oldest first: the only files the
// rotation may count or remove. Anything else (the user's files, links,
// folders, names in another case) is left alone.
std::vector<std::string> RecordingNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (IsRecordingName(name) && StartsAsReplay(folder + "/" + name)) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every name in the folder, whoever's: a new recording never takes one.
bool NameTaken(const std::string& folder, const std::string& name) {
  struct stat info;
  return lstat((folder + "/" + name).c_str(), &info) == 0;
}

// game-<date>-<time>-<n>.replay: the names sort in the order the games were
// played. Written like the saves, and only into the user's own folders.
bool WriteToFolder(const std::vector<uint8_t>& bytes, std::string* problem) {
  const std::string data = UserDataFolder(problem);
  if (data.empty()) return false;
  const std::string folder = data + "/replays";
  if (!IsOwnFolder(data, problem)) return false;
  if (!MakeFolders(folder)) {
    *problem = folder + ": " + (errno == 0 || errno == EEXIST ? "not a folder" : std::strerror(errno));
    return false;
  }
  if (!IsOwnFolder(folder, problem)) return false;
  const std::string stamp = RECORDING_PREFIX + TimeStamp() + "-";
  // Numbered after every game of the same second, so that it sorts after them.
  int next = 0;
  for (const std::string& name : RecordingNames(folder)) {
    if (name.compare(0, stamp.size(), stamp) == 0) next = std::max(next, std::atoi(name.c_str() + stamp.size()) + 1);
  }
  std::string name;
  for (;; ++next) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", next);
    name = stamp + number + REPLAY_EXTENSION;
    if (!NameTaken(folder, name)) break;
  }
  if (!WriteFileAtomically(folder + "/" + name, bytes.data(), bytes.size(), problem)) return false;
  const std::vector<std::string> names = RecordingNames(folder);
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

void FinishRecordingNow() {
  if (!recorder.active) return;
  recorder.active = false;
  Replay& replay = recorder.replay;
  if (replay.frameCount == 0) return;
  FlushReplayFrames(&recorder.codec, &replay.frames);
  const uint32_t last = replay.frameCount - 1;
  if (replay.checkpoints.empty() || replay.checkpoints.back().frame != last)
    replay.checkpoints.push_back({last, recorder.lastHash});
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  std::string problem;
  const bool written = recordingPath.empty() ? WriteToFolder(bytes, &problem) : WriteToPath(recordingPath, bytes, &problem);
  if (!written) std::fprintf(stderr, "Dunmarrow: could not write the replay of this game: %s\n", problem.c_str());
  replay = Replay();
}

void RecordFrameBegins() {
  if (!replayClockSteered) {
    // One reading for the whole frame, so that the recording holds the clock play sees.
    useOverrideTicks = true;
    overrideTicks = SDL_GetTicks();
  }
  TakeInputs(&recorder.pending);
  recorder.pending.keyCount = recorder.pendingKeyCount;
  for (int k = 0; k < recorder.pendingKeyCount; ++k) recorder.pending.keys[k] = recorder.pendingKeys[k];
  recorder.pendingKeyCount = 0;
}

void RecordFrameEnds() {
  if (!recorder.active) return;
  Replay& replay = recorder.replay;
  if (replay.frameCount >= REPLAY_MAX_FRAMES) {
    FinishRecordingNow();
    return;
  }
  EncodeReplayFrame(&recorder.codec, recorder.pending, &replay.frames);
  replay.frameCount += 1;
  recorder.seconds += recorder.pending.frameDelta;
  // The last frame's hash is the game's as it ended: what follows is the menu, which a playback never shows.
  recorder.lastHash = recorder.ended ? recorder.endHash : GameStateHash();
  replay.finalTotal = GameTotal(replay.players);
  if (recorder.seconds >= recorder.nextCheckpoint) {
    replay.checkpoints.push_back({replay.frameCount - 1, recorder.lastHash});
    while (recorder.nextCheckpoint <= recorder.seconds) recorder.nextCheckpoint += 1.0;
  }
  if (recorder.ended) {
    recorder.ended = false;
    FinishRecordingNow();
  }
}

void Diverge(const char* what) {
  playback.diverged = true;
  playback.over = true;
  char text[160];
  std::snprintf(text, sizeof text, "diverged at frame %u (second %.2f): %s", playback.frame - 1, playback.seconds,
                what);
  playback.divergence = text;
}

void PlaybackFrameEnds() {
  Playback& p = playback;
  const uint32_t index = p.frame - 1;
  if (p.nextCheckpoint < p.replay.checkpoints.size() && p.replay.checkpoints[p.nextCheckpoint].frame == index) {
    const uint32_t hash = p.gameOver ? p.endHash : GameStateHash();
    if (hash != p.replay.checkpoints[p.nextCheckpoint].hash) {
      char what[64];
      std::snprintf(what, sizeof what, "checkpoint %zu does not match", p.nextCheckpoint + 1);
      Diverge(what);
      return;
    }
    ++p.nextCheckpoint;
  }
  if (p.gameOver && p.frame < p.replay.frameCount) {
    Diverge("the game ended before the recording");
    return;
  }
  if (p.frame >= p.replay.frameCount) {
    p.over = true;
    if (GameTotal(p.replay.players) != p.replay.finalTotal) Diverge("the final score differs");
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

std::vector<std::string> OwnRecordings(const std::string& folder) { return RecordingNames(folder); }

std::string ReplaysToReport() {
  SaveRecording();   // the game in progress is the one the report is about
  const std::string data = ExistingUserDataFolder();
  if (data.empty()) return "";
  const std::string folder = data + "/replays";
  return RecordingNames(folder).empty() ? "" : folder;
}

uint32_t GameStateHash() {
  uint32_t hash = 2166136261u;
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) {
    if (actors[slot].active) hash = HashActor(hash, actors[slot], slot);
  }
  hash = Mix(hash, gameState);
  hash = Mix(hash, gameStateTime);
  hash = Mix(hash, stageNumber);
  hash = Mix(hash, static_cast<uint8_t>(paused));
  hash = Mix(hash, static_cast<uint8_t>(quitRequested));
  hash = Mix(hash, quitRequestTime);
  hash = Mix(hash, playTime);
  hash = Mix(hash, cameraX);
  hash = Mix(hash, cameraY);
  hash = Mix(hash, scrollLimit);
  return hash;
}

bool ReplayFrameBegins() {
  if (replayMode == REPLAY_RECORD) {
    RecordFrameBegins();
    return true;
  }
  Playback& p = playback;
  if (!p.active || p.over) return false;
  if (p.mode == REPLAY_WATCH) {
    const uint32_t now = SDL_GetTicks();
    if (p.paused) {
      SDL_Delay(10);
      return false;
    }
    if (!p.started) {
      p.started = true;
      p.startTicks = now;
    }
    // The recorded pace: a frame waits until its recorded time has come.
    const double due = p.seconds * 1000.0;
    const uint32_t elapsed = now - p.startTicks;
    if (elapsed < due) SDL_Delay(static_cast<uint32_t>(due - elapsed));
  } else if (p.mode == REPLAY_TIMEDEMO) {
    const auto now = std::chrono::steady_clock::now();
    if (p.frame == 0) {
      p.firstFrameStart = now;
    } else {
      p.frameMilliseconds.push_back(std::chrono::duration<double, std::milli>(now - p.lastFrameStart).count());
    }
    p.lastFrameStart = now;
  }
  ReplayInputs inputs;
  std::string why;
  if (!DecodeReplayFrame(&p.codec, p.replay.frames, &p.pos, &inputs, &why)) {
    // The loader checked every frame, so this cannot happen with a loaded file.
    p.over = true;
    p.diverged = true;
    p.divergence = "damaged frame: " + why;
    return false;
  }
  ApplyInputs(inputs);
  p.frame += 1;
  p.seconds += inputs.frameDelta;
  return true;
}

void ReplayFrameEnds() {
  if (replayMode == REPLAY_RECORD) {
    RecordFrameEnds();
    return;
  }
  if (!playback.active || playback.over) return;
  PlaybackFrameEnds();
  if (playback.over && replayMode != REPLAY_HEADLESS) std::exit(FinishPlayback());
}

void ReplayGameStarts() {
  if (replayMode != REPLAY_RECORD) {
    std::srand(playback.replay.seed);
    ResetRoster();
    return;
  }
  FinishRecordingNow();   // a game never starts inside another, but a recording must not be lost
  const ReplayInputs pending = recorder.pending;   // this frame's, taken before the game started
  // Drawn from the generator start-up seeded from the clock: a new seed for
  // every game, and the same one after a test's own srand.
  const uint32_t seed = static_cast<uint32_t>(std::rand());
  std::srand(seed);
  ResetRoster();
  recorder = Recorder();
  recorder.pending = pending;
  Replay& replay = recorder.replay;
  replay.gameVersion = DUNMARROW_VERSION;
  replay.seed = seed;
  replay.difficulty = difficulty;
  replay.players = settings.numplayers == 2 ? 2 : 1;
  replay.firstStage = firstStage;
  recorder.active = true;
}

bool ReplayGameEnds() {
  if (replayMode == REPLAY_RECORD) {
    recorder.ended = true;   // written once this frame is recorded
    recorder.endHash = GameStateHash();
    return !headlessGame;
  }
  playback.gameOver = true;
  playback.endHash = GameStateHash();
  return false;
}

void ReplayPlayKey(int key) {
  if (replayMode != REPLAY_RECORD || recorder.pendingKeyCount >= REPLAY_MAX_KEYS) return;
  if (key != SDLK_SPACE && key != SDLK_ESCAPE) return;
  recorder.pendingKeys[recorder.pendingKeyCount++] = key;
}

bool ReplayTakesEvent(const SDL_Event& event) {
  if (replayMode == REPLAY_RECORD) return false;
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDLKey key = event.key.keysym.sym;
      if (key == SDLK_F4 && (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT))) std::exit(0);
      if (key == SDLK_ESCAPE) {
        playback.stopped = true;
        playback.over = true;
        std::exit(FinishPlayback());
      }
      if (key == SDLK_SPACE) {
        playback.paused = !playback.paused;
        const uint32_t now = SDL_GetTicks();
        if (playback.paused) {
          playback.pausedAt = now;
        } else {
          playback.startTicks += now - playback.pausedAt;
        }
      }
      if (key == SDLK_F12) RequestScreenshot();
      if (key == SDLK_F11) showFps = !showFps;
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
      return false;
  }
}

void SaveRecording() {
  if (replayMode != REPLAY_RECORD) {
    // A playback changed the number of players; the settings file keeps the player's own.
    if (playback.active) settings.numplayers = playback.savedPlayers;
    return;
  }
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
    return;
  }
}

void StartReplays() {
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
  playback.savedPlayers = settings.numplayers;
  settings.numplayers = replay.players;
  difficulty = replay.difficulty;
  firstStage = replay.firstStage;
  ResetControls();
  paused = false;
  quitRequested = false;
  // The menu's fade-out at its end: the first frame starts the game.
  gameState = GAME_MENU_FADE_OUT;
  gameStateTime = 4.0f;
}

bool PlaybackRunning() { return playback.active && !playback.over; }

int FinishPlayback() {
  Playback& p = playback;
  const uint32_t frames = p.frame;
  if (p.mode == REPLAY_TIMEDEMO && frames > 0) {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - p.firstFrameStart).count();
    if (!p.stopped) p.frameMilliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p.lastFrameStart).count());
    std::printf("timedemo: %u frames, %.3f s, %.1f frames per second, frame time median %.2f ms, "
                "95th percentile %.2f ms, 99th percentile %.2f ms\n",
                frames, wall, wall > 0.0 ? frames / wall : 0.0, Percentile(p.frameMilliseconds, 0.5),
                Percentile(p.frameMilliseconds, 0.95), Percentile(p.frameMilliseconds, 0.99));
  }
  int status = 0;
  if (p.diverged) {
    std::printf("replay: %s\n", p.divergence.c_str());
    status = REPLAY_EXIT_DIVERGED;
  } else if (p.stopped) {
    std::printf("replay: stopped at frame %u of %u (second %.2f)\n", frames, p.replay.frameCount, p.seconds);
  } else {
    std::printf("replay: %u frames, %.2f s of play, all %zu checkpoints matched, final score %d\n", frames,
                p.seconds, p.replay.checkpoints.size(), static_cast<int>(GameTotal(p.replay.players)));
  }
  std::fflush(stdout);
  return status;
}

int RunHeadlessPlayback(const Replay& replay) {
  drawFrames = false;
  headlessGame = true;
  headlessLights = true;
  settings.enablemusic = false;
  BeginPlayback(replay, REPLAY_HEADLESS);
  while (PlaybackRunning()) {
    if (!ReplayFrameBegins()) break;
    GameFrame();
    ReplayFrameEnds();
    PromoteControls();
  }
  const int status = FinishPlayback();
  settings.numplayers = playback.savedPlayers;
  return status;
}
