/*
 * Makes the damaged inputs for the loader tests and does their file reading, writing and
 * searching. DamagedCopies works in memory only: it lists the cuts in rising order, then the
 * flips, and thins the joined list last. A test reads an intact file, passes its bytes through
 * DamagedCopies and writes each case out for a loader to open by path.
 */
#include "tests/hardening/damage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

namespace fs = std::filesystem;

std::vector<Damage> DamagedCopies(const std::vector<uint8_t>& file, const std::vector<size_t>& boundaries,
                                  int flipCount, uint32_t seed, int sample) {
  // The set sorts the cuts and drops duplicates; the size test below drops those that would keep
  // the whole file. A 90-byte file is cut at 10, 20 and so on to 80, besides the boundaries; an
  // empty one gives no cases.
  std::set<size_t> cuts = {0, 1};
  for (size_t boundary : boundaries) cuts.insert(boundary);
  for (int k = 1; k <= 8; ++k) cuts.insert(file.size() * k / 9);
  if (!file.empty()) cuts.insert(file.size() - 1);
  std::vector<Damage> damages;
  for (size_t cut : cuts)
    if (cut < file.size())
      damages.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(file.begin(), file.begin() + cut)});
  std::mt19937 random(seed);
  for (int flip = 0; flip < flipCount && !file.empty(); ++flip) {
    Damage damage{"flip " + std::to_string(flip), file};
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      // Half the changes land in the first 64 bytes, where the headers are.
      const size_t span = (random() & 1) ? std::min<size_t>(file.size(), 64) : file.size();
      const size_t at = random() % span;
      const uint8_t value = static_cast<uint8_t>(random());
      // Compared with the intact file, not the copy, so a position drawn twice still ends up
      // different from the original.
      damage.bytes[at] = value == file[at] ? static_cast<uint8_t>(~value) : value;
      damage.what += " @" + std::to_string(at);
    }
    damages.push_back(damage);
  }
  if (sample <= 1) return damages;
  std::vector<Damage> sampled;
  // Thins cuts and flips alike: a sample of 2 keeps cases 0, 2, 4.
  for (size_t i = 0; i < damages.size(); i += static_cast<size_t>(sample)) sampled.push_back(damages[i]);
  return sampled;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings a failed disk write into the result.
  return static_cast<bool>(stream.flush());
}

std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> found;
  if (!fs::is_directory(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(path);
  }
  // Directory order is unspecified; sorting fixes it.
  std::sort(found.begin(), found.end());
  return found;
}

bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}
