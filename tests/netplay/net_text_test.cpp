// What the network says on screen: filled in order, the versions' sentence
// only where they differ, and cut into lines that fit.
#include "netplay/net_text.h"

#include <gtest/gtest.h>

#include "net/net_message.h"

namespace {

TEST(NetText, ASayingIsFilledInOrderAndNamesVersionsOnlyWhenTheyDiffer) {
  // Without a language file loaded the English stands in.
  EXPECT_EQ(NetSayingText(Saying(NET_SAY_NAME_NOT_FOUND, "example.test")), "The name example.test was not found.");
  EXPECT_EQ(NetSayingText(Saying(NET_SAY_FIGURES, "80", "3", "12", "7")),
            "Round trip 80 ms, input delay 3 steps, rolled back 12 steps a second, 7 datagrams lost");
  EXPECT_EQ(NetSayingText(NetSaying{}), "");
  NetIdentity host{}, joiner{};
  SetNetVersion(&host, "1.2.0");
  SetNetVersion(&joiner, "1.2.0");
  EXPECT_EQ(NetSayingText(RefusalSaying(NET_REFUSE_DATA, host, joiner)),
            "The two games' data differ: both must have the same data folder.");
  SetNetVersion(&joiner, "1.1.9");
  EXPECT_EQ(NetSayingText(RefusalSaying(NET_REFUSE_VERSION, host, joiner)),
            "The host runs another version of the game. The host runs version 1.2.0, this game 1.1.9.");
  // A "%d" in a translation is not a conversion of ours: it stays as it stands.
  EXPECT_EQ(FillSaying("%d %s %s", "", Saying(NET_SAY_JOINING, "a")), "%d a ");
}

TEST(NetText, LongLinesAreCutAtSpacesAndNothingIsLost) {
  struct Case {
    const char* text;
    size_t columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"short", 10, {"short"}},
      {"exactly 10", 10, {"exactly 10"}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"averyveryverylongword and", 8, {"averyver", "yverylon", "gword", "and"}},
      {"  spaces   between  ", 8, {"spaces", "between"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> lines = WrapNetLine(c.text, c.columns);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines) EXPECT_LE(line.size(), c.columns);
  }
}

}  // namespace
