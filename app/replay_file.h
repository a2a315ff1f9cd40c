// Replay files: the input of every step of one game, and a hash of the game
// every second of play so that a playback can tell where it left the recorded game.
//
// A replay file is untrusted input: every count is bounded, every field is
// checked, and a file that does not decode whole is refused with a message.
// A file of an older format (1 held frame times) is refused with its version.
//
// Layout, little-endian:
//   "DNMREPLY"               8 bytes, the magic
//   u16  format version       REPLAY_FORMAT_VERSION
//   u8   length, then bytes   the game's version that recorded it (1..31 printable ASCII)
//   u32  seed                 of the random generator, set as the game starts
//   u8   difficulty           0 easy, 1 normal, 2 hard
//   u8   players              1 or 2
//   u8   first stage          1..4 (a game normally starts on stage 1)
//   u32  first step           the step clock as the game started
//   u32  step count           1..REPLAY_MAX_STEPS, first step + count below 2^32
//   u32  step bytes           length of the step section that follows
//   i32  final total          the high-score total of the game as it stood at the last step
//   step section              step records, below
//   u32  checkpoint count     0..step count, and at least one for every whole second of play
//   checkpoints               varint steps since the previous checkpoint (the first: its step
//                             index + 1), u32 hash; strictly increasing, the last on the last step
//   nothing after them.
//
// A step record starts with a flag byte:
//   1xxxxxxx  x + 1 steps that change nothing: the controls stay (a fresh press
//             becoming held), no press time changes and no key is pressed
//   00000kpc  one step, at least one bit set:
//     c  control slots changed: a count (1..22), then for each a byte, the slot
//        in bits 0-4 and its state in bits 5-6 (0 released, 1 pressed this step,
//        2 held). A slot not given keeps its state, a fresh press becoming held.
//     p  press times changed: a count (1..22), then for each: the slot, and
//        zigzag varints of clock - latest press and clock - the press before it
//     k  keys reached play: a count (1..8), then each key (27 Escape, 32 Space)
// The clock is the step clock in ms: (first step + index) * 1000 / 60, truncated.
// Varints are 7 bits a byte, lowest first, at most 5 bytes, a value below 2^32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t REPLAY_FORMAT_VERSION = 2;
constexpr char REPLAY_MAGIC[] = "DNMREPLY";
constexpr uint32_t REPLAY_MAX_STEPS = 4000000;       // more than 18 hours of play
constexpr uint32_t REPLAY_STEPS_PER_SECOND = 60;      // STEPS_PER_SECOND
constexpr size_t REPLAY_MAX_FILE_BYTES = 64u << 20;   // far above the largest real game
constexpr size_t REPLAY_CHECKPOINT_MIN_BYTES = 5;     // a one-byte varint and the hash
constexpr int REPLAY_MAX_KEYS = 8;                    // Space and Escape presses in one step
constexpr int REPLAY_SLOTS = 22;                      // control slots, CONTROL_SLOT_COUNT
constexpr int REPLAY_KEY_ESCAPE = 27;
constexpr int REPLAY_KEY_SPACE = 32;

// Everything from outside that one step of the game reads.
struct ReplayInputs {
  uint32_t ticks = 0;              // ms of the step clock: what the press times are relative to
  int32_t controlState[REPLAY_SLOTS] = {};
  int32_t pressTicks[REPLAY_SLOTS] = {};
  int32_t previousPressTicks[REPLAY_SLOTS] = {};
  int keyCount = 0;
  int32_t keys[REPLAY_MAX_KEYS] = {};
};

struct ReplayCheckpoint {
  uint32_t step;   // index of the step after which the hash was taken
  uint32_t hash;
};

struct Replay {
  std::string gameVersion;
  uint32_t seed = 0;
  int32_t difficulty = 1;
  int32_t players = 1;
  int32_t firstStage = 1;
  uint32_t firstStep = 0;
  uint32_t stepCount = 0;
  int32_t finalTotal = 0;
  std::vector<uint8_t> steps;   // the step section, encoded
  std::vector<ReplayCheckpoint> checkpoints;
};

// The state both ends of the step section keep: what the previous step was.
struct ReplayCodec {
  uint32_t firstStep = 0;      // the step clock at the first step, from the header
  ReplayInputs last;
  uint32_t run = 0;            // encoder: unchanged steps not yet written; decoder: still to give
  uint32_t steps = 0;          // steps encoded or decoded
};

// The step clock's ms at a step of the recording.
uint32_t ReplayStepTicks(uint32_t firstStep, uint32_t index);

// Appends one step; its ticks are the codec's clock. FlushReplaySteps writes a run still waiting.
void EncodeReplayStep(ReplayCodec* codec, const ReplayInputs& inputs, std::vector<uint8_t>* out);
void FlushReplaySteps(ReplayCodec* codec, std::vector<uint8_t>* out);
// The next step from data at *pos; false with a message on a malformed record.
bool DecodeReplayStep(ReplayCodec* codec, const std::vector<uint8_t>& data, size_t* pos, ReplayInputs* inputs,
                      std::string* error);

std::vector<uint8_t> EncodeReplay(const Replay& replay);
// Checks the whole file, frames included; false with a message that says what is wrong.
bool DecodeReplay(const uint8_t* bytes, size_t size, Replay* replay, std::string* error);
// Reads and decodes a file; the message names the file.
bool LoadReplayFile(const std::string& path, Replay* replay, std::string* error);
