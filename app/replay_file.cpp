/*
 * Turns a recorded game into the bytes of a replay file and back, refusing bytes that do not
 * decode whole. Writing goes step by step through EncodeReplayStep, which stores only what differs
 * from the step before and gathers quiet steps into runs; FlushReplaySteps has to write the last
 * run before EncodeReplay puts header and checkpoints around the section. Reading goes from
 * LoadReplayFile to DecodeReplay, which decodes each step once as a check and keeps the section
 * encoded. Both directions carry a ReplayCodec, and they agree only if it starts with the same
 * firstStep and takes the steps in order.
 */
#include "app/replay_file.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "platform/core/file_read.h"

namespace {

// Eight chars with no terminating zero, so sizeof is exactly the number of bytes written and
// compared.
const char MAGIC[8] = {'D', 'N', 'M', 'R', 'E', 'P', 'L', 'Y'};
constexpr size_t MAX_VERSION_LENGTH = 31;

// The low three bits can be combined in one step. FLAG_RUN turns the other seven bits into a
// count, so the decoder has to test it before it looks at them.
enum : uint8_t {
  FLAG_CONTROLS = 0x01,
  FLAG_PRESSES = 0x02,
  FLAG_KEYS = 0x04,
  FLAG_KNOWN = FLAG_CONTROLS | FLAG_PRESSES | FLAG_KEYS,
  FLAG_RUN = 0x80,
};
// The seven count bits hold 0 to 127 and store the run's length less one.
constexpr uint32_t MAX_RUN = 128;

// The top bit of a byte says that another follows: 300 becomes 0xAC 0x02, and a value below 128
// takes one byte.
void PutVarint(std::vector<uint8_t>* out, uint32_t value) {
  while (value >= 0x80) {
    out->push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<uint8_t>(value));
}

// Folds the sign into the lowest bit, so that small differences either way stay short as varints:
// 0, -1, 1, -2 become 0, 1, 2, 3.
uint32_t ZigZag(int64_t value) {
  // Differences of two int32 values fit in 33 bits; the recorder keeps them in 32.
  return static_cast<uint32_t>((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

// The lowest bit selects the mask, 0 or -1: for 3 it is 1 ^ -1 = -2.
int64_t UnZigZag(uint32_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads from a byte range with bounds checks; the first failure sticks.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
  bool ok = true;

  // Compares with what is left instead of adding to pos, since pos + count could wrap; this relies
  // on pos starting no further than size. As ok stays false after a failure, callers can read
  // several fields and test it once.
  bool Need(size_t count) {
    if (ok && size - pos < count) ok = false;
    return ok;
  }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return bytes[pos++];
  }
  uint32_t U16() {
    uint32_t low = U8();
    return low | static_cast<uint32_t>(U8()) << 8;
  }
  // Takes all four bytes or none: a short rest leaves pos where it was and gives 0.
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[pos + i]) << (8 * i);
    pos += 4;
    return value;
  }
  // Five bytes carry up to 35 bits, so the sum is kept in 64 and refused above 32 bits. An
  // overlong or too large value returns false without clearing ok: callers must test the result,
  // not just ok.
  bool Varint(uint32_t* value) {
    uint64_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const uint8_t byte = U8();
      if (!ok) return false;
      result |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        if (result > 0xFFFFFFFFu) return false;
        *value = static_cast<uint32_t>(result);
        return true;
      }
    }
    return false;
  }
};

// The control slots as the step before left them, once its fresh presses
// became held: what a step's slots are unless it says otherwise.
void Promote(const ReplayInputs& previous, int32_t out[REPLAY_SLOTS]) {
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) out[slot] = previous.controlState[slot] == 1 ? 2 : previous.controlState[slot];
}

// Counts against the promoted state, so a slot going from 1 to 2 costs nothing, while one that is
// 1 in two steps running counts as changed.
int ChangedControls(const ReplayInputs& in, const ReplayInputs& previous) {
  int32_t expected[REPLAY_SLOTS];
  Promote(previous, expected);
  int count = 0;
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) count += in.controlState[slot] != expected[slot] ? 1 : 0;
  return count;
}

bool DiffersInPresses(const ReplayInputs& a, const ReplayInputs& b, int slot) {
  return a.pressTicks[slot] != b.pressTicks[slot] || a.previousPressTicks[slot] != b.previousPressTicks[slot];
}

}  // namespace

