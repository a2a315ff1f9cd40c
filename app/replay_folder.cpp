/*
 * Finds the recordings this game has written and names the folder to report them from. A file
 * counts only if both its name and its first bytes fit, so other files in the folder are left out.
 * ReplaysToReport relies on that list unless recordingUnderway is set.
 */
#include "app/replay_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/replay_file.h"
#include "platform/core/own_folder.h"
#include "platform/core/paths.h"

bool recordingUnderway = false;

namespace {

// game-<8 digits>-<6 digits>-<digits>.replay, in lower case: the names this game gives.
bool IsRecordingName(const std::string& name) {
  const size_t prefix = sizeof RECORDING_PREFIX - 1, extension = std::strlen(REPLAY_EXTENSION);
  // 17 is the shortest middle part: 8 digits, dash, 6 digits, dash, one digit. Testing the length
  // first keeps the subtraction below from wrapping.
  if (name.size() < prefix + 17 + extension || name.compare(0, prefix, RECORDING_PREFIX) != 0 ||
      name.compare(name.size() - extension, extension, REPLAY_EXTENSION) != 0)
    return false;
  const std::string middle = name.substr(prefix, name.size() - prefix - extension);
  for (size_t k = 0; k < middle.size(); ++k) {
    const bool dash = k == 8 || k == 15;
    if (dash ? middle[k] != '-' : !std::isdigit(static_cast<unsigned char>(middle[k]))) return false;
  }
  return true;
}

// A regular file itself (never a link), starting as every replay starts.
bool StartsAsReplay(const std::string& path) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open. The type is then checked on
  // the open descriptor, so it is that of the very file read.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  char head[sizeof REPLAY_MAGIC - 1];
  const bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && read(fd, head, sizeof head) == sizeof head &&
                    std::memcmp(head, REPLAY_MAGIC, sizeof head) == 0;
  close(fd);
  return same;
}

}  // namespace

// Gives bare names without the folder; a folder that cannot be opened gives an empty list.
std::vector<std::string> OwnRecordings(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (IsRecordingName(name) && StartsAsReplay(folder + "/" + name)) names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReplaysToReport() {
  // The game being recorded is written there as the program ends.
  if (recordingUnderway) {
    const std::string data = UserDataFolder();
    return data.empty() ? "" : data + "/replays";
  }
  const std::string data = ExistingUserDataFolder();
  if (data.empty()) return "";
  const std::string folder = data + "/replays";
  return OwnRecordings(folder).empty() ? "" : folder;
}
