#include "app/replay_file.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "platform/core/file_read.h"

namespace {

const char MAGIC[8] = {'D', 'N', 'M', 'R', 'E', 'P', 'L', 'Y'};
constexpr size_t MAX_VERSION_LENGTH = 31;
constexpr float MAX_DELTA = 0.05f;   // the frame clock's clamp

enum : uint8_t {
  STEP_MASK = 0x03,
  STEP_SAME = 0,
  STEP_UP = 1,
  STEP_DOWN = 2,
  STEP_NEW = 3,
  FLAG_DELTA = 0x04,
  FLAG_DELTA_FROM_STEP = 0x08,
  FLAG_CONTROLS = 0x10,
  FLAG_MORE = 0x20,
  FLAG_PAIR = 0x40,
  FLAG_RUN = 0x80,
  MORE_PRESSES = 0x01,
  MORE_KEYS = 0x02,
};
constexpr int PAIR_LOW = -4, PAIR_HIGH = 3;   // clock step changes a pair can hold
constexpr uint32_t MAX_RUN = 128;

void PutVarint(std::vector<uint8_t>* out, uint32_t value) {
  while (value >= 0x80) {
    out->push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<uint8_t>(value));
}

uint32_t ZigZag(int64_t value) {
  // Differences of two int32 values fit in 33 bits; the recorder keeps them in 32.
  return static_cast<uint32_t>((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

int64_t UnZigZag(uint32_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool SameFloat(float a, float b) { return FloatBits(a) == FloatBits(b); }

// Reads from a byte range with bounds checks; the first failure sticks.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
  bool ok = true;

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
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[pos + i]) << (8 * i);
    pos += 4;
    return value;
  }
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

// The control slots as the frame before left them, once its fresh presses
// became held: what a frame's slots are unless it says otherwise.
void Promote(const ReplayInputs& previous, int32_t out[REPLAY_SLOTS]) {
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) out[slot] = previous.controlState[slot] == 1 ? 2 : previous.controlState[slot];
}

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

float ReplayDeltaForStep(uint32_t step) {
  const float seconds = static_cast<float>(step) / 1000.0f;
  return seconds > MAX_DELTA ? MAX_DELTA : seconds;
}

namespace {

// A frame whose only news is a clock step as a full record: the flag byte and its varint.
void PutStepRecord(std::vector<uint8_t>* out, int change, uint32_t step) {
  if (change == 1) {
    out->push_back(STEP_UP);
  } else if (change == -1) {
    out->push_back(STEP_DOWN);
  } else {
    out->push_back(STEP_NEW);
    PutVarint(out, step);
  }
}

uint8_t PairField(int change) { return static_cast<uint8_t>(change - PAIR_LOW); }

}  // namespace

void FlushReplayFrames(ReplayCodec* codec, std::vector<uint8_t>* out) {
  while (codec->run > 0) {
    const uint32_t count = codec->run < MAX_RUN ? codec->run : MAX_RUN;
    out->push_back(static_cast<uint8_t>(FLAG_RUN | (count - 1)));
    codec->run -= count;
  }
  if (codec->hasPairFirst) {
    codec->hasPairFirst = false;
    PutStepRecord(out, codec->pairFirst, codec->pairFirstStep);
  }
}

void EncodeReplayFrame(ReplayCodec* codec, const ReplayInputs& in, std::vector<uint8_t>* out) {
  const uint32_t step = in.ticks - codec->last.ticks;
  const int64_t change = static_cast<int64_t>(step) - static_cast<int64_t>(codec->step);

  uint8_t flags = 0;
  if (change == 0) flags = STEP_SAME;
  else if (change == 1) flags = STEP_UP;
  else if (change == -1) flags = STEP_DOWN;
  else flags = STEP_NEW;

  const bool fromStep = SameFloat(in.frameDelta, ReplayDeltaForStep(step));
  bool deltaFromStep = codec->deltaFromStep;
  if (codec->deltaFromStep && fromStep) {
    // The frame time follows the step, as before.
  } else if (!codec->deltaFromStep && SameFloat(in.frameDelta, codec->keptDelta)) {
    // The kept frame time, as before.
  } else if (fromStep) {
    flags |= FLAG_DELTA_FROM_STEP;
    deltaFromStep = true;
  } else {
    flags |= FLAG_DELTA;
    deltaFromStep = false;
  }
  const int changedControls = ChangedControls(in, codec->last);
  if (changedControls > 0) flags |= FLAG_CONTROLS;
  int changedSlots = 0;
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) changedSlots += DiffersInPresses(in, codec->last, slot) ? 1 : 0;
  const int keyCount = in.keyCount < 0 ? 0 : (in.keyCount > REPLAY_MAX_KEYS ? REPLAY_MAX_KEYS : in.keyCount);
  uint8_t more = 0;
  if (changedSlots > 0) more |= MORE_PRESSES;
  if (keyCount > 0) more |= MORE_KEYS;
  if (more) flags |= FLAG_MORE;

  codec->frames += 1;
  const bool stepOnly = (flags & ~STEP_MASK) == 0;
  codec->step = step;
  codec->deltaFromStep = deltaFromStep;
  if (!deltaFromStep) codec->keptDelta = in.frameDelta;
  const ReplayInputs previous = codec->last;
  codec->last = in;

  // Most frames bring nothing but a clock step a millisecond or two off the last:
  // unchanged ones go into runs, small changes two to a byte.
  if (stepOnly && codec->hasPairFirst && change >= PAIR_LOW && change <= PAIR_HIGH) {
    codec->hasPairFirst = false;
    out->push_back(static_cast<uint8_t>(FLAG_PAIR | PairField(codec->pairFirst) << 3 | PairField(static_cast<int>(change))));
    return;
  }
  if (stepOnly && change == 0) {
    codec->run += 1;
    return;
  }
  FlushReplayFrames(codec, out);
  if (stepOnly && change >= PAIR_LOW && change <= PAIR_HIGH) {
    codec->hasPairFirst = true;
    codec->pairFirst = static_cast<int>(change);
    codec->pairFirstStep = step;
    return;
  }
  out->push_back(flags);
  if ((flags & STEP_MASK) == STEP_NEW) PutVarint(out, step);
  if (flags & FLAG_DELTA) PutU32(out, FloatBits(in.frameDelta));
  if (flags & FLAG_CONTROLS) {
    int32_t expected[REPLAY_SLOTS];
    Promote(previous, expected);
    out->push_back(static_cast<uint8_t>(changedControls));
    for (int slot = 0; slot < REPLAY_SLOTS; ++slot) {
      if (in.controlState[slot] == expected[slot]) continue;
      const uint32_t value = static_cast<uint32_t>(in.controlState[slot]) & 3u;
      out->push_back(static_cast<uint8_t>(slot | value << 5));
    }
  }
  if (flags & FLAG_MORE) out->push_back(more);
  if (more & MORE_PRESSES) {
    out->push_back(static_cast<uint8_t>(changedSlots));
    for (int slot = 0; slot < REPLAY_SLOTS; ++slot) {
      if (!DiffersInPresses(in, previous, slot)) continue;
      out->push_back(static_cast<uint8_t>(slot));
      PutVarint(out, ZigZag(static_cast<int64_t>(static_cast<int32_t>(in.ticks)) - in.pressTicks[slot]));
      PutVarint(out, ZigZag(static_cast<int64_t>(static_cast<int32_t>(in.ticks)) - in.previousPressTicks[slot]));
    }
  }
  if (more & MORE_KEYS) {
    out->push_back(static_cast<uint8_t>(keyCount));
    for (int k = 0; k < keyCount; ++k) out->push_back(static_cast<uint8_t>(in.keys[k]));
  }
}

namespace {

// A frame that changes nothing but, perhaps, the clock step.
void StepFrame(ReplayCodec* codec, uint32_t step, ReplayInputs* inputs) {
  ReplayInputs next = codec->last;
  next.keyCount = 0;
  Promote(codec->last, next.controlState);
  codec->step = step;
  next.ticks = codec->last.ticks + step;
  next.frameDelta = codec->deltaFromStep ? ReplayDeltaForStep(step) : codec->keptDelta;
  codec->last = next;
  codec->frames += 1;
  *inputs = next;
}

}  // namespace

bool DecodeReplayFrame(ReplayCodec* codec, const std::vector<uint8_t>& data, size_t* pos, ReplayInputs* inputs,
                       std::string* error) {
  if (codec->run > 0) {
    codec->run -= 1;
    StepFrame(codec, codec->step, inputs);
    return true;
  }
  if (codec->hasPairFirst) {   // the second frame of a pair
    codec->hasPairFirst = false;
    StepFrame(codec, codec->step + static_cast<uint32_t>(codec->pairFirst), inputs);
    return true;
  }
  Reader reader{data.data(), data.size(), *pos};
  const uint8_t flags = reader.U8();
  if (!reader.ok) {
    *error = "the frames end early";
    return false;
  }
  if (flags & FLAG_RUN) {
    *pos = reader.pos;
    codec->run = flags & 0x7Fu;
    StepFrame(codec, codec->step, inputs);
    return true;
  }
  if (flags & FLAG_PAIR) {
    *pos = reader.pos;
    codec->hasPairFirst = true;
    codec->pairFirst = (flags & 0x07) + PAIR_LOW;   // kept for the second frame
    StepFrame(codec, codec->step + static_cast<uint32_t>(((flags >> 3) & 0x07) + PAIR_LOW), inputs);
    return true;
  }

  ReplayInputs next = codec->last;
  next.keyCount = 0;
  Promote(codec->last, next.controlState);
  uint32_t step = codec->step;
  switch (flags & STEP_MASK) {
    case STEP_UP: step += 1; break;
    case STEP_DOWN: step -= 1; break;
    case STEP_NEW:
      if (!reader.Varint(&step)) {
        *error = "a clock step is cut off or too long";
        return false;
      }
      break;
    default: break;
  }
  if ((flags & FLAG_DELTA) && (flags & FLAG_DELTA_FROM_STEP)) {
    *error = "a frame gives its time twice";
    return false;
  }
  bool deltaFromStep = codec->deltaFromStep;
  float keptDelta = codec->keptDelta;
  if (flags & FLAG_DELTA) {
    const uint32_t bits = reader.U32();
    float delta;
    std::memcpy(&delta, &bits, sizeof delta);
    // The game's frame clock never gives more, less, or anything but a number.
    if (!reader.ok || !(delta >= 0.0f && delta <= MAX_DELTA)) {
      *error = "a frame time is not between 0 and 0.05 s";
      return false;
    }
    deltaFromStep = false;
    keptDelta = delta;
  }
  if (flags & FLAG_DELTA_FROM_STEP) deltaFromStep = true;
  if (flags & FLAG_CONTROLS) {
    const int count = reader.U8();
    if (reader.ok && (count < 1 || count > REPLAY_SLOTS)) {
      *error = "a frame's count of changed control slots is out of range";
      return false;
    }
    for (int k = 0; k < count && reader.ok; ++k) {
      const uint8_t entry = reader.U8();
      const int slot = entry & 0x1F, value = entry >> 5;
      if (reader.ok && (slot >= REPLAY_SLOTS || value > 2)) {
        *error = "a control slot or its state does not exist";
        return false;
      }
      next.controlState[slot] = value;
    }
  }
  next.ticks = codec->last.ticks + step;
  const uint8_t more = (flags & FLAG_MORE) ? reader.U8() : 0;
  if (reader.ok && (flags & FLAG_MORE) && (more == 0 || (more & ~(MORE_PRESSES | MORE_KEYS)) != 0)) {
    *error = "a frame has unknown contents";
    return false;
  }
  if (more & MORE_PRESSES) {
    const int count = reader.U8();
    if (reader.ok && (count < 1 || count > REPLAY_SLOTS)) {
      *error = "a frame's count of changed press times is out of range";
      return false;
    }
    for (int k = 0; k < count && reader.ok; ++k) {
      const int slot = reader.U8();
      uint32_t latest = 0, before = 0;
      if (!reader.ok || slot >= REPLAY_SLOTS || !reader.Varint(&latest) || !reader.Varint(&before)) {
        *error = "a press time is damaged";
        return false;
      }
      const int64_t now = static_cast<int32_t>(next.ticks);
      const int64_t a = now - UnZigZag(latest), b = now - UnZigZag(before);
      if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX) {
        *error = "a press time is out of range";
        return false;
      }
      next.pressTicks[slot] = static_cast<int32_t>(a);
      next.previousPressTicks[slot] = static_cast<int32_t>(b);
    }
  }
  if (more & MORE_KEYS) {
    const int count = reader.U8();
    if (reader.ok && (count < 1 || count > REPLAY_MAX_KEYS)) {
      *error = "a frame's count of key presses is out of range";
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
  if (!reader.ok) {
    *error = "the frames end inside a frame";
    return false;
  }
  *pos = reader.pos;
  codec->step = step;
  codec->deltaFromStep = deltaFromStep;
  codec->keptDelta = keptDelta;
  next.frameDelta = deltaFromStep ? ReplayDeltaForStep(step) : keptDelta;
  codec->last = next;
  codec->frames += 1;
  *inputs = next;
  return true;
}

std::vector<uint8_t> EncodeReplay(const Replay& replay) {
  std::vector<uint8_t> out(MAGIC, MAGIC + sizeof MAGIC);
  out.push_back(static_cast<uint8_t>(REPLAY_FORMAT_VERSION & 0xFF));
  out.push_back(static_cast<uint8_t>(REPLAY_FORMAT_VERSION >> 8));
  std::string version = replay.gameVersion.substr(0, MAX_VERSION_LENGTH);
  if (version.empty()) version = "?";
  out.push_back(static_cast<uint8_t>(version.size()));
  out.insert(out.end(), version.begin(), version.end());
  PutU32(&out, replay.seed);
  out.push_back(static_cast<uint8_t>(replay.difficulty));
  out.push_back(static_cast<uint8_t>(replay.players));
  out.push_back(static_cast<uint8_t>(replay.firstStage));
  PutU32(&out, replay.frameCount);
  PutU32(&out, static_cast<uint32_t>(replay.frames.size()));
  PutU32(&out, static_cast<uint32_t>(replay.finalTotal));
  out.insert(out.end(), replay.frames.begin(), replay.frames.end());
  PutU32(&out, static_cast<uint32_t>(replay.checkpoints.size()));
  int64_t previous = -1;
  for (const ReplayCheckpoint& checkpoint : replay.checkpoints) {
    PutVarint(&out, static_cast<uint32_t>(checkpoint.frame - previous));
    PutU32(&out, checkpoint.hash);
    previous = checkpoint.frame;
  }
  return out;
}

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
    char text[96];
    std::snprintf(text, sizeof text, "replay format %u, but this game reads format %u only", format,
                  static_cast<unsigned>(REPLAY_FORMAT_VERSION));
    *error = text;
    return false;
  }
  const size_t versionLength = reader.U8();
  if (!reader.ok) return fail("the header is cut off");
  if (versionLength < 1 || versionLength > MAX_VERSION_LENGTH) return fail("the game version in the header is damaged");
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
  replay->frameCount = reader.U32();
  const uint32_t frameBytes = reader.U32();
  replay->finalTotal = static_cast<int32_t>(reader.U32());
  if (!reader.ok) return fail("the header is cut off");
  if (replay->difficulty > 2) return fail("the difficulty is not 0, 1 or 2");
  if (replay->players != 1 && replay->players != 2) return fail("the number of players is not 1 or 2");
  if (replay->firstStage < 1 || replay->firstStage > 4) return fail("the first stage is not 1 to 4");
  if (replay->frameCount < 1 || replay->frameCount > REPLAY_MAX_FRAMES) return fail("the frame count is out of range");
  if (!reader.Need(frameBytes)) return fail("the frames are cut off");
  // One byte holds at most a run of MAX_RUN frames: a count beyond that is
  // refused before a single frame is decoded.
  if (replay->frameCount > static_cast<uint64_t>(frameBytes) * MAX_RUN)
    return fail("the frame count is more than the frame section can hold");
  replay->frames.assign(bytes + reader.pos, bytes + reader.pos + frameBytes);
  reader.pos += frameBytes;

