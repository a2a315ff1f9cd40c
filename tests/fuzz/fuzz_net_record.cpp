// Any bytes as a game record sent by a host to a partner who joins again:
// the first four bytes are the hash the host said it has, the rest the
// record. A record that is taken must encode again to exactly the bytes
// received: every look came back to the same number, every flag was 0 or 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "netplay/record_transfer.h"

namespace {

GameRecord decoded;

void PutHash(std::vector<uint8_t>* out, uint32_t hash) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(hash >> shift));
}

// With DUNMARROW_FUZZ_SEEDS=<folder>: the heroes' record as a new game has it.
void WriteSeeds(const std::string& folder) {
  GameRecord record;
  for (Actor& actor : actors) actor = Actor{};
  InitHeroes();
  actors[0].active = true;
  game.flow.players = 2;   // a network game's record
  record = game;
  std::vector<uint8_t> bytes;
  PutHash(&bytes, HashGameRecord(record));
  EncodeRecordForTransfer(record, &bytes);
  if (FILE* file = std::fopen((folder + "/heroes").c_str(), "wb")) {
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
  if (size < 4) return 0;
  uint32_t hash = 0;
  for (int k = 0; k < 4; ++k) hash |= static_cast<uint32_t>(data[k]) << (8 * k);
  std::string why;
  if (!DecodeTransferredRecord(data + 4, size - 4, hash, &decoded, &why)) return 0;
  std::vector<uint8_t> again;
  EncodeRecordForTransfer(decoded, &again);
  if (again.size() != size - 4 || std::memcmp(again.data(), data + 4, again.size()) != 0) std::abort();
  if (HashGameRecord(decoded) != hash) std::abort();
  return 0;
}
