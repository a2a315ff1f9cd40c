/*
 * Decides from a path's metadata whether it is the user's own folder, and works out where the
 * user's data folder is. The two functions are independent, and neither creates or changes
 * anything on disk. The checks run from existence to kind, owner and mode, and the first that
 * fails gives the message.
 */
#include "platform/core/own_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool IsOwnFolder(const std::string& path, std::string* problem) {
  std::string ignored;
  if (!problem) problem = &ignored;
  struct stat info;
  // lstat looks at the path itself; stat would describe a link's target, and the link test below
  // could never match.
  if (lstat(path.c_str(), &info) != 0) {
    *problem = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    *problem = path + ": a symbolic link, not a folder of its own";
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *problem = path + ": not a folder";
    return false;
  }
  if (info.st_uid != geteuid()) {
    *problem = path + ": a folder of another user";
    return false;
  }
  if (info.st_mode & S_IWOTH) {
    *problem = path + ": a folder everyone can write to";
    return false;
  }
  return true;
}

std::string ExistingUserDataFolder() {
  std::string base;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') {
    base = data;
  } else {
    // As the save folders: an unset, empty or relative HOME is none.
    const char* variable = std::getenv("HOME");
    const std::string home = variable ? variable : "";
    if (home.empty() || home[0] != '/') return "";
    base = home + "/.local/share";
  }
  const std::string folder = base + "/dunmarrow";
  struct stat info;
  // stat follows links, so a link to a folder counts as existing here, although IsOwnFolder
  // refuses one.
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? folder : "";
}
