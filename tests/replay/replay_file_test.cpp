// The replay file: frames survive the round trip bit for bit, and damaged
// files are refused with a message, never read past their end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/replay_file.h"

namespace {

// Frames that exercise every kind of record: runs, clock steps up, down and
// new, explicit and derived frame times, control changes, press times (a
// slot never pressed included) and play keys.
std::vector<ReplayInputs> SampleFrames() {
  std::vector<ReplayInputs> frames;
  ReplayInputs in;
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) in.pressTicks[slot] = in.previousPressTicks[slot] = -20000;
  uint32_t ticks = 123456;
  const uint32_t steps[] = {16, 17, 16, 16, 16, 16, 15, 40, 80, 80, 80, 0, 0, 33, 33, 33};
  for (int k = 0; k < 400; ++k) {
    const uint32_t step = steps[k % 16];
    ticks += step;
    in.ticks = ticks;
    in.frameDelta = step / 1000.0f > 0.05f ? 0.05f : step / 1000.0f;
    if (k >= 200 && k < 300) in.frameDelta = 1.0f / 30.0f;   // a harness's frames
    in.keyCount = 0;
    if (k % 37 == 5) {
      const int slot = k % REPLAY_SLOTS;
      in.previousPressTicks[slot] = in.pressTicks[slot];
      in.pressTicks[slot] = static_cast<int32_t>(ticks) - 3;
      in.controlState[slot] = 1;
    } else {
      for (int32_t& state : in.controlState) state = state == 1 ? 2 : state;
    }
    if (k % 53 == 9) in.controlState[k % REPLAY_SLOTS] = 0;
    if (k == 77) {
      in.keyCount = 2;
      in.keys[0] = REPLAY_KEY_ESCAPE;
      in.keys[1] = REPLAY_KEY_SPACE;
    }
    frames.push_back(in);
  }
  return frames;
}

Replay Encode(const std::vector<ReplayInputs>& frames) {
  Replay replay;
  replay.gameVersion = "1.0.0";
  replay.seed = 0xDEADBEEF;
  replay.difficulty = 2;
  replay.players = 2;
  replay.firstStage = 3;
  replay.finalTotal = -5;
  ReplayCodec codec;
  for (const ReplayInputs& in : frames) EncodeReplayFrame(&codec, in, &replay.frames);
  FlushReplayFrames(&codec, &replay.frames);
  replay.frameCount = static_cast<uint32_t>(frames.size());
  // As the recorder takes them: one for every second of play, and the last frame.
  double seconds = 0.0, next = 1.0;
  for (size_t k = 0; k < frames.size(); ++k) {
    seconds += frames[k].frameDelta;
    const bool last = k + 1 == frames.size();
    if (seconds >= next || last) replay.checkpoints.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(k * 7)});
    while (next <= seconds) next += 1.0;
  }
  return replay;
}

std::vector<ReplayInputs> Frames(const Replay& replay) {
  std::vector<ReplayInputs> frames;
  ReplayCodec codec;
  size_t pos = 0;
  std::string error;
  ReplayInputs in;
  for (uint32_t k = 0; k < replay.frameCount && DecodeReplayFrame(&codec, replay.frames, &pos, &in, &error); ++k)
    frames.push_back(in);
  return frames;
}

void ExpectSameInputs(const ReplayInputs& a, const ReplayInputs& b, size_t frame) {
  SCOPED_TRACE("frame " + std::to_string(frame));
  uint32_t da, db;
  std::memcpy(&da, &a.frameDelta, 4);
  std::memcpy(&db, &b.frameDelta, 4);
  EXPECT_EQ(da, db);
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(0, std::memcmp(a.controlState, b.controlState, sizeof a.controlState));
  EXPECT_EQ(0, std::memcmp(a.pressTicks, b.pressTicks, sizeof a.pressTicks));
  EXPECT_EQ(0, std::memcmp(a.previousPressTicks, b.previousPressTicks, sizeof a.previousPressTicks));
  ASSERT_EQ(a.keyCount, b.keyCount);
  for (int k = 0; k < a.keyCount; ++k) EXPECT_EQ(a.keys[k], b.keys[k]);
}

