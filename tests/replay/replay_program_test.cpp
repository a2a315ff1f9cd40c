// Whole games recorded and played back: the bot's games through the headless
// harness and in the real window, a game played with real key presses, a
// changed recording, damaged files, and the same game recorded at any frame rate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/controls.h"
#include "app/replay_file.h"
#include "content/writers/writers.h"
#include "flow/high_scores.h"
#include "tests/program/game_process.h"
#include "tests/program/stage_edit.h"

namespace fs = std::filesystem;

namespace {

std::string Harness() { return BinFolder() + "/dunmarrow-harness"; }

// Standard output and error together, and the exit code (-1 when killed by a signal).
std::string RunCaptured(const std::vector<std::string>& argv, int timeoutSeconds, int* code) {
  std::string command;
  for (const std::string& arg : argv) command += "'" + arg + "' ";
  return RunProgram({"/bin/sh", "-c", command + "2>&1"}, timeoutSeconds, code);
}

bool SanitizerReport(const std::string& text) {
  return text.find("ERROR: AddressSanitizer") != std::string::npos ||
         text.find("runtime error:") != std::string::npos;
}

// The text after a marker, up to the end of its line; empty when the marker is not there.
std::string After(const std::string& output, const std::string& marker) {
  const size_t at = output.find(marker);
  if (at == std::string::npos) return "";
  const size_t start = at + marker.size();
  return output.substr(start, output.find('\n', start) - start);
}

// The number N in "all N checkpoints matched", or -1.
int MatchedCheckpoints(const std::string& output) {
  const size_t at = output.find(" checkpoints matched");
  const size_t all = output.rfind("all ", at);
  if (at == std::string::npos || all == std::string::npos) return -1;
  return std::atoi(output.c_str() + all + 4);
}

Replay Load(const std::string& path) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplayFile(path, &replay, &error)) << error;
  return replay;
}

std::vector<ReplayInputs> Steps(const Replay& replay) {
  std::vector<ReplayInputs> frames;
  ReplayCodec codec;
  size_t pos = 0;
  std::string error;
  codec.firstStep = replay.firstStep;
  for (uint32_t k = 0; k < replay.stepCount; ++k) {
    ReplayInputs in;
    if (!DecodeReplayStep(&codec, replay.steps, &pos, &in, &error)) break;
    frames.push_back(in);
  }
  return frames;
}

void Save(Replay replay, const std::vector<ReplayInputs>& frames, const std::string& path) {
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  replay.steps.clear();
  for (const ReplayInputs& in : frames) EncodeReplayStep(&codec, in, &replay.steps);
  FlushReplaySteps(&codec, &replay.steps);
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The real game in a scratch home, started with the given arguments.
struct Window {
  ScratchFolder scratch;
  GameRun game;
  explicit Window(const std::vector<std::string>& arguments = {}) {
    game.program = BinFolder() + "/Dunmarrow";
    game.home = scratch.path;
    game.startFolder = scratch.path;
    game.arguments = arguments;
    game.WriteSettings();
  }
  // Runs to its end; the output, and the exit code in game.exitCode.
  std::string RunToEnd(int seconds = 240) {
    game.Start();
    EXPECT_TRUE(game.WaitForExit(seconds)) << "still running: " << game.Stderr();
    return game.Stderr();
  }
};

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000))); }

struct BotGame {
  int stage, players;
  std::string Name() const { return "stage " + std::to_string(stage) + ", " + std::to_string(players) + " players"; }
  std::string Seed() const { return std::to_string(stage * 10 + players); }
};
const BotGame BOT_GAMES[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}};

