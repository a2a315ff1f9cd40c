/*
 * Builds small data folders under /tmp and compares the result of HashDataFolder before and after
 * one file is written, then checks that a file it cannot open makes it fail with an error naming
 * that file. Each case gets a DataFolder of its own, so no case sees another's changes.
 */
#include "net/data_hash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct DataFolder {
  std::string root;
  DataFolder() {
    char pattern[] = "/tmp/dm-hash-XXXXXX";
    root = mkdtemp(pattern);
    mkdir((root + "/maps").c_str(), 0700);
    mkdir((root + "/texts").c_str(), 0700);
    Write("maps/stage1.dnmx", "abc");
    Write("texts/English.lng", "hello");
  }
  ~DataFolder() { std::system(("rm -rf '" + root + "'").c_str()); }
  void Write(const std::string& name, const std::string& text) {
    FILE* file = std::fopen((root + "/" + name).c_str(), "wb");
    // ASSERT_TRUE returns from the function it stands in, so it needs one returning void and could
    // not stand in the constructor itself.
    ASSERT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  uint64_t Hash() {
    uint64_t hash = 0;
    std::string error;
    EXPECT_TRUE(HashDataFolder(root, &hash, &error)) << error;
    return hash;
  }
};

TEST(DataHash, AnyChangeToTheDataChangesTheHashAndNothingElseDoes) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    bool changes;
  };
  // The empty file adds no content, so only its presence can change the hash.
  const Case cases[] = {
      {"a byte of a map", "maps/stage1.dnmx", "abd", true},
      {"the same bytes written again", "maps/stage1.dnmx", "abc", false},
      {"a new, empty data file", "maps/stage9.dnmx", "", true},
      {"a file outside the data folders", "notes.txt", "anything", false},
  };
  for (const Case& c : cases) {
    DataFolder data;
    const uint64_t before = data.Hash();
    EXPECT_EQ(data.Hash(), before) << "the same folder twice";
    data.Write(c.file, c.text);
    EXPECT_EQ(data.Hash() != before, c.changes) << c.what;
  }
}

TEST(DataHash, AnUnreadableFileIsAFailureThatNamesIt) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  DataFolder data;
  data.Write("texts/Cestina.lng", "x");
  // Clean-up still works with mode 0: removing a file needs write permission on its folder, not on
  // the file.
  chmod((data.root + "/texts/Cestina.lng").c_str(), 0);
  uint64_t hash = 0;
  std::string error;
  EXPECT_FALSE(HashDataFolder(data.root, &hash, &error));
  EXPECT_NE(error.find("Cestina.lng"), std::string::npos) << error;
}

}  // namespace