TEST(ReplayFile, FramesAndHeaderSurviveTheRoundTrip) {
  const std::vector<ReplayInputs> frames = SampleFrames();
  const Replay original = Encode(frames);
  const std::vector<uint8_t> bytes = EncodeReplay(original);

  Replay loaded;
  std::string error;
  ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), &loaded, &error)) << error;
  EXPECT_EQ(loaded.gameVersion, "1.0.0");
  EXPECT_EQ(loaded.seed, 0xDEADBEEFu);
  EXPECT_EQ(loaded.difficulty, 2);
  EXPECT_EQ(loaded.players, 2);
  EXPECT_EQ(loaded.firstStage, 3);
  EXPECT_EQ(loaded.finalTotal, -5);
  ASSERT_EQ(loaded.checkpoints.size(), original.checkpoints.size());
  ASSERT_GE(loaded.checkpoints.size(), 10u);
  for (size_t k = 0; k < loaded.checkpoints.size(); ++k) {
    EXPECT_EQ(loaded.checkpoints[k].frame, original.checkpoints[k].frame);
    EXPECT_EQ(loaded.checkpoints[k].hash, original.checkpoints[k].hash);
  }

  ReplayCodec codec;
  size_t pos = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    ReplayInputs in;
    ASSERT_TRUE(DecodeReplayFrame(&codec, loaded.frames, &pos, &in, &error)) << error;
    ExpectSameInputs(frames[k], in, k);
  }
  EXPECT_EQ(pos, loaded.frames.size());
}

TEST(ReplayFile, FramesThatChangeNothingTakeABytePerHundredAndTwentyEight) {
  std::vector<ReplayInputs> frames(1280);
  for (size_t k = 0; k < frames.size(); ++k) {
    frames[k].ticks = static_cast<uint32_t>(17 * (k + 1));
    frames[k].frameDelta = 0.017f;
  }
  const Replay replay = Encode(frames);
  // The first frame sets the step, the rest are runs of 128.
  EXPECT_LE(replay.frames.size(), 2u + 10u);
  EXPECT_EQ(Frames(replay).size(), frames.size());
}

TEST(ReplayFile, EveryTruncationIsRefusedWithAMessage) {
  std::vector<ReplayInputs> frames = SampleFrames();
  frames.resize(40);
  const std::vector<uint8_t> bytes = EncodeReplay(Encode(frames));
  for (size_t size = 0; size < bytes.size(); ++size) {
    Replay replay;
    std::string error;
    EXPECT_FALSE(DecodeReplay(bytes.data(), size, &replay, &error)) << "cut at " << size;
    EXPECT_FALSE(error.empty()) << "cut at " << size;
  }
}

// Offsets in the header of a replay whose version text is "1.0.0" (5 bytes).
constexpr size_t FORMAT_AT = 8, SEED_AT = 16, DIFFICULTY_AT = 20, PLAYERS_AT = 21, STAGE_AT = 22,
                 FRAME_COUNT_AT = 23, FRAME_BYTES_AT = 27;

