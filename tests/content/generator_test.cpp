// The generator as the build runs it: the same sources give the same bytes,
// and a broken language source stops the build instead of shipping a file
// the game would misread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/content/data_folder.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::vector<uint8_t>> FolderContents(const std::string& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) files[fs::relative(item.path(), root).string()] = ReadFileBytes(item.path().string());
  }
  return files;
}

// The generator works on every core; the bytes must not depend on which piece
// of work finished first. The build wrote the data folder on all cores; one
// thread must write the same bytes into every file.
TEST(Generator, WritesTheSameBytesOnOneThreadAsOnAll) {
  const std::string single = MakeTempFolder();
  ASSERT_FALSE(single.empty());
  ASSERT_EQ(setenv("DUNMARROW_CONTENT_THREADS", "1", 1), 0);
  const int status = RunGenerator(DUNMARROW_CONTENT_SOURCE, single);
  unsetenv("DUNMARROW_CONTENT_THREADS");
  ASSERT_EQ(status, 0);
  const auto written = FolderContents(single);
  EXPECT_TRUE(written.count("music/ingame.ogg") && written.count("icons/hicolor/256x256/apps/dunmarrow.png"));
  for (const auto& [path, bytes] : written)
    EXPECT_TRUE(bytes == ReadFileBytes(DataFolder() + "/" + path)) << path << " differs from the build's";
  fs::remove_all(single);
}

TEST(Generator, WritesIdenticalBytesOnEveryRun) {
  const std::string first = MakeTempFolder(), second = MakeTempFolder();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_EQ(RunGenerator(DUNMARROW_CONTENT_SOURCE, first), 0);
  ASSERT_EQ(RunGenerator(DUNMARROW_CONTENT_SOURCE, second), 0);
  const auto a = FolderContents(first), b = FolderContents(second);
  EXPECT_TRUE(a.count("texts/Cestina_font.bmp") && a.count("textures/hud/bottle_big_a.bmp"));
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [path, bytes] : a) {
    ASSERT_TRUE(b.count(path)) << path;
    EXPECT_TRUE(bytes == b.at(path)) << path << " differs between runs";
  }
  fs::remove_all(first);
  fs::remove_all(second);
}

// A source folder holding only a language source made from the real English
// one with one change.
std::string BrokenSource(int entry, const std::string& replacement, bool dropEntry) {
  const std::string folder = MakeTempFolder();
  fs::create_directories(folder + "/texts");
  std::ifstream in(std::string(DUNMARROW_CONTENT_SOURCE) + "/texts/English.txt");
  std::ofstream out(folder + "/texts/English.txt");
  std::string line;
  int index = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') {
      ++index;
      if (index == entry) {
        if (dropEntry) continue;
        line = replacement;
      }
    }
    out << line << '\n';
  }
  return folder;
}

TEST(Generator, RefusesBrokenLanguageSources) {
  struct Case {
    const char* what;
    int entry;
    const char* replacement;
    bool drop;
  };
  const Case cases[] = {
      {"an entry missing", 20, "", true},
      {"a percent sign in a menu line", 7, "F1  Start 100% of the game", false},
      {"an escaped percent sign", 21, "Paused %% press Space", false},
      {"a conversion missing", 2, "Video mode %dx%d failed: %s", false},
      {"conversions out of order", 5, "Texture %s: %d", false},
      {"a character outside Windows-1250", 27, "All heroes have fallen \xE2\x98\xA0", false},
  };
  for (const Case& broken : cases) {
    const std::string source = BrokenSource(broken.entry, broken.replacement, broken.drop);
    const std::string output = MakeTempFolder();
    EXPECT_NE(RunGenerator(source, output), 0) << broken.what;
    EXPECT_FALSE(fs::exists(output + "/texts/English.lng")) << broken.what;
    fs::remove_all(source);
    fs::remove_all(output);
  }
}

}  // namespace
