// The game record as a partner who joins a game again receives it: every
// byte of the record, so that what play keeps in empty slots (a lost hero's
// score) comes along too, with each actor's models and skins as numbers into
// the shared tables instead of this process's addresses.
//
// What arrives is checked before it is used: its size against this game's
// record, every look against the shared tables, the flags, the stage, and
// the hash of the record both games share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/game_record.h"

// Bytes of a record on the way: a 4-byte size, then the record.
size_t TransferredRecordSize();

void EncodeRecordForTransfer(const GameRecord& record, std::vector<uint8_t>* out);

// False with why (in English) when the bytes are not a record of this game
// whose HashGameRecord is expectedHash; *record is then unspecified.
bool DecodeTransferredRecord(const uint8_t* data, size_t size, uint32_t expectedHash, GameRecord* record,
                             std::string* why);