  // Every frame must decode, and the section must hold exactly the frames counted.
  ReplayCodec codec;
  size_t pos = 0;
  ReplayInputs inputs;
  double seconds = 0.0;   // summed as the recorder sums them
  for (uint32_t frame = 0; frame < replay->frameCount; ++frame) {
    std::string why;
    if (!DecodeReplayFrame(&codec, replay->frames, &pos, &inputs, &why)) {
      *error = "frame " + std::to_string(frame) + ": " + why;
      return false;
    }
    seconds += inputs.frameDelta;
  }
  if (codec.run != 0 || codec.hasPairFirst || pos != replay->frames.size()) return fail("the frame section holds more frames than counted");

  const uint32_t checkpoints = reader.U32();
  if (!reader.ok) return fail("the checkpoints are cut off");
  if (checkpoints > replay->frameCount) return fail("the checkpoint count is out of range");
  // The recorder takes a checkpoint every second of play, each at least
  // REPLAY_CHECKPOINT_MIN_BYTES: hours of frames in a small file are not a
  // recording, and playing them would keep the player busy for as long.
  if (checkpoints < std::floor(seconds)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%u frames of %.0f s of play need a checkpoint every second, but the file holds %u: it is too "
                  "small for its frame count",
                  replay->frameCount, std::floor(seconds), checkpoints);
    *error = text;
    return false;
  }
  if (static_cast<uint64_t>(checkpoints) * REPLAY_CHECKPOINT_MIN_BYTES > size - reader.pos)
    return fail("the checkpoints are cut off");
  replay->checkpoints.reserve(checkpoints);
  int64_t previous = -1;
  for (uint32_t k = 0; k < checkpoints; ++k) {
    uint32_t gap = 0;
    if (!reader.Varint(&gap)) return fail("the checkpoints are cut off");
    const uint32_t hash = reader.U32();
    if (!reader.ok) return fail("the checkpoints are cut off");
    const int64_t frame = previous + gap;
    if (gap == 0 || frame >= replay->frameCount) return fail("a checkpoint is out of order or beyond the last frame");
    replay->checkpoints.push_back({static_cast<uint32_t>(frame), hash});
    previous = frame;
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
  if (!DecodeReplay(bytes.data(), bytes.size(), replay, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}