TEST(ReplayProgram, BotGamesOfEveryStagePlayBackHeadless) {
  ScratchFolder scratch;
  for (const BotGame& game : BOT_GAMES) {
    SCOPED_TRACE(game.Name());
    const std::string path = scratch.path + "/whole.replay";
    int code = 0;
    // The whole stage, played to its end.
    std::string output = RunCaptured({Harness(), "--record", path, "--stage", std::to_string(game.stage), "--players",
                                      std::to_string(game.players), "--seed", game.Seed()}, 120, &code);
    ASSERT_TRUE(code == 0 || code == 2) << output;
    output = RunCaptured({Harness(), "--replay", path}, 120, &code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_GE(MatchedCheckpoints(output), 10) << output;
    EXPECT_FALSE(SanitizerReport(output)) << output;
  }
}

TEST(ReplayProgram, BotGamesOfEveryStagePlayBackInTheWindow) {
  ScratchFolder scratch;
  for (const BotGame& game : BOT_GAMES) {
    SCOPED_TRACE(game.Name());
    const std::string path = scratch.path + "/start.replay";
    int code = 0;
    // The first seconds of the stage, in the real window, which draws every frame.
    std::string output = RunCaptured({Harness(), "--record", path, "--stage", std::to_string(game.stage), "--players",
                                      std::to_string(game.players), "--seed", game.Seed(), "--seconds", "5"},
                                     120, &code);
    ASSERT_EQ(code, 2) << output;   // not cleared in 5 s
    Window window({"--timedemo", path});
    output = window.RunToEnd();
    EXPECT_EQ(window.game.exitCode, 0) << output;
    EXPECT_GE(MatchedCheckpoints(output), 5) << output;
    EXPECT_NE(output.find("timedemo: "), std::string::npos) << output;
  }
}

// Real key presses through the X server: a double tap and a leap, a potion,
// attacks and a jump, then Escape twice. xdotool's key names.
bool Press(const std::string& window, const std::vector<std::vector<std::string>>& actions) {
  int code = 0;
  RunProgram({"xdotool", "windowfocus", "--sync", window}, 10, &code);
  if (code != 0) return false;
  for (const std::vector<std::string>& action : actions) {
    if (action[0] == "sleep") {
      Sleep(std::atof(action[1].c_str()));
      continue;
    }
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), action.begin(), action.end());
    RunProgram(argv, 10, &code);
    if (code != 0) return false;
  }
  return true;
}

