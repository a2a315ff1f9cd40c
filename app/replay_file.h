// Replay files: what drives every frame of one game, and a hash of the game
// every second so that a playback can tell where it left the recorded game.
//
// A replay file is untrusted input: every count is bounded, every field is
// checked, and a file that does not decode whole is refused with a message.
//
// Layout, little-endian:
//   "DNMREPLY"               8 bytes, the magic
//   u16  format version       REPLAY_FORMAT_VERSION
//   u8   length, then bytes   the game's version that recorded it (1..31 printable ASCII)
//   u32  seed                 of the random generator, set as the game starts
//   u8   difficulty           0 easy, 1 normal, 2 hard
//   u8   players              1 or 2
//   u8   first stage          1..4 (a game normally starts on stage 1)
//   u32  frame count          1..REPLAY_MAX_FRAMES
//   u32  frame bytes          length of the frame section that follows
//   i32  final total          the high-score total of the game as it stood at the last frame
//   frame section             frame records, below
//   u32  checkpoint count     0..frame count, and at least one for every whole second of play
//   checkpoints               varint frames since the previous checkpoint (the first: its frame
//                             index + 1), u32 hash; strictly increasing, the last on the last frame
//   nothing after them.
//
// A frame record starts with a flag byte:
//   1xxxxxxx  x + 1 frames that change nothing: the clock advances by the same step
//             as before, the frame time follows as before, the controls stay (a
//             fresh press becoming held) and no key is pressed
//   01aaabbb  two such frames whose clock steps change by a - 4 and then b - 4 ms
//   00mcfdss  one frame:
//     ss  clock step: 0 same as the previous frame's, 1 one ms more, 2 one ms less,
//         3 a varint with the new step follows
//     d   a float (4 bytes) follows: the frame time, kept for the frames after it
//     f   the frame time is again the clock step in seconds, at most 0.05
//     c   control slots changed: a count (1..22), then for each a byte, the slot
//         in bits 0-4 and its state in bits 5-6 (0 released, 1 pressed this frame,
//         2 held). A slot not given keeps its state, a fresh press becoming held.
//     m   a byte follows: bit 0 press times changed, bit 1 keys reached play, no other bit
//   then, when press times changed: a count (1..22), then for each: the slot, and
//   zigzag varints of clock - latest press and clock - the press before it;
//   when keys reached play: a count (1..8), then each key (27 Escape, 32 Space).
// The clock starts at 0 with step 0; the frame time starts as the clock step.
// Varints are 7 bits a byte, lowest first, at most 5 bytes, a value below 2^32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t REPLAY_FORMAT_VERSION = 1;
constexpr char REPLAY_MAGIC[] = "DNMREPLY";
constexpr uint32_t REPLAY_MAX_FRAMES = 4000000;      // more than 18 hours at 60 frames a second
constexpr size_t REPLAY_MAX_FILE_BYTES = 64u << 20;   // far above the largest real game
constexpr size_t REPLAY_CHECKPOINT_MIN_BYTES = 5;     // a one-byte varint and the hash
constexpr int REPLAY_MAX_KEYS = 8;                    // Space and Escape presses in one frame
constexpr int REPLAY_SLOTS = 22;                      // control slots, CONTROL_SLOT_COUNT
constexpr int REPLAY_KEY_ESCAPE = 27;
constexpr int REPLAY_KEY_SPACE = 32;

// Everything from outside that one frame of the game reads.
struct ReplayInputs {
  float frameDelta = 0.0f;         // seconds
  uint32_t ticks = 0;              // ms: the clock the controls' double tap reads
  int32_t controlState[REPLAY_SLOTS] = {};
  int32_t pressTicks[REPLAY_SLOTS] = {};
  int32_t previousPressTicks[REPLAY_SLOTS] = {};
  int keyCount = 0;
  int32_t keys[REPLAY_MAX_KEYS] = {};
};

struct ReplayCheckpoint {
  uint32_t frame;   // index of the frame after which the hash was taken
  uint32_t hash;
};

struct Replay {
  std::string gameVersion;
  uint32_t seed = 0;
  int32_t difficulty = 1;
  int32_t players = 1;
  int32_t firstStage = 1;
  uint32_t frameCount = 0;
  int32_t finalTotal = 0;
  std::vector<uint8_t> frames;   // the frame section, encoded
  std::vector<ReplayCheckpoint> checkpoints;
};

// The state both ends of the frame section keep: what the previous frame was.
struct ReplayCodec {
  ReplayInputs last;
  uint32_t step = 0;           // ms the clock advanced in the previous frame
  bool deltaFromStep = true;   // the frame time is the clock step
  float keptDelta = 0.0f;      // the frame time otherwise
  uint32_t run = 0;            // encoder: unchanged frames not yet written; decoder: still to give
  bool hasPairFirst = false;   // encoder: a step-only frame waits for a partner; decoder: a pair's second is due
  int pairFirst = 0;           // its step change (the decoder keeps the second's here)
  uint32_t pairFirstStep = 0;  // encoder: its step
  uint32_t frames = 0;         // frames encoded or decoded
};

// The frame time a clock step gives when nothing else is recorded.
float ReplayDeltaForStep(uint32_t step);

// Appends one frame; FlushReplayFrames writes what still waits (a run, half a pair).
void EncodeReplayFrame(ReplayCodec* codec, const ReplayInputs& inputs, std::vector<uint8_t>* out);
void FlushReplayFrames(ReplayCodec* codec, std::vector<uint8_t>* out);
// The next frame from data at *pos; false with a message on a malformed record.
bool DecodeReplayFrame(ReplayCodec* codec, const std::vector<uint8_t>& data, size_t* pos, ReplayInputs* inputs,
                       std::string* error);

std::vector<uint8_t> EncodeReplay(const Replay& replay);
// Checks the whole file, frames included; false with a message that says what is wrong.
bool DecodeReplay(const uint8_t* bytes, size_t size, Replay* replay, std::string* error);
// Reads and decodes a file; the message names the file.
bool LoadReplayFile(const std::string& path, Replay* replay, std::string* error);
