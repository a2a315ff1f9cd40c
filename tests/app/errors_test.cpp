#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/errors.h"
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

TEST(ErrorBox, MarkupIsEscapedForTheDialog) {
  EXPECT_EQ(EscapeMarkup("a<b>&c"), "a&lt;b&gt;&amp;c");
  EXPECT_EQ(EscapeMarkup("plain / path.bmp"), "plain / path.bmp");
  EXPECT_EQ(EscapeMarkup("a\\n b"), "a\\\\n b");
}

TEST(ErrorBox, CaptionIsErrorBeforeTheTextsAndTheLanguagesAfter) {
  bool savedLoaded = textsLoaded;
  char* savedCaption = texts[TEXT_ERROR_CAPTION];
  textsLoaded = false;
  EXPECT_EXIT(FatalErrorF("Couldn't load texts from %s.", "texts/English.lng"), ::testing::ExitedWithCode(1),
              "^Error: Couldn't load texts from texts/English\\.lng\\.\nReplays of the last games, for a bug "
              "report, are in /.*/dunmarrow/replays/\n$");
  texts[TEXT_ERROR_CAPTION] = const_cast<char*>("Chyba hry");
  textsLoaded = true;
  EXPECT_EXIT(FatalErrorF2("%s / %s", "a", "b"), ::testing::ExitedWithCode(1), "^Chyba hry: a / b\nReplays .*/replays/\n$");
  EXPECT_EXIT(FatalError("100% as is"), ::testing::ExitedWithCode(1), "^Chyba hry: 100% as is\nReplays .*/replays/\n$");
  texts[TEXT_ERROR_CAPTION] = savedCaption;
  textsLoaded = savedLoaded;
}

TEST(ErrorBox, ShowErrorFReturns) {
  testing::internal::CaptureStderr();
  ShowErrorF("Couldn't save %s.", "/tmp/x.cfg");
  std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("Couldn't save /tmp/x.cfg."), std::string::npos);
}

}  // namespace