TEST(ReplayProgram, AGamePlayedWithTheKeysPlaysBackWithTheScoreOfTheHighScoreTable) {
  Window play;
  play.game.Start();
  const std::string window = play.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << play.game.Stderr();
  Sleep(6.0);   // the title scene loads and the menu fades in
  ASSERT_TRUE(play.game.SendKeys(window, {"F1"}));
  Sleep(1.5);
  ASSERT_TRUE(play.game.SendKeys(window, {"Return"}));
  Sleep(4.0);   // the menu fades out, stage 1 loads and fades in
  // Presses are held a little: a tap shorter than a frame of the software renderer would not reach play.
  const std::vector<std::string> hold = {"sleep", "0.15"};
  ASSERT_TRUE(Press(window, {{"key", "space"},   // the stage title cut short
                             {"sleep", "0.5"},
                             {"keydown", "Right"}, {"sleep", "0.08"}, {"keyup", "Right"}, {"sleep", "0.08"},
                             {"keydown", "Right"}, {"sleep", "0.7"},   // a run
                             {"keydown", "p"}, hold, {"keyup", "p"}, {"sleep", "1.0"},   // the leap
                             {"keyup", "Right"}, {"sleep", "0.5"},
                             {"keydown", "Return"}, hold, {"keyup", "Return"}, {"sleep", "1.5"},   // a potion
                             {"keydown", "Right"}, {"sleep", "1.5"}, {"keyup", "Right"},
                             {"keydown", "p"}, hold, {"keyup", "p"}, {"sleep", "0.6"},
                             {"keydown", "p"}, hold, {"keyup", "p"}, {"sleep", "0.6"},
                             {"keydown", "comma"}, hold, {"keyup", "comma"}, {"sleep", "1.2"},   // a jump
                             {"key", "Escape"}, {"sleep", "0.4"}, {"key", "Escape"}, {"sleep", "3.0"}}));
  ASSERT_TRUE(play.game.Running()) << play.game.Stderr();
  ASSERT_TRUE(play.game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(play.game.WaitForExit());
  ASSERT_EQ(play.game.exitCode, 0) << play.game.Stderr();

  const std::string folder = play.scratch.path + "/data/dunmarrow/replays";
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u) << "one game, one replay";
  const Replay replay = Load(files[0]);
  const std::vector<ReplayInputs> frames = Steps(replay);
  ASSERT_EQ(frames.size(), replay.stepCount);
  // What the keys did is in the recording: the double tap, the potion, both Escapes.
  bool doubleTap = false, potion = false;
  int escapes = 0;
  for (const ReplayInputs& in : frames) {
    const int32_t gap = in.pressTicks[CONTROL_RIGHT] - in.previousPressTicks[CONTROL_RIGHT];
    doubleTap = doubleTap || (in.controlState[CONTROL_RIGHT] == 1 && gap > 0 && gap <= 499);
    potion = potion || in.controlState[CONTROL_POTION] == 1;
    for (int k = 0; k < in.keyCount; ++k) escapes += in.keys[k] == REPLAY_KEY_ESCAPE;
  }
  EXPECT_TRUE(doubleTap);
  EXPECT_TRUE(potion);
  EXPECT_EQ(escapes, 2);

  Window watch({"--replay", files[0]});
  const std::string output = watch.RunToEnd();
  EXPECT_EQ(watch.game.exitCode, 0) << output;
  EXPECT_GE(MatchedCheckpoints(output), 5) << output;
  const std::string score = After(output, "final score ");
  ASSERT_FALSE(score.empty()) << output;
  const int total = std::atoi(score.c_str());
  EXPECT_EQ(total, replay.finalTotal);

  // The game's row of the one-player table: the one not from the default table.
  // A quit game counts only the damage dealt, so it has a row (and the file
  // is written) only when that beats the lowest default row.
  std::string cfg = play.game.SettingsPath();
  const std::string scores = ReadWholeFile(cfg.replace(cfg.size() - 3, 3, "his"));
  const bool entered = total > HIGH_SCORE_ENTRY_MIN;
  ASSERT_EQ(scores.size(), entered ? HIGH_SCORE_FILE_SIZE : 0u);
  int rows = 0;
  for (int row = 0; row < (entered ? HIGH_SCORE_COUNT : 0); ++row) {
    const char* record = scores.data() + row * sizeof(HighScoreRecord);
    if (std::string(record + 8, HIGH_SCORE_DATE_LENGTH) == HIGH_SCORE_DEFAULT_DATE) continue;
    int32_t score;
    std::memcpy(&score, record, 4);
    EXPECT_EQ(score, total);
    ++rows;
  }
  EXPECT_EQ(rows, entered ? 1 : 0);
  // The player's own settings survive a playback of a game of other settings.
  EXPECT_NE(ReadWholeFile(watch.game.SettingsPath()).find("set numplayers 1\n"), std::string::npos);
}

TEST(ReplayProgram, AGameEndedByAFatalErrorIsKeptAndTheMessageNamesTheFolder) {
  // Stage 1 has no enemy, so the game goes on to stage 2 at once; stage 2 is missing.
  Window play;
  const std::string bin = play.scratch.path + "/bin";
  CopyFolder(BinFolder(), bin);
  ASSERT_TRUE(WriteStageWithoutEnemies(bin + "/maps/stage1.dnmx", bin + "/maps/stage1.dnmx"));
  ASSERT_TRUE(fs::remove(bin + "/maps/stage2.dnmx"));
  play.game.program = bin + "/Dunmarrow";
  play.game.Start();
  const std::string window = play.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << play.game.Stderr();
  Sleep(6.0);
  ASSERT_TRUE(play.game.SendKeys(window, {"F1"}));
  Sleep(1.5);
  ASSERT_TRUE(play.game.SendKeys(window, {"Return"}));
  ASSERT_TRUE(play.game.WaitForExit(120)) << play.game.Stderr();
  EXPECT_EQ(play.game.exitCode, 1) << play.game.Stderr();
  const std::string folder = play.scratch.path + "/data/dunmarrow/replays";
  EXPECT_NE(play.game.Stderr().find("maps/stage2.dnmx"), std::string::npos) << play.game.Stderr();
  EXPECT_NE(play.game.Stderr().find(folder + "/"), std::string::npos) << play.game.Stderr();

  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  // Up to the step before the one that failed, and it plays back.
  Window watch({"--timedemo", files[0]});
  watch.game.program = bin + "/Dunmarrow";
  const std::string output = watch.RunToEnd();
  EXPECT_EQ(watch.game.exitCode, 0) << output;
  EXPECT_GE(MatchedCheckpoints(output), 1) << output;
}