// Computed from the step number each time rather than added up, so the truncation never
// accumulates: steps 1, 2, 3 give 16, 33, 50 ms. The product needs 64 bits, as it passes 32 from
// step 4294968 on.
uint32_t ReplayStepTicks(uint32_t firstStep, uint32_t index) {
  return static_cast<uint32_t>(static_cast<uint64_t>(firstStep + index) * 1000u / REPLAY_STEPS_PER_SECOND);
}

// Splits a long run into bytes of at most MAX_RUN steps: 300 becomes 128, 128 and 44, written as
// 0xFF 0xFF 0xAB. With no run waiting it writes nothing.
void FlushReplaySteps(ReplayCodec* codec, std::vector<uint8_t>* out) {
  while (codec->run > 0) {
    const uint32_t count = codec->run < MAX_RUN ? codec->run : MAX_RUN;
    out->push_back(static_cast<uint8_t>(FLAG_RUN | (count - 1)));
    codec->run -= count;
  }
}

// Press times are stored relative to the codec's own clock; in.ticks is not read, because the
// decoder can only rebuild the clock from firstStep and the step's index.
void EncodeReplayStep(ReplayCodec* codec, const ReplayInputs& in, std::vector<uint8_t>* out) {
  const uint32_t ticks = ReplayStepTicks(codec->firstStep, codec->steps);
  const int changedControls = ChangedControls(in, codec->last);
  int changedSlots = 0;
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) changedSlots += DiffersInPresses(in, codec->last, slot) ? 1 : 0;
  const int keyCount = in.keyCount < 0 ? 0 : (in.keyCount > REPLAY_MAX_KEYS ? REPLAY_MAX_KEYS : in.keyCount);
  uint8_t flags = 0;
  if (changedControls > 0) flags |= FLAG_CONTROLS;
  if (changedSlots > 0) flags |= FLAG_PRESSES;
  if (keyCount > 0) flags |= FLAG_KEYS;

  // The comparisons below still need the step before, so it is copied out before codec->last moves
  // on. The codec advances for quiet steps too, which keeps its clock right across a run.
  const ReplayInputs previous = codec->last;
  codec->last = in;
  codec->steps += 1;
  // Most steps bring nothing new: they go into runs.
  if (flags == 0) {
    codec->run += 1;
    return;
  }
  // The waiting steps came before this one, so their run has to be written ahead of its flag byte.
  FlushReplaySteps(codec, out);
  out->push_back(flags);
  if (flags & FLAG_CONTROLS) {
    int32_t expected[REPLAY_SLOTS];
    Promote(previous, expected);
    out->push_back(static_cast<uint8_t>(changedControls));
    for (int slot = 0; slot < REPLAY_SLOTS; ++slot) {
      if (in.controlState[slot] == expected[slot]) continue;
      // The state goes above the five slot bits: slot 3 freshly pressed is 3 | 1 << 5 = 35.
      const uint32_t value = static_cast<uint32_t>(in.controlState[slot]) & 3u;
      out->push_back(static_cast<uint8_t>(slot | value << 5));
    }
  }
  if (flags & FLAG_PRESSES) {
    out->push_back(static_cast<uint8_t>(changedSlots));
    for (int slot = 0; slot < REPLAY_SLOTS; ++slot) {
      if (!DiffersInPresses(in, previous, slot)) continue;
      out->push_back(static_cast<uint8_t>(slot));
      // Distances from the clock are mostly shorter than the times themselves: at 1000 ms a press
      // at 984 is 16, zigzag 32, one byte.
      PutVarint(out, ZigZag(static_cast<int64_t>(static_cast<int32_t>(ticks)) - in.pressTicks[slot]));
      PutVarint(out, ZigZag(static_cast<int64_t>(static_cast<int32_t>(ticks)) - in.previousPressTicks[slot]));
    }
  }
  if (flags & FLAG_KEYS) {
    out->push_back(static_cast<uint8_t>(keyCount));
    for (int k = 0; k < keyCount; ++k) out->push_back(static_cast<uint8_t>(in.keys[k]));
  }
}

namespace {

// A step that changes nothing: fresh presses become held, no key.
void QuietStep(ReplayCodec* codec, ReplayInputs* inputs) {
  ReplayInputs next = codec->last;
  next.keyCount = 0;
  Promote(codec->last, next.controlState);
  next.ticks = ReplayStepTicks(codec->firstStep, codec->steps);
  codec->last = next;
  codec->steps += 1;
  *inputs = next;
}

}  // namespace

