// The generated language files, read as the game reads them: 33 entries of
// Windows-1250 bytes, format entries with exactly their conversions, and
// menu lines that fit the 640-unit screen where the menus draw them.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "net/net_words.h"
#include "tests/content/data_folder.h"

namespace {

const char* const LANGUAGES[] = {"English", "Cestina"};

constexpr int ENTRY_COUNT = 33;
constexpr int EXTRA_COUNT = 6 + NET_SAYING_COUNT;   // the stage names, the end texts and the network's sayings
constexpr int NET_FIRST_ENTRY = ENTRY_COUNT + 6;
constexpr int SCREEN_WIDTH = 640;   // units of the menu projection
constexpr int PEN_ADVANCE = 12;     // units per character
constexpr int GLYPH_WIDTH = 17;     // units of the last glyph's quad

// The longest text that, drawn from x, keeps its last glyph on the screen.
size_t CharactersFitting(int x) { return static_cast<size_t>((SCREEN_WIDTH - x - GLYPH_WIDTH) / PEN_ADVANCE + 1); }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char ch : text) {
    if (ch == '|') lines.emplace_back();
    else lines.back().push_back(ch);
  }
  return lines;
}

// Every '%' and the byte after it, as the C library would see them.
std::string Conversions(const std::string& text) {
  std::string found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    found.push_back(i + 1 < text.size() ? text[i + 1] : '?');
    ++i;
  }
  return found;
}

std::string ToUtf8(const std::string& cp1250) {
  iconv_t converter = iconv_open("UTF-8", "CP1250");
  std::string out(cp1250.size() * 4, '\0');
  char* in = const_cast<char*>(cp1250.data());
  size_t inLeft = cp1250.size();
  char* outPointer = out.data();
  size_t outLeft = out.size();
  const size_t status = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (status == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - outLeft);
  return out;
}

class LanguageFile : public ::testing::TestWithParam<const char*> {
 protected:
  std::vector<std::string> entries = LanguageEntries(GetParam());
  std::string bytes = ReadFileText(DataFolder() + "/texts/" + std::string(GetParam()) + ".lng");
};

TEST_P(LanguageFile, HoldsTheThirtyThreeEntriesAndTheExtrasWithLineFeeds) {
  ASSERT_FALSE(bytes.empty()) << "missing " << GetParam() << ".lng";
  EXPECT_EQ(entries.size(), static_cast<size_t>(ENTRY_COUNT + EXTRA_COUNT));
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(bytes.find("\n\n"), std::string::npos) << "empty lines are skipped by the game";
}

TEST_P(LanguageFile, UsesOnlyPrintableWindows1250Bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') continue;
    EXPECT_GE(byte, 32) << "control byte at " << i;
    EXPECT_NE(byte, 127) << "at " << i;
    // Bytes Windows-1250 leaves unassigned have no glyph in the font.
    for (unsigned char unassigned : {0x81, 0x83, 0x88, 0x90, 0x98}) EXPECT_NE(byte, unassigned) << "at " << i;
  }
  EXPECT_FALSE(ToUtf8(bytes).empty());
}

TEST_P(LanguageFile, FormatEntriesHoldExactlyTheirConversions) {
  ASSERT_EQ(entries.size(), static_cast<size_t>(ENTRY_COUNT + EXTRA_COUNT));
  struct Rule {
    int entry;
    const char* conversions;
  };
  const Rule rules[] = {{1, "s"}, {2, "ddds"}, {3, "s"},  {4, "s"},  {5, "ss"},
                        {6, "s"}, {24, "s"},   {25, "ss"}, {26, "ss"}};
  for (int entry = 0; entry < ENTRY_COUNT; ++entry) {
    std::string expected;
    for (const Rule& rule : rules)
      if (rule.entry == entry) expected = rule.conversions;
    // Entries that are not format strings are still printed with "%s" or as
    // given, so they must hold no '%' at all, not even "%%".
    EXPECT_EQ(Conversions(entries[entry]), expected) << "entry " << entry << ": " << entries[entry];
  }
}

// The network's sayings are filled in by order of "%s", so each language
// holds exactly the English one's; the English file says what the code does.
TEST_P(LanguageFile, NetworkSayingsHoldTheirArgumentsAndEnglishIsTheCodes) {
  ASSERT_EQ(entries.size(), static_cast<size_t>(ENTRY_COUNT + EXTRA_COUNT));
  for (int k = 0; k < NET_SAYING_COUNT; ++k) {
    const std::string& text = entries[NET_FIRST_ENTRY + k];
    EXPECT_EQ(Conversions(text), Conversions(NET_WORDS_ENGLISH[k])) << "entry " << NET_FIRST_ENTRY + k << ": " << text;
    EXPECT_EQ(text.find('|'), std::string::npos) << "entry " << NET_FIRST_ENTRY + k;
    if (GetParam() == std::string("English")) {
      EXPECT_EQ(text, NET_WORDS_ENGLISH[k]);
    }
  }
}

