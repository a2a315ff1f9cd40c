#include "platform/core/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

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

// HOME as it is: an unset or empty one is not replaced by the password file's
// home, since a user who cleared it (or a launcher that never set it) did not
// ask for files there.
static std::string HomeFolder() {
  const char* home = getenv("HOME");
  return home ? home : "";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder. There is no other fallback: a folder that
// cannot be had (a relative home, a file in the way, a path too long) is
// empty, with the reason in problem, and nothing of the user's is kept.
static std::string XdgFolder(const char* variable, const char* homeRelative, std::string* problem) {
  const char* value = getenv(variable);
  std::string base;
  if (value && value[0] == '/') {
    base = value;
  } else {
    std::string home = HomeFolder();
    if (home.empty() || home[0] != '/') {
      if (problem) *problem = "the home folder \"" + home + "\" is not an absolute path";
      return std::string();
    }
    // The folders below the home are the game's to make; the home itself never is.
    struct stat info;
    if (stat(home.c_str(), &info) != 0) {
      const int why = errno;
      if (problem)
        *problem = "the home folder \"" + home + "\" " + (why == ENOENT ? std::string("does not exist") : "cannot be used (" + std::string(strerror(why)) + ")");
      return std::string();
    }
    if (!S_ISDIR(info.st_mode)) {
      // Said as what it is: a HOME of /dev/null or of a file is a mistake of its own.
      const char* what = S_ISREG(info.st_mode)    ? "a file"
                         : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                         : S_ISFIFO(info.st_mode) ? "a FIFO"
                         : S_ISSOCK(info.st_mode) ? "a socket"
                                                  : "something else";
      if (problem) *problem = "the home folder \"" + home + "\" is " + what + ", not a folder";
      return std::string();
    }
    base = home + "/" + homeRelative;
  }
  std::string folder = base + "/dunmarrow";
  // Room for the longest file name kept there and its temporary suffix.
  if (folder.size() + 32 >= PATH_MAX) {
    if (problem) *problem = "the folder's path is longer than the system allows";
    return std::string();
  }
  if (!MakeFolders(folder)) {
    if (problem) *problem = folder + ": " + (errno == 0 || errno == EEXIST ? "not a folder" : strerror(errno));
    return std::string();
  }
  return folder;
}

std::string UserConfigFolder(std::string* problem) { return XdgFolder("XDG_CONFIG_HOME", ".config", problem); }
std::string UserDataFolder(std::string* problem) { return XdgFolder("XDG_DATA_HOME", ".local/share", problem); }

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

static std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// A save writes path + SAVE_TEMPORARY_MARK + its process number + "." + six
// characters of mkstemp, and renames that over path. A save killed before the
// rename leaves it behind; the next save of path removes it once its maker is
// gone. Only a regular file of this user with exactly that name goes: no
// person names a file so, and a file of a save still under way (its maker
// running) stays, however old.
bool IsStaleTemporary(const std::string& fileName, const std::string& savedName) {
  const std::string prefix = savedName + SAVE_TEMPORARY_MARK;
  if (fileName.size() < prefix.size() + 8 || fileName.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = fileName.substr(prefix.size());
  const size_t dot = rest.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 10 || rest.size() != dot + 7 || rest[0] == '0') return false;
  long long maker = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return false;
    maker = maker * 10 + (rest[i] - '0');
  }
  for (size_t i = dot + 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  if (maker > INT_MAX) return false;
  // Gone: no such process. Our own number is a save of ours that never got
  // to its rename (a failed one removes its file, so none is under way now).
  if (static_cast<pid_t>(maker) == getpid()) return true;
  return kill(static_cast<pid_t>(maker), 0) != 0 && errno == ESRCH;
}

static void RemoveStaleTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string savedName = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsStaleTemporary(name, savedName)) continue;
    const std::string stale = folder + "/" + name;
    struct stat info;
    if (lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) unlink(stale.c_str());
  }
  closedir(dir);
}

// The file a save of requested replaces: symbolic links are followed to a
// regular file, or to a missing one in a folder the user owns. Anything else
// (a device, a FIFO, a socket, a folder, a loop of links) is never written.
static bool FindSaveTarget(const std::string& requested, std::string* target, struct stat* existing, bool* exists,
                           std::string* problem) {
  std::string path = requested;
  for (int hop = 0; hop <= 40; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        *problem = path + ": " + strerror(errno);
        return false;
      }
      struct stat folder;
      if (stat(FolderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        *problem = FolderOf(path) + ": not a folder";
        return false;
      }
      if (hop > 0 && folder.st_uid != geteuid()) {
        *problem = requested + ": a link into a folder of another user";
        return false;
      }
      *target = path;
      *exists = false;
      return true;
    }
    if (S_ISREG(info.st_mode)) {
      *target = path;
      *existing = info;
      *exists = true;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      *problem = path + ": not a regular file";
      return false;
    }
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) {
      *problem = path + ": " + strerror(errno);
      return false;
    }
    const std::string link(buffer.data(), static_cast<size_t>(length));
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  *problem = requested + ": too many levels of symbolic links";
  return false;
}