// Gives one step a call. Steps left of a run come first and read no data. On failure the codec,
// *pos and *inputs stay as they were.
bool DecodeReplayStep(ReplayCodec* codec, const std::vector<uint8_t>& data, size_t* pos, ReplayInputs* inputs,
                      std::string* error) {
  if (codec->run > 0) {
    codec->run -= 1;
    QuietStep(codec, inputs);
    return true;
  }
  Reader reader{data.data(), data.size(), *pos};
  const uint8_t flags = reader.U8();
  if (!reader.ok) {
    *error = "the steps end early";
    return false;
  }
  if (flags & FLAG_RUN) {
    *pos = reader.pos;
    // This call already gives one step of the run, so the stored count is what remains: 0xAB
    // leaves 43 after this one, 44 in all.
    codec->run = flags & 0x7Fu;
    QuietStep(codec, inputs);
    return true;
  }
  // A zero flag byte is refused too, since a step without changes belongs in a run.
  if (flags == 0 || (flags & ~FLAG_KNOWN) != 0) {
    *error = "a step has unknown contents";
    return false;
  }

  // Starts from what a quiet step would be; the sections below overwrite only the slots they name.
  // The result goes into a copy, so a damaged record leaves the codec alone.
  ReplayInputs next = codec->last;
  next.keyCount = 0;
  Promote(codec->last, next.controlState);
  next.ticks = ReplayStepTicks(codec->firstStep, codec->steps);
  if (flags & FLAG_CONTROLS) {
    const int count = reader.U8();
    if (reader.ok && (count < 1 || count > REPLAY_SLOTS)) {
      *error = "a step's count of changed control slots is out of range";
      return false;
    }
    for (int k = 0; k < count && reader.ok; ++k) {
      const uint8_t entry = reader.U8();
      // The state takes all three upper bits, so a stray top bit also ends up above 2 and is
      // refused.
      const int slot = entry & 0x1F, value = entry >> 5;
      if (reader.ok && (slot >= REPLAY_SLOTS || value > 2)) {
        *error = "a control slot or its state does not exist";
        return false;
      }
      next.controlState[slot] = value;
    }
  }
  if (flags & FLAG_PRESSES) {
    const int count = reader.U8();
    if (reader.ok && (count < 1 || count > REPLAY_SLOTS)) {
      *error = "a step's count of changed press times is out of range";
      return false;
    }
    for (int k = 0; k < count && reader.ok; ++k) {
      const int slot = reader.U8();
      uint32_t latest = 0, before = 0;
      // Varint's own result is tested here because a value that is too long does not clear
      // reader.ok.
      if (!reader.ok || slot >= REPLAY_SLOTS || !reader.Varint(&latest) || !reader.Varint(&before)) {
        *error = "a press time is damaged";
        return false;
      }
      // The same signed reading of the clock as in the encoder, so that the subtraction gives back
      // the recorded time.
      const int64_t now = static_cast<int32_t>(next.ticks);
      const int64_t a = now - UnZigZag(latest), b = now - UnZigZag(before);
      // The sum is made in 64 bits and checked before it is narrowed to the int32 fields.
      if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX) {
        *error = "a press time is out of range";
        return false;
      }
      next.pressTicks[slot] = static_cast<int32_t>(a);
      next.previousPressTicks[slot] = static_cast<int32_t>(b);
    }
  }
  if (flags & FLAG_KEYS) {
    const int count = reader.U8();
    // This bound also keeps keyCount within the keys array in the loop below.
    if (reader.ok && (count < 1 || count > REPLAY_MAX_KEYS)) {
      *error = "a step's count of key presses is out of range";
      return false;
    }
    for (int k = 0; k < count && reader.ok; ++k) {
      const int key = reader.U8();
      if (reader.ok && key != REPLAY_KEY_ESCAPE && key != REPLAY_KEY_SPACE) {
        *error = "a key press is neither Space nor Escape";
        return false;
      }
      next.keys[next.keyCount++] = key;
    }
  }
  // The loops above stop quietly when the data runs out; this is where that becomes an error.
  if (!reader.ok) {
    *error = "the steps end inside a step";
    return false;
  }
  *pos = reader.pos;
  codec->last = next;
  codec->steps += 1;
  *inputs = next;
  return true;
}

