#include "platform/core/file_read.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileReadResult Fail(FileReadResult result, const char* path, const char* why, std::string* error) {
  if (error) *error = std::string(path) + ": " + why;
  return result;
}

// What a path that is not a regular file is, for the message.
const char* NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

// Opens without blocking (a FIFO with no writer would otherwise wait for
// ever) and checks that what was opened is a regular file.
FileReadResult OpenRegular(const char* path, int* fd, struct stat* info, std::string* error) {
  *fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (*fd < 0) {
    const int why = errno;
    if (why == ENOENT) return Fail(FILE_READ_MISSING, path, "no such file", error);
    // A socket cannot be opened at all (ENXIO): say what it is, not the errno.
    struct stat kind;
    if (stat(path, &kind) == 0 && !S_ISREG(kind.st_mode))
      return Fail(FILE_READ_NOT_REGULAR, path, NotRegularReason(kind.st_mode), error);
    return Fail(FILE_READ_UNREADABLE, path, std::strerror(why), error);
  }
  if (fstat(*fd, info) != 0) {
    const int why = errno;
    close(*fd);
    return Fail(FILE_READ_UNREADABLE, path, std::strerror(why), error);
  }
  if (!S_ISREG(info->st_mode)) {
    close(*fd);
    return Fail(FILE_READ_NOT_REGULAR, path, NotRegularReason(info->st_mode), error);
  }
  return FILE_READ_OK;
}

struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

FileReadResult ReadInto(const char* path, size_t limit, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  int fd = -1;
  struct stat info;
  const FileReadResult opened = OpenRegular(path, &fd, &info, error);
  if (opened != FILE_READ_OK) return opened;
  // Closed however the read ends, an allocation that throws included.
  const FdCloser closer{fd};
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit) {
    return Fail(FILE_READ_TOO_LARGE, path, ("larger than " + std::to_string(limit) + " bytes").c_str(), error);
  }
  // Sized by fstat, but read until the end: a file that grows meanwhile is
  // still held to the limit.
  bytes->resize(static_cast<size_t>(info.st_size) + 1);
  size_t done = 0;
  for (;;) {
    if (done == bytes->size()) {
      if (bytes->size() > limit) break;
      bytes->resize(bytes->size() + 4096 > limit + 1 ? limit + 1 : bytes->size() + 4096);
    }
    const ssize_t count = read(fd, bytes->data() + done, bytes->size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int why = errno;
      bytes->clear();
      return Fail(FILE_READ_UNREADABLE, path, std::strerror(why), error);
    }
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  if (done > limit) {
    bytes->clear();
    return Fail(FILE_READ_TOO_LARGE, path, ("larger than " + std::to_string(limit) + " bytes").c_str(), error);
  }
  bytes->resize(done);
  return FILE_READ_OK;
}

}  // namespace

FileReadResult ReadFileBytes(const char* path, size_t limit, std::vector<uint8_t>* bytes, std::string* error) {
  // Out of memory (an address-space limit) is a failed read, not an abort.
  try {
    return ReadInto(path, limit, bytes, error);
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(*bytes);
    return Fail(FILE_READ_UNREADABLE, path, "out of memory", error);
  }
}


FileReadResult CheckReadableFile(const char* path, std::string* error) {
  int fd = -1;
  struct stat info;
  const FileReadResult opened = OpenRegular(path, &fd, &info, error);
  if (opened == FILE_READ_OK) close(fd);
  return opened;
}

FILE* MemoryStream(const std::vector<uint8_t>& bytes) {
  // fmemopen wants a buffer even for no bytes.
  static char empty[1];
  void* start = bytes.empty() ? static_cast<void*>(empty) : const_cast<uint8_t*>(bytes.data());
  return fmemopen(start, bytes.size(), "rb");
}