TEST_P(LanguageFile, MainMenuLinesCarryTheirKeysAndFit) {
  ASSERT_EQ(entries.size(), static_cast<size_t>(ENTRY_COUNT + EXTRA_COUNT));
  struct Item {
    int entry;
    const char* key;
    int x;   // where the main page draws the line
  };
  const Item items[] = {{7, "F1", 290},  {8, "F2", 290},  {9, "F2", 290},  {10, "F3", 290}, {11, "F3", 290},
                        {12, "F3", 290}, {13, "F4", 290}, {14, "F4", 290}, {15, "F4", 290}, {16, "F5", 290},
                        {17, "F6", 290}, {18, "F7", 290}, {19, "Esc", 278}};
  for (const Item& item : items) {
    const std::string& text = entries[item.entry];
    EXPECT_EQ(text.rfind(item.key, 0), 0u) << "entry " << item.entry << ": " << text;
    EXPECT_LE(text.size(), CharactersFitting(item.x)) << "entry " << item.entry << ": " << text;
    EXPECT_EQ(text.find('|'), std::string::npos) << "entry " << item.entry;
  }
  // The Esc line starts one character further left so that its label lines
  // up with the others.
  EXPECT_EQ(entries[19].find_first_not_of("Esc "), entries[7].find_first_not_of("F1 ") + 1);
}

TEST_P(LanguageFile, HighScoreHeaderDropsOnlyTheKeyHint) {
  ASSERT_EQ(entries.size(), static_cast<size_t>(ENTRY_COUNT + EXTRA_COUNT));
  for (int entry : {8, 9}) {
    ASSERT_GT(entries[entry].size(), 4u);
    const std::string players = entries[entry].substr(4);
    EXPECT_NE(players[0], ' ') << "entry " << entry;
    EXPECT_EQ(entries[entry].substr(0, 4).find_first_not_of("F2 "), std::string::npos) << "entry " << entry;
    const std::string header = entries[32] + " - " + players;
    EXPECT_LE(header.size(), CharactersFitting(10)) << header;
  }
}

TEST_P(LanguageFile, PlayMessagesFitCentred) {
  ASSERT_EQ(entries.size(), static_cast<size_t>(ENTRY_COUNT + EXTRA_COUNT));
  const size_t centred = static_cast<size_t>(SCREEN_WIDTH / PEN_ADVANCE);
  for (int entry : {20, 21, 27}) EXPECT_LE(entries[entry].size(), centred) << "entry " << entry;
  EXPECT_LE((entries[22] + ": 5").size(), centred);
  EXPECT_LE((entries[23] + " 4").size(), centred);
}

TEST_P(LanguageFile, PagesFitBetweenTheLogos) {
  ASSERT_EQ(entries.size(), static_cast<size_t>(ENTRY_COUNT + EXTRA_COUNT));
  // Pages start at y 330 (28, 29) or 395 (30, 31) and go down 23 units a
  // line; the logos and the credits fill the screen below y 100.
  struct Page {
    int entry;
    int y;
  };
  for (const Page& page : {Page{28, 330}, Page{29, 330}, Page{30, 395}, Page{31, 395}}) {
    const std::vector<std::string> lines = SplitLines(entries[page.entry]);
    EXPECT_GE(page.y - 23 * (static_cast<int>(lines.size()) - 1), 100) << "entry " << page.entry << " is too long";
    for (const std::string& line : lines) EXPECT_LE(line.size(), CharactersFitting(10)) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageFile, ::testing::ValuesIn(LANGUAGES));

TEST(LanguageFiles, EnglishIsPlainAsciiAndCzechIsWindows1250) {
  const std::string english = ReadFileText(DataFolder() + "/texts/English.lng");
  for (char ch : english) EXPECT_LT(static_cast<unsigned char>(ch), 128);
  const std::string czech = ReadFileText(DataFolder() + "/texts/Cestina.lng");
  // UTF-8 would pass as Windows-1250 bytes too, so look for the real letters.
  const std::string utf8 = ToUtf8(czech);
  EXPECT_NE(utf8.find("Ovládání"), std::string::npos);
  EXPECT_NE(utf8.find("Životy"), std::string::npos);
  EXPECT_NE(utf8.find("Všichni hrdinové padli"), std::string::npos);
  EXPECT_EQ(czech.find("\xC3\xA1"), std::string::npos) << "á left in UTF-8";
}

}  // namespace
