// The one way the programs read a file: opened without blocking, taken only
// when it is a regular file, and read whole up to a limit that fits its kind.
// A FIFO, a device, a folder or a file that never ends is a failed read with
// the file named, never a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum FileReadResult {
  FILE_READ_OK,
  FILE_READ_MISSING,       // no such file (or a dangling link)
  FILE_READ_UNREADABLE,    // it is there but cannot be opened or read (permissions, I/O error)
  FILE_READ_NOT_REGULAR,   // a FIFO, a device, a socket or a folder
  FILE_READ_TOO_LARGE,     // more bytes than the limit of its kind
};

// Limits of the kinds of file read (bytes).
constexpr size_t FILE_LIMIT_SETTINGS = 64 * 1024;
constexpr size_t FILE_LIMIT_HIGH_SCORES = 64 * 1024;
constexpr size_t FILE_LIMIT_TEXTS = 1024 * 1024;
constexpr size_t FILE_LIMIT_ICON = 1024 * 1024;
constexpr size_t FILE_LIMIT_MAP = 64 * 1024 * 1024;   // stage maps and areas: the largest grid in short tokens
constexpr size_t FILE_LIMIT_MODEL = 64 * 1024 * 1024;

// Reads the whole file at path into bytes (replacing what it held) when it is
// a regular file of at most limit bytes. On failure bytes is empty and error,
// when not null, says what went wrong and names the file.
FileReadResult ReadFileBytes(const char* path, size_t limit, std::vector<uint8_t>* bytes, std::string* error = nullptr);
// Opens path read-only without blocking and checks that it is a regular file;
// nothing is read. For files a library streams itself (music).
FileReadResult CheckReadableFile(const char* path, std::string* error = nullptr);
// A read-only stream over bytes, for the readers that take a FILE*; bytes
// must outlive it. Null when out of memory.
FILE* MemoryStream(const std::vector<uint8_t>& bytes);