TEST(ReplayProgram, ARecordingChangedByOneKeyPressDivergesAtANamedStep) {
  ScratchFolder scratch;
  const std::string path = scratch.path + "/bot.replay", changed = scratch.path + "/changed.replay";
  int code = 0;
  std::string output = RunCaptured({Harness(), "--record", path, "--stage", "1", "--seconds", "20"}, 120, &code);
  ASSERT_EQ(code, 2) << output;
  const Replay replay = Load(path);
  std::vector<ReplayInputs> frames = Steps(replay);
  ASSERT_EQ(frames.size(), replay.stepCount);
  // The bot's first attack press after the opening: taken out, and held never.
  size_t press = 0;
  for (size_t k = 300; k < frames.size() && press == 0; ++k)
    if (frames[k].controlState[CONTROL_ATTACK] == 1) press = k;
  ASSERT_GT(press, 0u);
  for (size_t k = press; k < frames.size() && frames[k].controlState[CONTROL_ATTACK] != 0; ++k) {
    frames[k].controlState[CONTROL_ATTACK] = 0;
    frames[k].pressTicks[CONTROL_ATTACK] = frames[press - 1].pressTicks[CONTROL_ATTACK];
    frames[k].previousPressTicks[CONTROL_ATTACK] = frames[press - 1].previousPressTicks[CONTROL_ATTACK];
  }
  Save(replay, frames, changed);

  output = RunCaptured({Harness(), "--replay", path}, 60, &code);
  ASSERT_EQ(code, 0) << output;   // the unchanged recording matches
  output = RunCaptured({Harness(), "--replay", changed}, 60, &code);
  EXPECT_EQ(code, 3) << output;
  const std::string where = After(output, "diverged at step ");
  ASSERT_NE(where.find(" (second "), std::string::npos) << output;
  const size_t step = std::strtoul(where.c_str(), nullptr, 10);
  // At the first checkpoint after the change: within a second of steps.
  EXPECT_GE(step, press);
  EXPECT_LE(step, press + 60);
  const std::string headless = "diverged at step " + where;

  Window window({"--timedemo", changed});
  output = window.RunToEnd();
  EXPECT_EQ(window.game.exitCode, 3) << output;
  EXPECT_NE(output.find(headless), std::string::npos) << "headless: " << headless << "\nwindow: " << output;
}

// A recording the harness cannot write is an error (1), not a stage lost (2),
// and what stood at the path is left as it was.
TEST(ReplayProgram, ARecordingThatCannotBeWrittenExitsOne) {
  ScratchFolder scratch;
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"a folder in its place", scratch.path + "/folder.replay",
       [](const std::string& path) { fs::create_directory(path); }},
      {"in a folder that does not exist", scratch.path + "/gone/x.replay", [](const std::string&) {}},
      {"a FIFO in its place", scratch.path + "/fifo.replay", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(c.path);
    int code = 0;
    const std::string output = RunCaptured({Harness(), "--record", c.path, "--stage", "1", "--seconds", "2"}, 60, &code);
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find("could not write the replay"), std::string::npos) << output;
    EXPECT_FALSE(fs::is_regular_file(c.path));
  }
  // Over an old recording the write succeeds: the usual status of a stage not cleared.
  const std::string old = scratch.path + "/old.replay";
  std::ofstream(old) << "an old recording";
  int code = 0;
  const std::string output = RunCaptured({Harness(), "--record", old, "--stage", "1", "--seconds", "2"}, 60, &code);
  EXPECT_EQ(code, 2) << output;
  EXPECT_NE(ReadWholeFile(old), "an old recording");
}

