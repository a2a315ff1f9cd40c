#include "platform/core/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  buffer[length] = '\0';
  std::string path(buffer);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

static std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
static std::string XdgFolder(const char* variable, const char* homeRelative) {
  const char* value = getenv(variable);
  std::string base;
  if (value && value[0] == '/') {
    base = value;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    base = home + "/" + homeRelative;
  }
  std::string folder = base + "/dunmarrow";
  return MakeFolders(folder) ? folder : std::string();
}

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A save killed between creating its temporary file and the rename leaves the
// temporary behind. The next successful save of the same file removes those
// older than a minute (a younger one may belong to a save still under way in
// the other program).
static void RemoveStaleTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string stale = folder + "/" + name;
    struct stat info;
    if (lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > 60) unlink(stale.c_str());
  }
  closedir(dir);
}

bool WriteFileAtomically(const std::string& requestedPath, const void* bytes, size_t size) {
  // A file that is a symbolic link is replaced where the link points, so the
  // link stays a link; an existing file keeps its permissions.
  std::string path = requestedPath;
  char resolved[PATH_MAX];
  struct stat linkInfo;
  if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode) && realpath(path.c_str(), resolved)) {
    path = resolved;
  }
  mode_t mode = 0644;
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string temporary = path + ".tmpXXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) return false;
  const char* data = static_cast<const char*>(bytes);
  size_t done = 0;
  bool ok = true;
  while (done < size) {
    ssize_t written = write(fd, data + done, size - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(written);
  }
  // The data must be on disk before the rename makes it the file.
  if (ok && fsync(fd) != 0) ok = false;
  // mkstemp creates 0600; a new file is an ordinary user file.
  if (ok) fchmod(fd, mode);
  if (close(fd) != 0) ok = false;
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temporary.c_str());
  if (ok) RemoveStaleTemporaries(path);
  return ok;
}
