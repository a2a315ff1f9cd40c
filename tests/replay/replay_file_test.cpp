// The replay file: steps survive the round trip bit for bit, and damaged or
// older files are refused with a message, never read past their end.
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

// Builds replays in memory from invented steps, encodes them and checks what decoding gives back.
// Valid data goes from ReplayInputs through a ReplayCodec into the step section, then into
// whole-file bytes and back the same way, so the tests can compare both ends. The refusal tests
// start from bytes or step records with one known fault and look for a fragment of the error text,
// which ties each refusal to its own cause. A codec carries state from step to step, so each pass
// over a step section starts with a fresh one and takes the steps in order.
constexpr uint32_t FIRST_STEP = 7403;   // not a multiple of 3: the clock's ms do not start even

// Steps that exercise every kind of record: runs, control changes, press
// times (a slot never pressed included, and a press that came and went
// between two steps) and play keys.
std::vector<ReplayInputs> SampleSteps() {
  std::vector<ReplayInputs> steps;
  ReplayInputs in;
  // Both press times start far before the first step, so a slot that is never pressed keeps a
  // negative time through the round trip.
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) in.pressTicks[slot] = in.previousPressTicks[slot] = -20000;
  for (uint32_t k = 0; k < 400; ++k) {
    const uint32_t ticks = ReplayStepTicks(FIRST_STEP, k);
    in.ticks = ticks;
    in.keyCount = 0;
    // A press lasts one step: state 1 becomes 2 on the next. This has to come before the new
    // presses below, or a press would turn into a hold in the step that made it.
    for (int32_t& state : in.controlState) state = state == 1 ? 2 : state;
    if (k % 37 == 5) {
      const int slot = static_cast<int>(k % REPLAY_SLOTS);
      // The old press time moves to previous before it is overwritten. The other way round, both
      // fields would hold the new time and the gap between two presses would be lost.
      in.previousPressTicks[slot] = in.pressTicks[slot];
      in.pressTicks[slot] = static_cast<int32_t>(ticks);
      in.controlState[slot] = 1;
    }
    if (k % 53 == 9) in.controlState[k % REPLAY_SLOTS] = 0;
    // Only the press time changes here, with no control state to go with it, so a codec that
    // stored times only alongside state changes would lose this press.
    if (k == 120) in.pressTicks[3] = static_cast<int32_t>(ticks);   // pressed and let go before the step
    // Two keys in one step check that their order is kept as well. The count goes back to 0 at the
    // top of the next step, while the old values stay in the array.
    if (k == 77) {
      in.keyCount = 2;
      in.keys[0] = REPLAY_KEY_ESCAPE;
      in.keys[1] = REPLAY_KEY_SPACE;
    }
    steps.push_back(in);
  }
  return steps;
}

Replay Encode(const std::vector<ReplayInputs>& steps) {
  Replay replay;
  replay.gameVersion = "1.0.0";
  // The top bit is set and all four bytes differ, so a sign slip or a swapped byte order would
  // show in the loaded seed.
  replay.seed = 0xDEADBEEF;
  replay.difficulty = 2;
  replay.players = 2;
  replay.firstStage = 3;
  replay.firstStep = FIRST_STEP;
  replay.finalTotal = -5;
  ReplayCodec codec;
  // Must equal the replay's own first step, because the decoder works out each step's ticks from
  // that number.
  codec.firstStep = FIRST_STEP;
  for (const ReplayInputs& in : steps) EncodeReplayStep(&codec, in, &replay.steps);
  // Unchanged steps are gathered into runs, so the codec may still hold an unwritten run after the
  // last step. Without the flush those steps would be counted in stepCount but absent from the
  // bytes.
  FlushReplaySteps(&codec, &replay.steps);
  replay.stepCount = static_cast<uint32_t>(steps.size());
  // As the recorder takes them: one for every second of play, and the last step.
  for (size_t k = 0; k < steps.size(); ++k)
    if ((k + 1) % REPLAY_STEPS_PER_SECOND == 0 || k + 1 == steps.size())
      replay.checkpoints.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(k * 7)});
  return replay;
}