static bool WriteAll(int fd, const void* bytes, size_t size) {
  const char* data = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < size) {
    const ssize_t written = write(fd, data + done, size - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

// A file with more than one name (a hard link) is rewritten in place, so that
// every name keeps it; the space is reserved first, so that a full disk or a
// size limit fails before any byte of the old file changes.
static bool RewriteInPlace(const std::string& path, const struct stat& expected, const void* bytes, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == expected.st_ino &&
            info.st_dev == expected.st_dev;
  if (ok && size > 0) ok = posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
  ok = ok && WriteAll(fd, bytes, size) && ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  return ok;
}

bool WriteFileAtomically(const std::string& requestedPath, const void* bytes, size_t size, std::string* problem) {
  std::string ignored;
  if (!problem) problem = &ignored;
  std::string path;
  struct stat existing;
  bool exists = false;
  if (!FindSaveTarget(requestedPath, &path, &existing, &exists, problem)) return false;
  if (exists && existing.st_nlink > 1) {
    if (RewriteInPlace(path, existing, bytes, size)) return true;
    *problem = path + ": " + strerror(errno);
    return false;
  }
  // An existing file keeps its permissions.
  const mode_t mode = exists ? (existing.st_mode & 07777) : 0644;

  std::string temporary = path + SAVE_TEMPORARY_MARK + std::to_string(getpid()) + ".XXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) {
    *problem = path + ": " + strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes, size);
  // The data must be on disk before the rename makes it the file.
  if (ok && fsync(fd) != 0) ok = false;
  // mkstemp creates 0600; a new file is an ordinary user file.
  if (ok) fchmod(fd, mode);
  if (!ok) *problem = path + ": " + strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    *problem = path + ": " + strerror(errno);
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    *problem = path + ": " + strerror(errno);
  }
  if (!ok) unlink(temporary.c_str());
  if (ok) {
    // The rename is only durable once the folder's entry is on disk too.
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
    RemoveStaleTemporaries(path);
  }
  return ok;
}

namespace {

const char* LockFileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

// Said once a run: every later save would say the same.
void SayUnusableLockFile(const std::string& name, const std::string& why, const std::string& path) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "%s: %s; saving %s without the lock (and later saves too).\n", name.c_str(), why.c_str(),
               path.c_str());
  std::fflush(stderr);
}

}  // namespace

long SaveLockHolder(const std::string& lockName, std::string* program) {
  program->clear();
  struct stat info;
  if (stat(lockName.c_str(), &info) != 0) return -1;
  FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return -1;
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the process, then the
  // device (hexadecimal major:minor) and the inode of the locked file.
  char line[256];
  long holder = -1;
  while (holder < 0 && std::fgets(line, sizeof line, locks)) {
    char kind[16], mode[16], access[16];
    long pid = 0;
    unsigned int devMajor = 0, devMinor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &devMajor, &devMinor,
                    &inode) != 7)
      continue;
    if (std::strcmp(kind, "FLOCK") == 0 && inode == info.st_ino && devMajor == major(info.st_dev) &&
        devMinor == minor(info.st_dev) && pid > 0 && pid != getpid())
      holder = pid;
  }
  std::fclose(locks);
  if (holder < 0) return -1;
  std::string& name = *program;
  if (FILE* comm = std::fopen(("/proc/" + std::to_string(holder) + "/comm").c_str(), "re")) {
    char buffer[64] = "";
    if (std::fgets(buffer, sizeof buffer, comm)) name = buffer;
    std::fclose(comm);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  }
  return holder;
}

namespace {

std::string HolderText(const std::string& lockName) {
  std::string program;
  const long holder = SaveLockHolder(lockName, &program);
  if (holder < 0) return "another program";
  return "another program (process " + std::to_string(holder) + (program.empty() ? "" : ", " + program) + ")";
}

}  // namespace

SaveLock::SaveLock(const std::string& path, SaveLockWait waitMode) {
  name = FolderOf(path) + "/Dunmarrow.lock";
  savedPath = path;
  fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  struct stat info;
  if (fd < 0) {
    const int why = errno;
    // A socket cannot be opened at all; a folder gives EISDIR.
    if (lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
      SayUnusableLockFile(name, LockFileKind(info.st_mode), path);
    } else {
      SayUnusableLockFile(name, std::string("cannot be opened (") + strerror(why) + ")", path);
    }
    return;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    SayUnusableLockFile(name, LockFileKind(info.st_mode), path);
    close(fd);
    fd = -1;
    return;
  }
  // A holder that never lets go (a stuck program, a user's flock) must not
  // stop an exit: after a short wait the save goes on without the lock. Once
  // one save of this run has waited in vain, the next ones (the high scores
  // and the settings at exit) try once instead of adding their own wait.
  static bool waitedInVain = false;
  const int wait = waitMode == SAVE_LOCK_TRY_ONCE || waitedInVain ? 0 : SAVE_LOCK_WAIT_MS;
  for (int waited = 0;; waited += SAVE_LOCK_POLL_MS) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      held = true;
      RemoveStaleTemporaries(path);
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (waited >= wait) {
      if (waitMode == SAVE_LOCK_TRY_ONCE) {
        busy = true;
        return;   // the caller may try again
      }
      std::fprintf(stderr, "%s is held by %s; saving %s without it.\n", name.c_str(), HolderText(name).c_str(),
                   path.c_str());
      std::fflush(stderr);
      waitedInVain = true;
      break;
    }
    usleep(SAVE_LOCK_POLL_MS * 1000);
  }
  close(fd);
  fd = -1;
}

bool TakeSaveLockAgain(SaveLock* lock) {
  if (lock->held) return true;
  if (!lock->busy || lock->fd < 0) return false;
  if (flock(lock->fd, LOCK_EX | LOCK_NB) != 0) return false;
  lock->held = true;
  lock->busy = false;
  RemoveStaleTemporaries(lock->savedPath);
  return true;
}

SaveLock::~SaveLock() {
  if (fd >= 0) close(fd);   // closing releases the lock
}
