// A fresh temporary folder per test, removed with everything in it afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

// mkdtemp replaces the six X's in place, so pattern itself ends up holding the real path. On
// failure the result is empty, which the caller has to check.
inline std::string MakeTempFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dunmarrow-test-XXXXXX";
  if (!mkdtemp(&pattern[0])) return std::string();
  return pattern;
}

inline void RemoveFolder(const std::string& folder) {
  // An empty name means MakeTempFolder failed, so there is nothing to remove.
  if (folder.empty()) return;
  std::string command = "rm -rf '" + folder + "'";
  if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << folder;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  // The marker tells a file that will not open from an empty one.
  if (!file) return "<missing>";
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  fclose(file);
  return text;
}