// Copies the step section as it stands, so a run still held in a codec has to be flushed into
// replay.steps beforehand.
std::vector<uint8_t> EncodeReplay(const Replay& replay) {
  std::vector<uint8_t> out(MAGIC, MAGIC + sizeof MAGIC);
  out.push_back(static_cast<uint8_t>(REPLAY_FORMAT_VERSION & 0xFF));
  out.push_back(static_cast<uint8_t>(REPLAY_FORMAT_VERSION >> 8));
  std::string version = replay.gameVersion.substr(0, MAX_VERSION_LENGTH);
  // The decoder refuses a version of length 0.
  if (version.empty()) version = "?";
  out.push_back(static_cast<uint8_t>(version.size()));
  out.insert(out.end(), version.begin(), version.end());
  PutU32(&out, replay.seed);
  out.push_back(static_cast<uint8_t>(replay.difficulty));
  out.push_back(static_cast<uint8_t>(replay.players));
  out.push_back(static_cast<uint8_t>(replay.firstStage));
  PutU32(&out, replay.firstStep);
  PutU32(&out, replay.stepCount);
  PutU32(&out, static_cast<uint32_t>(replay.steps.size()));
  PutU32(&out, static_cast<uint32_t>(replay.finalTotal));
  out.insert(out.end(), replay.steps.begin(), replay.steps.end());
  PutU32(&out, static_cast<uint32_t>(replay.checkpoints.size()));
  // Starting at -1 makes the first gap its step index + 1, so no gap is 0: steps 59 and 119 are
  // stored as 60 and 60.
  int64_t previous = -1;
  for (const ReplayCheckpoint& checkpoint : replay.checkpoints) {
    PutVarint(&out, static_cast<uint32_t>(checkpoint.step - previous));
    PutU32(&out, checkpoint.hash);
    previous = checkpoint.step;
  }
  return out;
}

