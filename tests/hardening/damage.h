// Damaged copies of the files the game ships: cut short at many points and
// with bytes flipped, the same every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Damage {
  std::string what;              // e.g. "cut at 54", "flip 3"
  std::vector<uint8_t> bytes;    // the damaged file
};

// Cut at 0, 1, each header boundary below the size, eight evenly spaced
// points and size - 1; then flipCount copies with one to four random bytes
// changed (seeded by seed). With sample > 0, only every sample-th case.
std::vector<Damage> DamagedCopies(const std::vector<uint8_t>& file, const std::vector<size_t>& boundaries,
                                  int flipCount, uint32_t seed, int sample = 1);

std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Every regular file below folder whose name ends in suffix, sorted.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& suffix);
// True when the tests were built with AddressSanitizer: they then do fewer cases.
bool SanitizerBuild();
