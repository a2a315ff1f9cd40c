// A scratch folder per test process for fixture files written with the writers.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::string FixturePath(const std::string& name) {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dm_assets_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(path);
    return path;
  }();
  return (folder / name).string();
}
