// Where the programs, their data and the user's files live on this system.
#pragma once

#include <cstddef>
#include <string>

// The real path of the running executable's folder (symbolic links resolved);
// empty when it cannot be found.
std::string ExecutableFolder();
// $XDG_CONFIG_HOME/dunmarrow, else $HOME/.config/dunmarrow, created when
// missing (a HOME that is unset, empty, relative or missing is refused, never
// replaced or created); empty when it cannot be had (problem then says why).
std::string UserConfigFolder(std::string* problem = nullptr);
// $XDG_DATA_HOME/dunmarrow, else ~/.local/share/dunmarrow, created when missing;
// empty when it cannot be had (problem then says why).
std::string UserDataFolder(std::string* problem = nullptr);
// Creates the folder and its parents (mode 0755); true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Writes bytes to a temporary file beside path and renames it over path, so
// that a crash or a full disk never leaves a truncated file. False on any failure,
// with the old file intact and problem (when not null) naming the file and why.
// A symbolic link is followed, and stays a link, only to a regular file or to a
// missing one in a folder the user owns; a device, FIFO, socket or folder is
// never written or renamed over. A file with several hard links is rewritten
// in place (space reserved first), so that it stays one file.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* problem = nullptr);

// A save's temporary file is the saved file's name, this mark, the saving
// process's number, a dot and six random characters.
constexpr const char* SAVE_TEMPORARY_MARK = ".dunmarrow-save-";
// True when fileName is a temporary file of a save of savedName (both names
// without their folder) whose process is gone: a leftover of a killed save.
bool IsStaleTemporary(const std::string& fileName, const std::string& savedName);

// How long a save waits for a held lock before it goes on without it (said on stderr).
constexpr int SAVE_LOCK_WAIT_MS = 3000;
constexpr int SAVE_LOCK_POLL_MS = 50;

// How a save waits for a lock held elsewhere.
enum SaveLockWait {
  SAVE_LOCK_BOUNDED,    // up to SAVE_LOCK_WAIT_MS, then on without it (said on stderr)
  SAVE_LOCK_TRY_ONCE,   // one try, nothing said: the caller waits as it sees fit
};

// The advisory lock (flock on Dunmarrow.lock beside path) that two programs
// saving into the same folder take around re-reading and writing; held for the
// object's life. Once had, the leftover temporary files of killed saves of
// path are removed. A bounded lock held elsewhere for longer than
// SAVE_LOCK_WAIT_MS is given up: held stays false, and the save goes on
// unguarded (said on stderr); later bounded locks of the same run then do not
// wait again. A lock file that cannot be used (a folder, a FIFO, a socket, no
// permission) is said once a run on stderr, and the save goes on unguarded.
struct SaveLock {
  int fd = -1;
  bool held = false;
  bool busy = false;   // another process holds it: TakeSaveLockAgain may still get it
  std::string name;    // the lock file
  std::string savedPath;   // the file saved under it
  explicit SaveLock(const std::string& path, SaveLockWait wait = SAVE_LOCK_BOUNDED);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
};
// One more try at a busy lock, without waiting; true once it is held.
bool TakeSaveLockAgain(SaveLock* lock);
// The process that holds the lock file (from /proc/locks), with its program's
// name in program; -1 when the system does not tell.
long SaveLockHolder(const std::string& lockName, std::string* program);