// Fills *replay as it goes, so after a false return it may hold part of a game and must not be
// used.
bool DecodeReplay(const uint8_t* bytes, size_t size, Replay* replay, std::string* error) {
  Reader reader{bytes, size, 0};
  *replay = Replay();
  auto fail = [&](const char* text) {
    *error = text;
    return false;
  };
  if (size < sizeof MAGIC || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) return fail("not a replay file");
  reader.pos = sizeof MAGIC;
  const uint32_t format = reader.U16();
  if (!reader.ok) return fail("the header is cut off");
  if (format != REPLAY_FORMAT_VERSION) {
    char text[128];
    if (format < REPLAY_FORMAT_VERSION)
      std::snprintf(text, sizeof text, "replay format %u, an older one this game no longer plays (it reads format %u)",
                    format, static_cast<unsigned>(REPLAY_FORMAT_VERSION));
    else
      std::snprintf(text, sizeof text, "replay format %u, but this game reads format %u only", format,
                    static_cast<unsigned>(REPLAY_FORMAT_VERSION));
    *error = text;
    return false;
  }
  const size_t versionLength = reader.U8();
  if (!reader.ok) return fail("the header is cut off");
  if (versionLength < 1 || versionLength > MAX_VERSION_LENGTH) return fail("the game version in the header is damaged");
  // The loop reads bytes directly, past the Reader's own checks, so the whole length is tested
  // first.
  if (!reader.Need(versionLength)) return fail("the header is cut off");
  for (size_t i = 0; i < versionLength; ++i) {
    const char ch = static_cast<char>(bytes[reader.pos + i]);
    if (ch < 0x21 || ch > 0x7E) return fail("the game version in the header is damaged");
    replay->gameVersion += ch;
  }
  reader.pos += versionLength;
  replay->seed = reader.U32();
  replay->difficulty = reader.U8();
  replay->players = reader.U8();
  replay->firstStage = reader.U8();
  replay->firstStep = reader.U32();
  replay->stepCount = reader.U32();
  const uint32_t stepBytes = reader.U32();
  replay->finalTotal = static_cast<int32_t>(reader.U32());
  // One test covers all the fields above, as a failed read gives 0 and keeps ok false.
  if (!reader.ok) return fail("the header is cut off");
  if (replay->difficulty > 2) return fail("the difficulty is not 0, 1 or 2");
  if (replay->players != 1 && replay->players != 2) return fail("the number of players is not 1 or 2");
  if (replay->firstStage < 1 || replay->firstStage > 4) return fail("the first stage is not 1 to 4");
  if (replay->stepCount < 1 || replay->stepCount > REPLAY_MAX_STEPS) return fail("the step count is out of range");
  // Keeps firstStep + index from wrapping in ReplayStepTicks for every step of the game.
  if (replay->firstStep > UINT32_MAX - replay->stepCount) return fail("the first step is out of range");
  if (!reader.Need(stepBytes)) return fail("the steps are cut off");
  // One byte holds at most a run of MAX_RUN steps: a count beyond that is
  // refused before a single step is decoded.
  if (replay->stepCount > static_cast<uint64_t>(stepBytes) * MAX_RUN)
    return fail("the step count is more than the step section can hold");
  replay->steps.assign(bytes + reader.pos, bytes + reader.pos + stepBytes);
  reader.pos += stepBytes;

  // Every step must decode, and the section must hold exactly the steps counted.
  ReplayCodec codec;
  // Must be set before the first step is decoded: press times are rebuilt from this clock.
  codec.firstStep = replay->firstStep;
  size_t pos = 0;
  ReplayInputs inputs;
  for (uint32_t step = 0; step < replay->stepCount; ++step) {
    std::string why;
    if (!DecodeReplayStep(&codec, replay->steps, &pos, &inputs, &why)) {
      *error = "step " + std::to_string(step) + ": " + why;
      return false;
    }
  }
  // A run reaching past the last counted step leaves codec.run above 0; whole records left over
  // leave pos short of the end.
  if (codec.run != 0 || pos != replay->steps.size()) return fail("the step section holds more steps than counted");

  const uint32_t checkpoints = reader.U32();
  if (!reader.ok) return fail("the checkpoints are cut off");
  if (checkpoints > replay->stepCount) return fail("the checkpoint count is out of range");
  // The recorder takes a checkpoint every second of play, each at least
  // REPLAY_CHECKPOINT_MIN_BYTES: hours of steps in a small file are not a
  // recording, and playing them would keep the player busy for as long.
  if (checkpoints < replay->stepCount / REPLAY_STEPS_PER_SECOND) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%u steps of %u s of play need a checkpoint every second, but the file holds %u: it is too "
                  "small for its step count",
                  replay->stepCount, replay->stepCount / REPLAY_STEPS_PER_SECOND, checkpoints);
    *error = text;
    return false;
  }
  // Checked before the reserve, so the memory asked for is bounded by the bytes really there: 1000
  // checkpoints need at least 5000.
  if (static_cast<uint64_t>(checkpoints) * REPLAY_CHECKPOINT_MIN_BYTES > size - reader.pos)
    return fail("the checkpoints are cut off");
  replay->checkpoints.reserve(checkpoints);
  int64_t previous = -1;
  for (uint32_t k = 0; k < checkpoints; ++k) {
    uint32_t gap = 0;
    if (!reader.Varint(&gap)) return fail("the checkpoints are cut off");
    const uint32_t hash = reader.U32();
    if (!reader.ok) return fail("the checkpoints are cut off");
    // Added in 64 bits, so a huge gap cannot wrap round to a valid step. A gap of 0 would repeat
    // the step before.
    const int64_t step = previous + gap;
    if (gap == 0 || step >= replay->stepCount) return fail("a checkpoint is out of order or beyond the last step");
    replay->checkpoints.push_back({static_cast<uint32_t>(step), hash});
    previous = step;
  }
  if (reader.pos != size) return fail("there are bytes after the checkpoints");
  return true;
}

bool LoadReplayFile(const std::string& path, Replay* replay, std::string* error) {
  // Read like every other file: a FIFO, a device or a folder is refused at
  // once instead of blocking, and nothing larger than a replay is taken in.
  std::vector<uint8_t> bytes;
  std::string why;
  switch (ReadFileBytes(path.c_str(), REPLAY_MAX_FILE_BYTES, &bytes, &why)) {
    case FILE_READ_OK: break;
    case FILE_READ_MISSING: *error = path + ": cannot open it: no such file"; return false;
    case FILE_READ_TOO_LARGE: *error = path + ": larger than any replay"; return false;
    default: *error = why; return false;
  }
  // DecodeReplay knows only bytes, so the path is put in front of its message here.
  if (!DecodeReplay(bytes.data(), bytes.size(), replay, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}
