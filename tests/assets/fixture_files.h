// A scratch folder per test process for fixture files written with the
// writers; removed again when the process ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

struct FixtureFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dm_assets_" + std::to_string(static_cast<long>(getpid())));
  FixtureFolder() { std::filesystem::create_directories(path); }
  ~FixtureFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

inline std::string FixturePath(const std::string& name) {
  static const FixtureFolder folder;
  return (folder.path / name).string();
}