void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(ReplayFile, DamagedHeadersAndCountsAreRefused) {
  std::vector<ReplayInputs> frames = SampleFrames();
  frames.resize(60);
  const Replay good = Encode(frames);
  const std::vector<uint8_t> bytes = EncodeReplay(good);
  ASSERT_EQ(bytes[SEED_AT], 0xEF);
  const size_t checkpointCountAt = FRAME_BYTES_AT + 8 + good.frames.size();
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int width;   // 1 or 4 bytes
    const char* says;
  };
  const Case cases[] = {
      {"magic", 0, 'X', 1, "not a replay"},
      {"format version", FORMAT_AT, 2, 1, "format 2"},
      {"difficulty", DIFFICULTY_AT, 3, 1, "difficulty"},
      {"no players", PLAYERS_AT, 0, 1, "players"},
      {"stage 5", STAGE_AT, 5, 1, "stage"},
      {"no frames", FRAME_COUNT_AT, 0, 4, "frame count"},
      {"huge frame count", FRAME_COUNT_AT, 0xFFFFFFFF, 4, "frame count"},
      {"more frames than held", FRAME_COUNT_AT, 61, 4, "frame"},
      {"fewer frames than held", FRAME_COUNT_AT, 59, 4, "more frames"},
      {"huge frame bytes", FRAME_BYTES_AT, 0xFFFFFFF0, 4, "cut off"},
      {"huge checkpoint count", checkpointCountAt, 0x7FFFFFFF, 4, "checkpoint count"},
      {"version text length", 10, 0, 1, "version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> damaged = bytes;
    if (c.width == 1)
      damaged[c.at] = static_cast<uint8_t>(c.value);
    else
      PutU32(&damaged, c.at, c.value);
    Replay replay;
    std::string error;
    EXPECT_FALSE(DecodeReplay(damaged.data(), damaged.size(), &replay, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  Replay replay;
  std::string error;
  EXPECT_FALSE(DecodeReplay(longer.data(), longer.size(), &replay, &error));
  EXPECT_NE(error.find("after the checkpoints"), std::string::npos) << error;
}

// A record made by hand: the frame section of a one-frame replay.
std::string DecodeOneFrame(const std::vector<uint8_t>& section) {
  ReplayCodec codec;
  size_t pos = 0;
  ReplayInputs in;
  std::string error;
  if (DecodeReplayFrame(&codec, section, &pos, &in, &error)) return "";
  return error;
}

TEST(ReplayFile, MalformedFrameRecordsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> section;
    const char* says;
  };
  const Case cases[] = {
      {"empty", {}, "end early"},
      {"varint too long", {0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "clock step"},
      {"varint above 32 bits", {0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "clock step"},
      {"frame time twice", {0x0C, 0, 0, 0, 0}, "twice"},
      {"negative frame time", {0x04, 0x00, 0x00, 0x80, 0xBF}, "frame time"},
      {"not a number", {0x04, 0x00, 0x00, 0xC0, 0x7F}, "frame time"},
      {"control state 3", {0x10, 1, 0x60}, "does not exist"},
      {"slot 22", {0x10, 1, 22}, "does not exist"},
      {"no control slot", {0x10, 0}, "changed control slots"},
      {"press count 0", {0x20, 0x01, 0x00}, "count of changed press times"},
      {"press count 23", {0x20, 0x01, 23}, "count of changed press times"},
      {"press slot 22", {0x20, 0x01, 1, 22, 0, 0}, "press time"},
      {"nine keys", {0x20, 0x02, 9}, "count of key presses"},
      {"key F1", {0x20, 0x02, 1, 58}, "neither"},
      {"cut in the controls", {0x10, 3, 0}, "inside a frame"},
      {"unknown contents", {0x20, 0x04}, "unknown"},
      {"nothing more", {0x20, 0x00}, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = DecodeOneFrame(c.section);
    EXPECT_NE(error.find(c.says), std::string::npos) << "got: '" << error << "'";
  }
}

// Hours of unchanged frames take a few kilobytes of runs; without the
// checkpoint of every second they are no recording, and would play for hours.
TEST(ReplayFile, AFrameCountTheFileCannotHoldIsRefused) {
  struct Case {
    const char* name;
    uint32_t frames;
    uint32_t step;         // ms, the frame time follows it
    bool everySecond;      // checkpoints as the recorder takes them, else only the last
    const char* says;      // empty: accepted
  } cases[] = {
      {"four million frames of 17 ms, one checkpoint", 4000000, 17, false, "too small for its frame count"},
      {"a minute of 17 ms frames, one checkpoint", 3600, 17, false, "too small for its frame count"},
      {"a minute of 17 ms frames, a checkpoint a second", 3600, 17, true, ""},
      {"frames of 0 ms take no time and need none", 5000, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    replay.gameVersion = "1.0.0";
    ReplayCodec codec;
    ReplayInputs in;
    double seconds = 0.0, next = 1.0;
    for (uint32_t k = 0; k < c.frames; ++k) {
      in.ticks += c.step;
      in.frameDelta = ReplayDeltaForStep(c.step);
      EncodeReplayFrame(&codec, in, &replay.frames);
      seconds += in.frameDelta;
      if (c.everySecond && seconds >= next) replay.checkpoints.push_back({k, 0});
      while (next <= seconds) next += 1.0;
    }
    FlushReplayFrames(&codec, &replay.frames);
    replay.frameCount = c.frames;
    if (replay.checkpoints.empty() || replay.checkpoints.back().frame != c.frames - 1)
      replay.checkpoints.push_back({c.frames - 1, 0});
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    Replay loaded;
    std::string error;
    EXPECT_EQ(DecodeReplay(bytes.data(), bytes.size(), &loaded, &error), *c.says == '\0') << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }

  // A count beyond what the frame section's bytes can hold at 128 frames a byte.
  Replay small;
  small.gameVersion = "1.0.0";
  small.frames = {0x80 | 127, 0x80 | 127};
  small.frameCount = 257;
  const std::vector<uint8_t> bytes = EncodeReplay(small);
  Replay loaded;
  std::string error;
  EXPECT_FALSE(DecodeReplay(bytes.data(), bytes.size(), &loaded, &error));
  EXPECT_NE(error.find("more than the frame section can hold"), std::string::npos) << error;
}

// The loader reads only regular files of a replay's size: a FIFO without a
// writer, a folder or an endless file is refused at once, naming the file.
TEST(ReplayFile, OnlyRegularFilesOfAReplaysSizeAreRead) {
  char pattern[] = "/tmp/dm_replay_load_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;
    const char* says;
  } cases[] = {
      {"missing", [](const std::string&) { return true; }, "cannot open it"},
      {"FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }, "not a regular file"},
      {"folder", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, "a folder"},
      {"larger than any replay",
       [](const std::string& path) {
         FILE* file = std::fopen(path.c_str(), "wb");
         if (!file) return false;
         const bool sized = ftruncate(fileno(file), static_cast<off_t>(REPLAY_MAX_FILE_BYTES) + 1) == 0;
         return std::fclose(file) == 0 && sized;
       },
       "larger than any replay"},
      {"a device", [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; },
       "not a regular file"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/case" + std::to_string(index++) + ".replay";
    ASSERT_TRUE(c.make(path));
    Replay replay;
    std::string error;
    EXPECT_FALSE(LoadReplayFile(path, &replay, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
