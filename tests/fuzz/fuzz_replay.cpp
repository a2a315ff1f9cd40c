// Any bytes as a replay file, read the way --replay and the harness read it.
// A file that is taken must decode step by step to exactly its step count,
// and writing it again must give a file that reads back to the same steps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/replay_file.h"

namespace {

// One codec and one position run through all steps, so they can only be decoded in order from the
// first. DecodeReplay has already taken the file, so a step that fails here is a broken promise
// and aborts.
std::vector<ReplayInputs> Steps(const Replay& replay) {
  std::vector<ReplayInputs> steps;
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  size_t pos = 0;
  std::string error;
  ReplayInputs in;
  for (uint32_t k = 0; k < replay.stepCount; ++k) {
    if (!DecodeReplayStep(&codec, replay.steps, &pos, &in, &error)) std::abort();
    steps.push_back(in);
  }
  return steps;
}

// Keys are compared only up to keyCount, since entries past it are not part of the step. The
// counts are compared first, so one length serves both arrays.
bool Same(const ReplayInputs& a, const ReplayInputs& b) {
  return a.ticks == b.ticks && std::memcmp(a.controlState, b.controlState, sizeof a.controlState) == 0 &&
         std::memcmp(a.pressTicks, b.pressTicks, sizeof a.pressTicks) == 0 &&
         std::memcmp(a.previousPressTicks, b.previousPressTicks, sizeof a.previousPressTicks) == 0 &&
         a.keyCount == b.keyCount && std::memcmp(a.keys, b.keys, sizeof(a.keys[0]) * a.keyCount) == 0;
}

// With DUNMARROW_FUZZ_SEEDS=<folder>: a short game's worth of steps of every kind.
void WriteSeeds(const std::string& folder) {
  Replay replay;
  replay.gameVersion = "1.0.0";
  replay.seed = 12345;
  replay.players = 2;
  replay.firstStep = 3601;
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  ReplayInputs in;
  for (int slot = 0; slot < REPLAY_SLOTS; ++slot) in.pressTicks[slot] = in.previousPressTicks[slot] = -20000;
  for (uint32_t k = 0; k < 240; ++k) {
    in.ticks = ReplayStepTicks(replay.firstStep, k);
    // The key is stored on every step but counts only on step 40, where keyCount is 1.
    in.keyCount = k == 40 ? 1 : 0;
    in.keys[0] = REPLAY_KEY_ESCAPE;
    // This runs before a new press is set, so a 1 lasts a single step. The slot pressed at k = 3
    // holds 1 there, 2 from k = 4 to 7, and 0 at k = 8, where k - 5 finds the same slot again.
    for (int32_t& state : in.controlState) state = state == 1 ? 2 : state;
    if (k % 10 == 3) {
      // The old press time has to move over before the next line overwrites it.
      in.previousPressTicks[k % REPLAY_SLOTS] = in.pressTicks[k % REPLAY_SLOTS];
      in.pressTicks[k % REPLAY_SLOTS] = static_cast<int32_t>(in.ticks);
      in.controlState[k % REPLAY_SLOTS] = 1;
    } else if (k % 10 == 8) {
      in.controlState[(k - 5) % REPLAY_SLOTS] = 0;
    }
    EncodeReplayStep(&codec, in, &replay.steps);
  }
  FlushReplaySteps(&codec, &replay.steps);
  replay.stepCount = 240;
  // The first numbers are the last step of each sixty, counted from 0, so the final one, 239,
  // still lies inside the 240 steps.
  replay.checkpoints = {{59, 7}, {119, 8}, {179, 9}, {239, 10}};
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

// The input is decoded, unpacked into steps, packed again and decoded once more. Steps are
// compared rather than bytes, so a file that packs the same steps differently still passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Replay replay;
  std::string error;
  if (!DecodeReplay(data, size, &replay, &error)) {
    if (error.empty()) std::abort();   // every refusal says why
    return 0;
  }
  const std::vector<ReplayInputs> steps = Steps(replay);
  // The copy keeps all other fields, stepCount among them, which still fits because Steps returns
  // exactly that many.
  Replay again = replay;
  again.steps.clear();
  // Packing needs a fresh codec with the same first step that Steps gives its own.
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  for (const ReplayInputs& in : steps) EncodeReplayStep(&codec, in, &again.steps);
  FlushReplaySteps(&codec, &again.steps);
  const std::vector<uint8_t> bytes = EncodeReplay(again);
  Replay reread;
  if (!DecodeReplay(bytes.data(), bytes.size(), &reread, &error)) std::abort();
  const std::vector<ReplayInputs> back = Steps(reread);
  // The sizes must match before the loop, which indexes both lists by the first one's length.
  if (back.size() != steps.size()) std::abort();
  for (size_t k = 0; k < steps.size(); ++k)
    if (!Same(steps[k], back[k])) std::abort();
  return 0;
}
