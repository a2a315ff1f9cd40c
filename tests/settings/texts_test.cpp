/*
 * Writes small language files into a fresh folder, loads them with LoadTexts and checks the global
 * tables that result. The fixture's Load puts the given text at one path and loads it from there.
 * The tests then read texts, extraTexts, textsLoaded and textsProblem, which outlive a single
 * test, so the fixture frees the tables after each one. Line counting, cutting, byte handling and
 * reloading are covered, on success and on failure.
 */
#include "settings/texts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/writers/writers.h"
#include "test_folder.h"

namespace {

// Lines "entry0", "entry1", ... each followed by lineEnd.
std::string MakeLines(int count, const std::string& lineEnd) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "entry" + std::to_string(i) + lineEnd;
  return text;
}

class Texts : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    // A fatal failure here skips the test body but TearDown still runs, which is why RemoveFolder
    // has to accept an empty name.
    ASSERT_FALSE(folder.empty());
    path = folder + "/English.lng";
  }
  void TearDown() override {
    FreeTexts();
    RemoveFolder(folder);
  }
  // A second call overwrites the same file without freeing the tables first, which is what the
  // reload test relies on.
  bool Load(const std::string& text) {
    EXPECT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    return LoadTexts(path.c_str());
  }
  void ExpectNothingLoaded() {
    EXPECT_FALSE(textsLoaded);
    for (int i = 0; i < TEXT_COUNT; ++i) EXPECT_EQ(nullptr, texts[i]) << "entry " << i;
  }
  std::string folder;
  std::string path;
};

// Blank lines do not count as entries, so CR LF gives the same table whether it is taken as one
// line end or as an end and a blank line. The 32 entries followed by blank lines therefore still
// fall one short.
TEST_F(Texts, EntryCountAndLineEnds) {
  const struct {
    const char* name;
    std::string text;
    bool loads;
    const char* why = "";
  } cases[] = {
      {"33 LF lines", MakeLines(33, "\n"), true},
      {"33 CR LF lines", MakeLines(33, "\r\n"), true},
      {"33 CR lines", MakeLines(33, "\r"), true},
      {"last line without a line end", MakeLines(32, "\n") + "entry32", true},
      {"40 lines, the rest ignored", MakeLines(40, "\n"), true},
      {"blank lines between entries", "\n\n" + MakeLines(33, "\n\n\r\n\r"), true},
      {"32 lines", MakeLines(32, "\n"), false, "only 32 of the 33 texts"},
      {"32 lines and blank ones", MakeLines(32, "\n") + "\n\r\n\n", false, "only 32 of the 33 texts"},
      {"empty file", "", false, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool loaded = Load(c.text);
    EXPECT_EQ(c.loads, loaded);
    // A failure names the file and says why, for the start-up message.
    EXPECT_EQ(c.loads ? "" : path + ": " + c.why, textsProblem);
    // Comparing with a std::string reads through texts[i], so this must not run after a failed
    // load, when the pointers are null.
    if (loaded) {
      EXPECT_TRUE(textsLoaded);
      for (int i = 0; i < TEXT_COUNT; ++i) EXPECT_EQ("entry" + std::to_string(i), texts[i]);
    } else {
      ExpectNothingLoaded();
    }
    // Frees after failed loads too, so it also runs on an empty table, and the next row starts
    // from nothing.
    FreeTexts();
    ExpectNothingLoaded();
  }
}

// The texts after the 33 are optional: each one the file lacks is English.
TEST_F(Texts, ExtraEntriesFollowTheThirtyThreeAndFallBackToEnglish) {
  const struct {
    const char* name;
    std::string text;
    int extrasInFile;
  } cases[] = {
      {"only the 33", MakeLines(33, "\n"), 0},
      {"two of them", MakeLines(35, "\n"), 2},
      {"all, and more after", MakeLines(33 + EXTRA_TEXT_COUNT + 4, "\n"), EXTRA_TEXT_COUNT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load(c.text));
    EXPECT_EQ(std::string("entry32"), texts[32]);
    for (int id = 0; id < EXTRA_TEXT_COUNT; ++id) {
      // With 35 lines extrasInFile is 2: ids 0 and 1 expect "entry33" and "entry34", and id 2
      // onwards expects the built-in English.
      const std::string expected = id < c.extrasInFile ? "entry" + std::to_string(33 + id) : EXTRA_TEXT_ENGLISH[id];
      EXPECT_EQ(expected, ExtraText(id)) << "extra " << id;
    }
    FreeTexts();
    for (int id = 0; id < EXTRA_TEXT_COUNT; ++id) EXPECT_EQ(nullptr, extraTexts[id]);
  }
}

TEST_F(Texts, BarBecomesLineBreak) {
  // A line of bars alone is not blank: it fills slot 1 with two line breaks. These two lines and
  // the 31 after them make the 33 required.
  ASSERT_TRUE(Load("Quit|the game?\n||\n" + MakeLines(31, "\n")));
  EXPECT_STREQ("Quit\nthe game?", texts[0]);
  EXPECT_STREQ("\n\n", texts[1]);
  EXPECT_STREQ("entry0", texts[2]);
}

TEST_F(Texts, EightBitBytesPassUnchanged) {
  // Windows-1250 bytes are what the font indexes; nothing converts them.
  ASSERT_TRUE(Load("Hr\xe1t \x9a\xed\n" + MakeLines(32, "\n")));
  EXPECT_STREQ("Hr\xe1t \x9a\xed", texts[0]);
}

TEST_F(Texts, OverlongLineIsCutAndTheRestSkipped) {
  // If the tail of the long line were left unread it would become entry 1 and push the others
  // along; "entry0" in slot 1 and "entry31" in slot 32 rule that out.
  ASSERT_TRUE(Load(std::string(5000, 'x') + "\n" + MakeLines(32, "\n")));
  EXPECT_EQ(std::string(TEXT_LINE_SIZE - 1, 'x'), texts[0]);
  EXPECT_STREQ("entry0", texts[1]);
  EXPECT_STREQ("entry31", texts[32]);
}

TEST_F(Texts, MissingFileFails) {
  EXPECT_FALSE(LoadTexts((folder + "/absent.lng").c_str()));
  EXPECT_EQ(folder + "/absent.lng: no such file", textsProblem);
  ExpectNothingLoaded();
}

TEST_F(Texts, ReloadReplacesTheTable) {
  ASSERT_TRUE(Load(MakeLines(33, "\n")));
  ASSERT_TRUE(Load("first\n" + MakeLines(32, "\n")));
  EXPECT_STREQ("first", texts[0]);
  // A failed reload leaves nothing behind, not the older table.
  EXPECT_FALSE(Load(MakeLines(3, "\n")));
  ExpectNothingLoaded();
}

TEST_F(Texts, FreeWithoutLoadDoesNothing) {
  FreeTexts();
  ExpectNothingLoaded();
}

}  // namespace