// Stops quietly at the first record that does not decode and returns the steps read so far.
// Callers therefore compare the size with the expected count before they trust the contents.
std::vector<ReplayInputs> Steps(const Replay& replay) {
  std::vector<ReplayInputs> steps;
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  size_t pos = 0;
  std::string error;
  ReplayInputs in;
  for (uint32_t k = 0; k < replay.stepCount && DecodeReplayStep(&codec, replay.steps, &pos, &in, &error); ++k)
    steps.push_back(in);
  return steps;
}

void ExpectSameInputs(const ReplayInputs& a, const ReplayInputs& b, size_t step) {
  SCOPED_TRACE("step " + std::to_string(step));
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(0, std::memcmp(a.controlState, b.controlState, sizeof a.controlState));
  EXPECT_EQ(0, std::memcmp(a.pressTicks, b.pressTicks, sizeof a.pressTicks));
  EXPECT_EQ(0, std::memcmp(a.previousPressTicks, b.previousPressTicks, sizeof a.previousPressTicks));
  // The counts must agree before the keys are read. Only the first keyCount entries are compared,
  // since later ones can be leftovers: step 78 of the sample has a count of 0 but still holds the
  // two keys of step 77.
  ASSERT_EQ(a.keyCount, b.keyCount);
  for (int k = 0; k < a.keyCount; ++k) EXPECT_EQ(a.keys[k], b.keys[k]);
}

TEST(ReplayFile, StepsAndHeaderSurviveTheRoundTrip) {
  const std::vector<ReplayInputs> steps = SampleSteps();
  const Replay original = Encode(steps);
  const std::vector<uint8_t> bytes = EncodeReplay(original);

  Replay loaded;
  std::string error;
  ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), &loaded, &error)) << error;
  EXPECT_EQ(loaded.gameVersion, "1.0.0");
  EXPECT_EQ(loaded.seed, 0xDEADBEEFu);
  EXPECT_EQ(loaded.difficulty, 2);
  EXPECT_EQ(loaded.players, 2);
  EXPECT_EQ(loaded.firstStage, 3);
  EXPECT_EQ(loaded.firstStep, FIRST_STEP);
  EXPECT_EQ(loaded.finalTotal, -5);
  ASSERT_EQ(loaded.checkpoints.size(), original.checkpoints.size());
  // Keeps the loop below from passing on too few entries. At 60 steps a second, 400 steps give
  // checkpoints at 59, 119 and so on to 359, plus the last step 399, seven in all.
  ASSERT_GE(loaded.checkpoints.size(), 6u);
  for (size_t k = 0; k < loaded.checkpoints.size(); ++k) {
    EXPECT_EQ(loaded.checkpoints[k].step, original.checkpoints[k].step);
    EXPECT_EQ(loaded.checkpoints[k].hash, original.checkpoints[k].hash);
  }

  const std::vector<ReplayInputs> decoded = Steps(loaded);
  ASSERT_EQ(decoded.size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) ExpectSameInputs(steps[k], decoded[k], k);
}

TEST(ReplayFile, StepsThatChangeNothingTakeABytePerHundredAndTwentyEight) {
  std::vector<ReplayInputs> steps(1280);
  // The ticks differ at every step and still cost no bytes, because they follow from the step
  // number. The 1280 steps are thus ten full runs of 128, one byte each.
  for (size_t k = 0; k < steps.size(); ++k) steps[k].ticks = ReplayStepTicks(FIRST_STEP, static_cast<uint32_t>(k));
  const Replay replay = Encode(steps);
  EXPECT_EQ(replay.steps.size(), 10u);
  EXPECT_EQ(Steps(replay).size(), steps.size());
}

TEST(ReplayFile, EveryTruncationIsRefusedWithAMessage) {
  std::vector<ReplayInputs> steps = SampleSteps();
  // Eighty steps keep the number of cuts small but still take in presses at steps 5, 42 and 79 and
  // the two keys at step 77, so cuts also fall inside those records.
  steps.resize(80);
  const std::vector<uint8_t> bytes = EncodeReplay(Encode(steps));
  for (size_t size = 0; size < bytes.size(); ++size) {
    Replay replay;
    std::string error;
    EXPECT_FALSE(DecodeReplay(bytes.data(), size, &replay, &error)) << "cut at " << size;
    EXPECT_FALSE(error.empty()) << "cut at " << size;
  }
}

// Offsets in the header of a replay whose version text is "1.0.0" (5 bytes).
constexpr size_t FORMAT_AT = 8, SEED_AT = 16, DIFFICULTY_AT = 20, PLAYERS_AT = 21, STAGE_AT = 22,
                 FIRST_STEP_AT = 23, STEP_COUNT_AT = 27, STEP_BYTES_AT = 31;

