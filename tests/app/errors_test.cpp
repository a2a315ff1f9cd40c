#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/errors.h"
#include "app/replay_file.h"
#include "platform/game/system.h"
#include "settings/texts.h"

namespace {

TEST(FormatErrorText, FillsConversionsInOrder) {
  struct Case {
    const char* format;
    std::vector<const char*> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"Couldn't load texts from %s.", {"texts/English.lng"}, "Couldn't load texts from texts/English.lng."},
      {"%s: %s", {"sounds/jump.wav", "no such file"}, "sounds/jump.wav: no such file"},
      {"Mode %dx%d, %d bits: %s", {"641", "481", "24", "bad"}, "Mode 641x481, 24 bits: bad"},
      {"100%% sure %s", {"yes"}, "100% sure yes"},
      {"%-8s|", {"left"}, "left|"},
      // A damaged language file: extra conversions take nothing, none reads past the arguments.
      {"%s %s %n %x", {"one"}, "one   "},
      {"no conversion", {"unused"}, "no conversion"},
      {"cut at %", {"x"}, "cut at "},
      // A "*" width or precision belongs to its conversion: no stray letter after it.
      {"width %*d here", {"7"}, "width 7 here"},
      {"part %.*s here", {"abc"}, "part abc here"},
      {"%-*.*s|", {"both"}, "both|"},
  };
  for (const Case& c : cases) {
    char buffer[ERROR_TEXT_SIZE];
    FormatErrorText(buffer, sizeof buffer, c.format, c.arguments.data(), static_cast<int>(c.arguments.size()));
    EXPECT_STREQ(buffer, c.expected) << c.format;
  }
}

TEST(FormatErrorText, LongMessagesAreCutToFit) {
  std::string path(6000, 'p');
  const char* arguments[] = {path.c_str()};
  char buffer[ERROR_TEXT_SIZE + 16];
  std::memset(buffer, '#', sizeof buffer);
  FormatErrorText(buffer, ERROR_TEXT_SIZE, "Model %s failed", arguments, 1);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(ERROR_TEXT_SIZE - 1));
  EXPECT_EQ(std::string(buffer, 6), "Model ");
  EXPECT_EQ(buffer[ERROR_TEXT_SIZE], '#');   // nothing written past the size given
}

TEST(ErrorBox, LongLinesAreWrappedForTheFallbackDialog) {
  struct Case {
    const char* text;
    size_t width;
    const char* wrapped;
  } cases[] = {
      {"short line", 20, "short line"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly ten", 11, "exactly ten"},
      {"Couldn't load /usr/share/games/dunmarrow/textures/x.bmp", 24,
       "Couldn't load /usr/\nshare/games/dunmarrow/\ntextures/x.bmp"},
      {"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
      {"first\nsecond line here", 8, "first\nsecond\nline\nhere"},
      {"\n\nkept", 8, "\n\nkept"},
      {"\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88", 9,
       "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd\nk\xc5\xaf\xc5\x88"},   // letters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(WrapLines(c.text, c.width), c.wrapped) << c.text;
  // Nothing of a long message is lost, and no row is longer than the box.
  const std::string message = "Could not load the model " + std::string(200, 'm') + ".dnm from the data folder.";
  const std::string wrapped = WrapLines(message, ERROR_BOX_COLUMNS);
  std::string joined;
  size_t row = 0;
  for (char ch : wrapped) {
    if (ch == '\n') {
      row = 0;
      continue;
    }
    joined += ch;
    EXPECT_LE(++row, ERROR_BOX_COLUMNS);
  }
  std::string unspaced = message;
  unspaced.erase(std::remove(unspaced.begin(), unspaced.end(), ' '), unspaced.end());
  joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
  EXPECT_EQ(joined, unspaced);
}

TEST(ErrorBox, MarkupIsEscapedForTheDialog) {
  EXPECT_EQ(EscapeMarkup("a<b>&c"), "a&lt;b&gt;&amp;c");
  EXPECT_EQ(EscapeMarkup("plain / path.bmp"), "plain / path.bmp");
  EXPECT_EQ(EscapeMarkup("a\\n b"), "a\\\\n b");
}

// A scratch data folder for the note about replays, put back afterwards.
class ErrorNote : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm_errors_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    hadData = old != nullptr;
    if (old) savedData = old;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  void TearDown() override {
    if (hadData)
      setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(folder);
  }
  void WriteRecording(const std::string& name) const {
    Replay replay;
    replay.gameVersion = "1.0.0";
    replay.stepCount = 1;
    replay.steps = {0x80};
    replay.checkpoints = {{0, 0}};
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    std::filesystem::create_directories(folder + "/dunmarrow/replays");
    std::ofstream(folder + "/dunmarrow/replays/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string folder, savedData;
  bool hadData = false;
};

TEST_F(ErrorNote, CaptionIsErrorBeforeTheTextsAndTheLanguagesAfter) {
  bool savedLoaded = textsLoaded;
  char* savedCaption = texts[TEXT_ERROR_CAPTION];
  textsLoaded = false;
  EXPECT_EXIT(FatalErrorF("Couldn't load texts from %s.", "texts/English.lng"), ::testing::ExitedWithCode(1),
              "^Error: Couldn't load texts from texts/English\\.lng\\.\n$");
  texts[TEXT_ERROR_CAPTION] = const_cast<char*>("Chyba hry");
  textsLoaded = true;
  EXPECT_EXIT(FatalErrorF2("%s / %s", "a", "b"), ::testing::ExitedWithCode(1), "^Chyba hry: a / b\n$");
  EXPECT_EXIT(FatalError("100% as is"), ::testing::ExitedWithCode(1), "^Chyba hry: 100% as is\n$");
  texts[TEXT_ERROR_CAPTION] = savedCaption;
  textsLoaded = savedLoaded;
}

// The note points at the replays only when there is one to send, and
// looking for them creates no folder.
TEST_F(ErrorNote, NamesTheReplayFolderOnlyWhenItHoldsARecording) {
  const std::string replays = folder + "/dunmarrow/replays";
  struct Case {
    const char* name;
    const char* file;       // put into the replays folder; null for none
    bool recording;         // a real recording, else a text file of that name
    bool noted;
  } cases[] = {
      {"no folder", nullptr, false, false},
      {"a file of the user's named like a recording", "game-20000101-000000-000.replay", false, false},
      {"a recording", "game-20260101-120000-000.replay", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file && c.recording) WriteRecording(c.file);
    if (c.file && !c.recording) {
      std::filesystem::create_directories(replays);
      std::ofstream(replays + "/" + c.file) << "notes";
    }
    EXPECT_EXIT(FatalError("Broken."), ::testing::ExitedWithCode(1),
                c.noted ? "^Error: Broken\\.\nReplays of the last games, for a bug report, are in /.*/replays/\n$"
                        : "^Error: Broken\\.\n$");
    if (!c.file) {
      EXPECT_FALSE(std::filesystem::exists(replays));
    }
  }
}

TEST(ErrorBox, ShowErrorFReturns) {
  testing::internal::CaptureStderr();
  ShowErrorF("Couldn't save %s.", "/tmp/x.cfg");
  std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("Couldn't save /tmp/x.cfg."), std::string::npos);
}

}  // namespace
