/*
 * Reduces the game's data folder to one 64-bit number. HashDataFolder gathers file paths through
 * ListFiles, sorts them, then feeds each file's path, size and contents through Mix into one
 * running value. The order of these steps is part of the result, so two games must take the same
 * steps to get equal numbers.
 */
#include "net/data_hash.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/core/file_read.h"

namespace {

constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr uint64_t FNV_PRIME = 0x100000001b3ULL;
constexpr size_t DATA_FILE_LIMIT = 256 * 1024 * 1024;
constexpr int FOLDER_DEPTH_MAX = 8;   // the data is a few levels deep; links cannot make it loop
const char* const DATA_FOLDERS[] = {"texts", "models", "textures", "sounds", "music", "maps"};

void Mix(uint64_t* hash, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t k = 0; k < size; ++k) {
    *hash ^= bytes[k];
    *hash *= FNV_PRIME;
  }
}

// Every regular file below folder, as paths relative to root.
void ListFiles(const std::string& root, const std::string& folder, int depth, std::vector<std::string>* files) {
  if (depth > FOLDER_DEPTH_MAX) return;
  DIR* dir = opendir((root + "/" + folder).c_str());
  // A folder that is missing or cannot be opened adds no files and raises no error.
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string relative = folder + "/" + name;
    struct stat info;
    if (stat((root + "/" + relative).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode))
      ListFiles(root, relative, depth + 1, files);
    else if (S_ISREG(info.st_mode))
      files->push_back(relative);
  }
  closedir(dir);
}

}  // namespace

bool HashDataFolder(const std::string& root, uint64_t* hash, std::string* error) {
  std::vector<std::string> files;
  for (const char* folder : DATA_FOLDERS) ListFiles(root, folder, 0, &files);
  // readdir gives names in no fixed order, so without the sort equal folders could hash
  // differently.
  std::sort(files.begin(), files.end());
  uint64_t value = FNV_OFFSET;
  std::vector<uint8_t> bytes;
  for (const std::string& file : files) {
    if (ReadFileBytes((root + "/" + file).c_str(), DATA_FILE_LIMIT, &bytes, error) != FILE_READ_OK) return false;
    const uint64_t size = bytes.size();
    // The closing zero byte is hashed too, so a path's end stays distinct from the size and
    // contents after it.
    Mix(&value, file.c_str(), file.size() + 1);
    Mix(&value, &size, sizeof size);
    Mix(&value, bytes.data(), bytes.size());
  }
  *hash = value;
  return true;
}