void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  // Lowest byte first, as the file stores its numbers: 0xFFFFFFF0 is written as F0 FF FF FF.
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(ReplayFile, DamagedHeadersAndCountsAreRefused) {
  std::vector<ReplayInputs> steps = SampleSteps();
  steps.resize(60);
  const Replay good = Encode(steps);
  const std::vector<uint8_t> bytes = EncodeReplay(good);
  // Guards the offsets above. The low byte of seed 0xDEADBEEF comes first, so 0xEF must stand at
  // 16; if the header's layout moves, the test stops here and does not go on to damage the wrong
  // fields.
  ASSERT_EQ(bytes[SEED_AT], 0xEF);
  // This offset cannot be a constant, because the checkpoint count lies behind the step section
  // and moves with its length.
  const size_t checkpointCountAt = STEP_BYTES_AT + 8 + good.steps.size();
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int width;   // 1 or 4 bytes
    const char* says;
  };
  // The counts are chosen around the 60 steps encoded above: 61 asks for one more than the section
  // holds and 59 leaves one over. A first step of 0xFFFFFFF0 is only 16 below 2^32, so 60 steps
  // from there would wrap the step clock.
  const Case cases[] = {
      {"magic", 0, 'X', 1, "not a replay"},
      {"the frame-time format", FORMAT_AT, 1, 1, "replay format 1, an older one"},
      {"a later format", FORMAT_AT, 3, 1, "format 3, but this game reads format 2"},
      {"difficulty", DIFFICULTY_AT, 3, 1, "difficulty"},
      {"no players", PLAYERS_AT, 0, 1, "players"},
      {"stage 5", STAGE_AT, 5, 1, "stage"},
      {"no steps", STEP_COUNT_AT, 0, 4, "step count"},
      {"huge step count", STEP_COUNT_AT, 0xFFFFFFFF, 4, "step count"},
      {"step clock past 2^32", FIRST_STEP_AT, 0xFFFFFFF0, 4, "first step"},
      {"more steps than held", STEP_COUNT_AT, 61, 4, "step"},
      {"fewer steps than held", STEP_COUNT_AT, 59, 4, "more steps"},
      {"huge step bytes", STEP_BYTES_AT, 0xFFFFFFF0, 4, "cut off"},
      {"huge checkpoint count", checkpointCountAt, 0x7FFFFFFF, 4, "checkpoint count"},
      {"version text length", 10, 0, 1, "version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that only one field is wrong at a time and the message can be
    // tied to it.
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
  // The replay itself is whole here; a single extra byte behind it is enough for a refusal.
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  Replay replay;
  std::string error;
  EXPECT_FALSE(DecodeReplay(longer.data(), longer.size(), &replay, &error));
  EXPECT_NE(error.find("after the checkpoints"), std::string::npos) << error;
}

// A record made by hand: the step section of a one-step replay.
std::string DecodeOneStep(const std::vector<uint8_t>& section) {
  ReplayCodec codec;
  size_t pos = 0;
  ReplayInputs in;
  std::string error;
  // An accepted record gives an empty string, in which no expected text can be found, so the
  // calling test fails if a malformed record gets through.
  if (DecodeReplayStep(&codec, section, &pos, &in, &error)) return "";
  return error;
}

TEST(ReplayFile, MalformedStepRecordsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> section;
    const char* says;
  };
  // The first byte tells what a record holds: 0x01 control changes, 0x02 press times, 0x04 keys; a
  // count follows each. A control byte has the slot in its low five bits and the state above them,
  // so 0x60 is state 3 of slot 0. Press times are varints of seven bits a byte: five bytes carry
  // 35 bits, so a last byte of 0x7F overflows 32, and a sixth byte is too long whatever it holds.
  const Case cases[] = {
      {"empty", {}, "end early"},
      {"no contents", {0x00}, "unknown"},
      {"unknown bit", {0x08}, "unknown"},
      {"control state 3", {0x01, 1, 0x60}, "does not exist"},
      {"slot 22", {0x01, 1, 22}, "does not exist"},
      {"no control slot", {0x01, 0}, "changed control slots"},
      {"press count 0", {0x02, 0x00}, "count of changed press times"},
      {"press count 23", {0x02, 23}, "count of changed press times"},
      {"press slot 22", {0x02, 1, 22, 0, 0}, "press time"},
      {"press varint too long", {0x02, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "press time"},
      {"press varint above 32 bits", {0x02, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "press time"},
      {"nine keys", {0x04, 9}, "count of key presses"},
      {"key F1", {0x04, 1, 58}, "neither"},
      {"cut in the controls", {0x01, 3, 0}, "inside a step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = DecodeOneStep(c.section);
    EXPECT_NE(error.find(c.says), std::string::npos) << "got: '" << error << "'";
  }
}

// Hours of unchanged steps take a few kilobytes of runs; without the
// checkpoint of every second they are no recording, and would play for hours.
TEST(ReplayFile, AStepCountTheFileCannotHoldIsRefused) {
  struct Case {
    const char* name;
    uint32_t steps;
    bool everySecond;      // checkpoints as the recorder takes them, else only the last
    const char* says;      // empty: accepted
  } cases[] = {
      {"four million steps, one checkpoint", 4000000, false, "too small for its step count"},
      {"a minute of steps, one checkpoint", 3600, false, "too small for its step count"},
      {"a minute of steps, a checkpoint a second", 3600, true, ""},
      {"less than a second needs only the last", REPLAY_STEPS_PER_SECOND - 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    replay.gameVersion = "1.0.0";
    ReplayCodec codec;
    ReplayInputs in;
    for (uint32_t k = 0; k < c.steps; ++k) {
      // The inputs never change, so the whole section consists of runs, whatever the step count.
      EncodeReplayStep(&codec, in, &replay.steps);
      if (c.everySecond && (k + 1) % REPLAY_STEPS_PER_SECOND == 0) replay.checkpoints.push_back({k, 0});
    }
    FlushReplaySteps(&codec, &replay.steps);
    replay.stepCount = c.steps;
    // Adds the final checkpoint unless the loop already took it. With 3600 steps the last one,
    // 3599, also ends a second and must not be listed twice.
    if (replay.checkpoints.empty() || replay.checkpoints.back().step != c.steps - 1)
      replay.checkpoints.push_back({c.steps - 1, 0});
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    Replay loaded;
    std::string error;
    // Decoding has to succeed exactly when no message is expected. The search below then passes by
    // itself, since an empty text is found in any string.
    EXPECT_EQ(DecodeReplay(bytes.data(), bytes.size(), &loaded, &error), *c.says == '\0') << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }

  // A count beyond what the step section's bytes can hold at 128 steps a byte.
  Replay small;
  small.gameVersion = "1.0.0";
  // Each byte is a run of 128 steps, its low seven bits holding the length less one. Two of them
  // make 256, so 257 is the smallest count that cannot fit.
  small.steps = {0x80 | 127, 0x80 | 127};
  small.stepCount = 257;
  const std::vector<uint8_t> bytes = EncodeReplay(small);
  Replay loaded;
  std::string error;
  EXPECT_FALSE(DecodeReplay(bytes.data(), bytes.size(), &loaded, &error));
  EXPECT_NE(error.find("more than the step section can hold"), std::string::npos) << error;
}

// The loader reads only regular files of a replay's size: a FIFO without a
// writer, a folder or an endless file is refused at once, naming the file.
TEST(ReplayFile, OnlyRegularFilesOfAReplaysSizeAreRead) {
  // mkdtemp writes the final name into this array, so it must be writable and not a pointer to a
  // literal.
  char pattern[] = "/tmp/dm_replay_load_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  struct Case {
    const char* name;
    // Puts the case's object at the path and returns false if that fails, so a broken set-up is
    // not mistaken for a refusal by the loader.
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
         // One byte over the limit, set by length alone, so no data has to be written. The result
         // is kept until the file is closed, which happens even when the resize failed.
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
    // A new name for each case, since what the earlier ones made stays in the folder until the
    // end.
    const std::string path = folder + "/case" + std::to_string(index++) + ".replay";
    ASSERT_TRUE(c.make(path));
    Replay replay;
    std::string error;
    EXPECT_FALSE(LoadReplayFile(path, &replay, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // Removes the link to the device and not the device, because remove_all does not follow symbolic
  // links.
  std::filesystem::remove_all(folder);
}

}  // namespace
