// Any bytes as a replay file, read the way --replay and the harness read it.
// A file that is taken must decode frame by frame to exactly its frame count,
// and writing it again must give a file that reads back to the same frames.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/replay_file.h"

namespace {

std::vector<ReplayInputs> Frames(const Replay& replay) {
  std::vector<ReplayInputs> frames;
  ReplayCodec codec;
  size_t pos = 0;
  std::string error;
  ReplayInputs in;
  for (uint32_t k = 0; k < replay.frameCount; ++k) {
    if (!DecodeReplayFrame(&codec, replay.frames, &pos, &in, &error)) std::abort();
    frames.push_back(in);
  }
  return frames;
}

bool Same(const ReplayInputs& a, const ReplayInputs& b) {
  return std::memcmp(&a.frameDelta, &b.frameDelta, sizeof a.frameDelta) == 0 && a.ticks == b.ticks &&
         std::memcmp(a.controlState, b.controlState, sizeof a.controlState) == 0 &&
         std::memcmp(a.pressTicks, b.pressTicks, sizeof a.pressTicks) == 0 &&
         std::memcmp(a.previousPressTicks, b.previousPressTicks, sizeof a.previousPressTicks) == 0 &&
         a.keyCount == b.keyCount && std::memcmp(a.keys, b.keys, sizeof(a.keys[0]) * a.keyCount) == 0;
}

// With DUNMARROW_FUZZ_SEEDS=<folder>: a short game's worth of frames of every kind.
void WriteSeeds(const std::string& folder) {
  Replay replay;
  replay.gameVersion = "1.0.0";
  replay.seed = 12345;
  replay.players = 2;
  ReplayCodec codec;
  ReplayInputs in;
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) in.pressTicks[slot] = in.previousPressTicks[slot] = -20000;
  const uint32_t steps[] = {16, 17, 16, 16, 15, 33, 60, 16};
  for (int k = 0; k < 120; ++k) {
    in.ticks += steps[k % 8];
    in.frameDelta = k > 90 ? 0.02f : (steps[k % 8] > 50 ? 0.05f : steps[k % 8] / 1000.0f);
    in.keyCount = k == 40 ? 1 : 0;
    in.keys[0] = REPLAY_KEY_ESCAPE;
    if (k % 10 == 3) {
      in.previousPressTicks[k % REPLAY_SLOTS] = in.pressTicks[k % REPLAY_SLOTS];
      in.pressTicks[k % REPLAY_SLOTS] = static_cast<int32_t>(in.ticks);
      in.controlState[k % REPLAY_SLOTS] = 1;
    } else if (k % 10 == 4) {
      in.controlState[(k - 1) % REPLAY_SLOTS] = 2;
    } else if (k % 10 == 8) {
      in.controlState[(k - 5) % REPLAY_SLOTS] = 0;
    }
    EncodeReplayFrame(&codec, in, &replay.frames);
  }
  FlushReplayFrames(&codec, &replay.frames);
  replay.frameCount = 120;
  replay.checkpoints = {{49, 7}, {99, 8}, {119, 9}};
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  if (FILE* file = std::fopen((folder + "/game.replay").c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Replay replay;
  std::string error;
  if (!DecodeReplay(data, size, &replay, &error)) {
    if (error.empty()) std::abort();   // every refusal says why
    return 0;
  }
  const std::vector<ReplayInputs> frames = Frames(replay);
  Replay again = replay;
  again.frames.clear();
  ReplayCodec codec;
  for (const ReplayInputs& in : frames) EncodeReplayFrame(&codec, in, &again.frames);
  FlushReplayFrames(&codec, &again.frames);
  const std::vector<uint8_t> bytes = EncodeReplay(again);
  Replay reread;
  if (!DecodeReplay(bytes.data(), bytes.size(), &reread, &error)) std::abort();
  const std::vector<ReplayInputs> back = Frames(reread);
  if (back.size() != frames.size()) std::abort();
  for (size_t k = 0; k < frames.size(); ++k)
    if (!Same(frames[k], back[k])) std::abort();
  return 0;
}