TEST(ReplayProgram, DamagedFilesAreRefusedWithAMessageAndExitOne) {
  ScratchFolder scratch;
  const std::string good = scratch.path + "/good.replay";
  int code = 0;
  std::string output = RunCaptured({Harness(), "--record", good, "--stage", "1", "--seconds", "2"}, 60, &code);
  ASSERT_EQ(code, 2) << output;
  const std::string bytes = ReadWholeFile(good);
  ASSERT_GT(bytes.size(), 40u);
  enum Kind { FILE_CONTENT, FIFO, FOLDER };
  struct Case {
    const char* name;
    std::string content;
    const char* says;
    Kind kind;
  };
  std::string version = bytes, older = bytes, count = bytes;
  version[8] = 9;
  older[8] = 1;   // the frame-time format
  // The step count follows the magic, the format, the version text, the seed, three bytes and the first step.
  const size_t countAt = 8 + 2 + 1 + static_cast<unsigned char>(bytes[10]) + 4 + 3 + 4;
  for (size_t k = countAt; k < countAt + 4; ++k) count[k] = '\xff';
  // Four million steps in about 31 KB of runs, with one checkpoint: well
  // formed, but no recording, and hours to play.
  Replay endless = Load(good);
  endless.steps.clear();
  endless.checkpoints.clear();
  ReplayCodec codec;
  codec.firstStep = endless.firstStep;
  ReplayInputs in;
  for (uint32_t k = 0; k < 4000000; ++k) EncodeReplayStep(&codec, in, &endless.steps);
  FlushReplaySteps(&codec, &endless.steps);
  endless.stepCount = 4000000;
  endless.checkpoints.push_back({endless.stepCount - 1, 0});
  const std::vector<uint8_t> endlessBytes = EncodeReplay(endless);
  ASSERT_LT(endlessBytes.size(), 40000u);
  const Case cases[] = {
      {"missing", "", "cannot open", FILE_CONTENT},
      {"empty", "-", "not a replay", FILE_CONTENT},
      {"cut in half", bytes.substr(0, bytes.size() / 2), "cut off", FILE_CONTENT},
      {"newer format", version, "format 9", FILE_CONTENT},
      {"older format", older, "replay format 1, an older one", FILE_CONTENT},
      {"huge step count", count, "step count", FILE_CONTENT},
      {"step count the size cannot hold", std::string(endlessBytes.begin(), endlessBytes.end()),
       "too small for its step count", FILE_CONTENT},
      {"FIFO without a writer", "", "not a regular file", FIFO},
      {"folder", "", "a folder, not a file", FOLDER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch.path + "/bad.replay";
    fs::remove_all(path);
    if (c.kind == FIFO) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    if (c.kind == FOLDER) {
      ASSERT_TRUE(fs::create_directory(path));
    }
    if (c.content != "") std::ofstream(path, std::ios::binary) << (c.content == "-" ? "" : c.content);
    for (const std::string& program : {BinFolder() + "/Dunmarrow", Harness()}) {
      const auto start = std::chrono::steady_clock::now();
      output = RunCaptured({program, "--replay", path}, 60, &code);
      // Refused before anything starts: a blocked open or an hour of frames would show here.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << program;
      EXPECT_EQ(code, 1) << program << ": " << output;
      EXPECT_NE(output.find("not a replay this game can play"), std::string::npos) << output;
      EXPECT_NE(output.find(c.says), std::string::npos) << output;
      EXPECT_FALSE(SanitizerReport(output)) << output;
    }
  }
}

TEST(ReplayProgram, AGameRecordedAtAnyFrameRateIsTheSameRecordingAndPlaysBackAtAnyOther) {
  ScratchFolder scratch;
  int code = 0;
  std::string first;
  // 144 Hz, 30 Hz and jittered frames record the same steps, byte for byte.
  for (const char* frame : {"0.00694444", "0.0333333", "0.0166667"}) {
    for (bool jitter : {false, true}) {
      SCOPED_TRACE(std::string(frame) + (jitter ? " jittered" : ""));
      const std::string path = scratch.path + "/game.replay";
      std::vector<std::string> argv = {Harness(), "--record", path, "--stage", "2", "--players", "2",
                                       "--frame", frame, "--seconds", "6"};
      if (jitter) argv.push_back("--jitter");
      const std::string output = RunCaptured(argv, 60, &code);
      ASSERT_EQ(code, 2) << output;
      const std::string bytes = ReadWholeFile(path);
      if (first.empty()) first = bytes;
      EXPECT_EQ(bytes, first);
    }
  }
  const std::string path = scratch.path + "/fast.replay";
  std::ofstream(path, std::ios::binary) << first;
  std::string output = RunCaptured({Harness(), "--replay", path}, 60, &code);
  EXPECT_EQ(code, 0) << output;
  const int checkpoints = MatchedCheckpoints(output);
  EXPECT_GE(checkpoints, 6) << output;
  // At the recorded pace and as fast as it draws: the machine's own frame times differ, the game does not.
  for (const char* mode : {"--replay", "--timedemo"}) {
    SCOPED_TRACE(mode);
    Window window({mode, path});
    output = window.RunToEnd();
    EXPECT_EQ(window.game.exitCode, 0) << output;
    EXPECT_EQ(MatchedCheckpoints(output), checkpoints) << output;
  }
}

}  // namespace

