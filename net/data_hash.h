#pragma once
// A hash of the game's data folder, so that two games about to play together
// can tell whether they would simulate the same stages with the same rules.
#include <cstdint>
#include <string>

// FNV-1a over the sorted relative paths, sizes and bytes of every regular file
// under the data folders (texts, models, textures, sounds, music, maps) of
// root; false with error set when a file cannot be read.
bool HashDataFolder(const std::string& root, uint64_t* hash, std::string* error);
