// Where the fuzz targets write the file each input becomes. A folder in
// memory when there is one: on a disk, truncating the file for every input
// costs far more than the loader itself.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string FuzzScratchPattern(const char* name) {
  const char* folder = std::getenv("DUNMARROW_FUZZ_TMP");
  if (!folder) folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/" + name + "-XXXXXX";
}