namespace {

// The game's own pace (a frame limit in play, slow frames while paused) only
// spaces the frames: a game recorded at any limit plays back exactly, in the
// window at another limit and headless.
TEST(ReplayProgram, GamesRecordedAtAnyFrameLimitPlayBackExactly) {
  for (const char* limit : {"20", "0"}) {
    SCOPED_TRACE(std::string("maxfps ") + limit);
    Window play;
    play.game.WriteSettings(std::string("set maxfps ") + limit + "\n");
    play.game.Start();
    const std::string window = play.game.WaitForWindow();
    ASSERT_FALSE(window.empty()) << play.game.Stderr();
    Sleep(5.0);
    ASSERT_TRUE(play.game.SendKeys(window, {"F1"}));
    Sleep(1.5);
    ASSERT_TRUE(play.game.SendKeys(window, {"Return"}));
    Sleep(6.0);   // the fades and the stage's opening, then play
    ASSERT_TRUE(Press(window, {{"keydown", "Right"}, {"sleep", "1.2"}, {"keyup", "Right"},
                               {"key", "space"}, {"sleep", "1.5"},   // paused: the slow pace
                               {"key", "space"}, {"sleep", "0.3"},
                               {"keydown", "p"}, {"sleep", "0.15"}, {"keyup", "p"}, {"sleep", "1.0"},
                               {"key", "Escape"}, {"sleep", "0.4"}, {"key", "Escape"}, {"sleep", "3.0"}}));
    ASSERT_TRUE(play.game.SendKeys(window, {"alt+F4"}));
    ASSERT_TRUE(play.game.WaitForExit());
    ASSERT_EQ(play.game.exitCode, 0) << play.game.Stderr();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(play.scratch.path + "/data/dunmarrow/replays"))
      files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);

    int code = -1;
    const std::string headless = RunCaptured({Harness(), "--replay", files[0]}, 120, &code);
    EXPECT_EQ(code, 0) << headless;
    EXPECT_GE(MatchedCheckpoints(headless), 3) << headless;
    Window watch({"--replay", files[0]});
    watch.game.WriteSettings(std::string("set maxfps ") + (std::string(limit) == "0" ? "30" : "144") + "\n");
    const std::string output = watch.RunToEnd();
    EXPECT_EQ(watch.game.exitCode, 0) << output;
    EXPECT_EQ(MatchedCheckpoints(output), MatchedCheckpoints(headless)) << output;
  }
}

}  // namespace
