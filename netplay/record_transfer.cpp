/*
 * Packs a game record into bytes that keep their meaning in another process, and unpacks them
 * again. Encoding works on a copy, overwriting its model and skin pointers with table numbers, and
 * puts the size in front. Decoding checks the raw bytes first, then fills the caller's record,
 * turns the numbers back into pointers and compares the hash last.
 */
#include "netplay/record_transfer.h"

#include <cstddef>
#include <cstring>

#include "app/shared_assets.h"
#include "flow/game_state.h"

namespace {

// A look as it travels: 0 none, else the table's index + 1.
uintptr_t ModelNumber(const Model* model) {
  // A pointer outside the table becomes 0 just as a null one does, so the receiver gets null for
  // it.
  if (!model || model < actorModels || model >= actorModels + ACTOR_MODEL_COUNT) return 0;
  return static_cast<uintptr_t>(model - actorModels) + 1;
}

uintptr_t SkinNumber(const unsigned int* skin) {
  if (!skin || skin < textureIds || skin >= textureIds + SHARED_TEXTURE_COUNT) return 0;
  return static_cast<uintptr_t>(skin - textureIds) + 1;
}

// The bools of the record, as bytes: anything but 0 and 1 is refused rather
// than read, since a bool holding another value is undefined.
bool FlagByte(const uint8_t* base, size_t offset) { return base[offset] <= 1; }

bool FlagsValid(const uint8_t* bytes) {
  // Works by offsets into the raw bytes, since the flags must be judged before they are read as
  // bools.
  const size_t flow = offsetof(GameRecord, flow);
  if (!FlagByte(bytes, flow + offsetof(FlowRecord, paused)) || !FlagByte(bytes, flow + offsetof(FlowRecord, quitRequested)) ||
      !FlagByte(bytes, flow + offsetof(FlowRecord, gameAbandoned)))
    return false;
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) {
    const size_t actor = offsetof(GameRecord, actors) + slot * sizeof(Actor);
    if (!FlagByte(bytes, actor + offsetof(Actor, active)) || !FlagByte(bytes, actor + offsetof(Actor, invulnerable)))
      return false;
  }
  return true;
}

}  // namespace

size_t TransferredRecordSize() { return 4 + sizeof(GameRecord); }

void EncodeRecordForTransfer(const GameRecord& record, std::vector<uint8_t>* out) {
  GameRecord copy;
  // Copies the padding along with the fields, so no uninitialised bytes of the local copy go out.
  std::memcpy(&copy, &record, sizeof copy);
  for (Actor& actor : copy.actors) {
    for (Model*& model : actor.models) {
      const uintptr_t number = ModelNumber(model);
      // The number sits in the pointer's own bytes, which keeps the record's layout; the copy's
      // pointers must not be followed afterwards.
      std::memcpy(&model, &number, sizeof number);
    }
    for (unsigned int*& skin : actor.textures) {
      const uintptr_t number = SkinNumber(skin);
      std::memcpy(&skin, &number, sizeof number);
    }
  }
  const uint32_t size = sizeof(GameRecord);
  // Low byte first, appended to whatever out already holds: a size of 0x1234 goes as 34 12 00 00.
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(size >> shift));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&copy);
  out->insert(out->end(), bytes, bytes + sizeof copy);
}

bool DecodeTransferredRecord(const uint8_t* data, size_t size, uint32_t expectedHash, GameRecord* record,
                             std::string* why) {
  if (!data || size != TransferredRecordSize()) {
    *why = "the game record has the wrong size";
    return false;
  }
  uint32_t told = 0;
  for (int k = 0; k < 4; ++k) told |= static_cast<uint32_t>(data[k]) << (8 * k);
  if (told != sizeof(GameRecord)) {
    *why = "the game record is another build's";
    return false;
  }
  const uint8_t* bytes = data + 4;
  if (!FlagsValid(bytes)) {
    *why = "the game record holds a damaged flag";
    return false;
  }
  // Until the loops below finish, the pointer fields hold plain numbers, so a refused record must
  // not be used.
  std::memcpy(record, bytes, sizeof *record);
  for (Actor& actor : record->actors) {
    for (Model*& model : actor.models) {
      uintptr_t number = 0;
      std::memcpy(&number, &model, sizeof number);
      // The count itself is valid, because numbers start at 1: it names the last entry, at index
      // count - 1.
      if (number > static_cast<uintptr_t>(ACTOR_MODEL_COUNT)) {
        *why = "the game record names a model this game does not have";
        return false;
      }
      model = number == 0 ? nullptr : &actorModels[number - 1];
    }
    for (unsigned int*& skin : actor.textures) {
      uintptr_t number = 0;
      std::memcpy(&number, &skin, sizeof number);
      if (number > static_cast<uintptr_t>(SHARED_TEXTURE_COUNT)) {
        *why = "the game record names a skin this game does not have";
        return false;
      }
      skin = number == 0 ? nullptr : &textureIds[number - 1];
    }
  }
  const FlowRecord& flow = record->flow;
  if (flow.gameState < GAME_START || flow.gameState > GAME_QUIT_FADE_OUT || flow.stageNumber < 0 ||
      flow.stageNumber > LAST_STAGE || flow.firstStage < 1 || flow.firstStage > LAST_STAGE || flow.players != 2) {
    *why = "the game record is not a network game's";
    return false;
  }
  // Hashed only once the pointers are restored, as the sender hashes its live record and not the
  // encoded copy.
  if (HashGameRecord(*record) != expectedHash) {
    *why = "the game record does not match its hash";
    return false;
  }
  return true;
}
