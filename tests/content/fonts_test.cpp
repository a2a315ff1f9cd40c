// The font bitmaps: 16 x 16 cells of 18 x 24 pixels, of which the game shows
// the top-left 17 x 23; white ink in the colour bitmap, the shape in the
// alpha companion, a dark outline, and nothing the game would cut off.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/content/data_folder.h"

namespace {

constexpr int FONT_SIZE = 512;
constexpr int CELL_WIDTH = 18, CELL_HEIGHT = 24;
constexpr int SHOWN_WIDTH = 17, SHOWN_HEIGHT = 23;
constexpr int PEN_ADVANCE = 12;

struct Font {
  Bitmap colour;
  Bitmap alpha;
};

Font LoadFont(const std::string& language) {
  const std::string base = DataFolder() + "/texts/" + language + "_font";
  return {LoadBitmap(base + ".bmp"), LoadBitmap(base + "_a.bmp")};
}

// The rows and columns of a cell that hold ink: bright and mostly opaque,
// unlike the outline around it.
struct InkBox {
  bool any = false;
  int left = 99, right = -1, top = 99, bottom = -1;   // inclusive, cell pixels
};

InkBox InkOf(const Font& font, int byte) {
  InkBox box;
  const int cellX = (byte % 16) * CELL_WIDTH, cellY = (byte / 16) * CELL_HEIGHT;
  for (int y = 0; y < CELL_HEIGHT; ++y) {
    for (int x = 0; x < CELL_WIDTH; ++x) {
      if (font.alpha.Index(cellX + x, cellY + y) < 128 || font.colour.Rgb(cellX + x, cellY + y)[0] < 128) continue;
      box.any = true;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

bool CellIsEmpty(const Bitmap& alpha, int byte) {
  const int cellX = (byte % 16) * CELL_WIDTH, cellY = (byte / 16) * CELL_HEIGHT;
  for (int y = 0; y < CELL_HEIGHT; ++y)
    for (int x = 0; x < CELL_WIDTH; ++x)
      if (alpha.Index(cellX + x, cellY + y) != 0) return false;
  return true;
}

// The bytes that must draw something: printable ASCII, the Czech letters,
// and every byte the language files use apart from the space.
std::set<int> BytesThatNeedGlyphs() {
  std::set<int> bytes;
  for (int byte = 33; byte < 127; ++byte) bytes.insert(byte);
  const unsigned char czech[] = {0xC1, 0xC8, 0xCF, 0xC9, 0xCC, 0xCD, 0xD2, 0xD3, 0xD8, 0x8A, 0x8D, 0xDA, 0xD9, 0xDD,
                                 0x8E, 0xE1, 0xE8, 0xEF, 0xE9, 0xEC, 0xED, 0xF2, 0xF3, 0xF8, 0x9A, 0x9D, 0xFA, 0xF9,
                                 0xFD, 0x9E};
  for (unsigned char byte : czech) bytes.insert(byte);
  for (const char* language : {"English", "Cestina"}) {
    for (const std::string& entry : LanguageEntries(language))
      for (char ch : entry)
        if (ch != ' ' && ch != '|') bytes.insert(static_cast<unsigned char>(ch));
  }
  return bytes;
}

class FontBitmap : public ::testing::TestWithParam<const char*> {
 protected:
  Font font = LoadFont(GetParam());
};

TEST_P(FontBitmap, HasTheGameSizeAndAnAlphaCompanion) {
  ASSERT_TRUE(font.colour.loaded);
  ASSERT_TRUE(font.alpha.loaded);
  EXPECT_EQ(font.colour.width, FONT_SIZE);
  EXPECT_EQ(font.colour.height, FONT_SIZE);
  EXPECT_EQ(font.colour.bitsPerPixel, 24);
  EXPECT_EQ(font.alpha.width, FONT_SIZE);
  EXPECT_EQ(font.alpha.height, FONT_SIZE);
  EXPECT_EQ(font.alpha.bitsPerPixel, 8);
}

TEST_P(FontBitmap, ControlBytesAndUnassignedCodesAreEmpty) {
  ASSERT_TRUE(font.alpha.loaded);
  for (int byte = 0; byte < 32; ++byte) EXPECT_TRUE(CellIsEmpty(font.alpha, byte)) << "byte " << byte;
  for (int byte : {32, 127, 0x81, 0x83, 0x88, 0x90, 0x98, 0xA0}) EXPECT_TRUE(CellIsEmpty(font.alpha, byte)) << "byte " << byte;
}

TEST_P(FontBitmap, EveryNeededGlyphIsDrawnInsideWhatTheGameShows) {
  ASSERT_TRUE(font.colour.loaded && font.alpha.loaded);
  for (int byte : BytesThatNeedGlyphs()) {
    const InkBox ink = InkOf(font, byte);
    EXPECT_TRUE(ink.any) << "byte " << byte << " has no glyph";
    const int cellX = (byte % 16) * CELL_WIDTH, cellY = (byte / 16) * CELL_HEIGHT;
    // The cell's last column and row are never drawn; nothing may be there.
    for (int y = 0; y < CELL_HEIGHT; ++y)
      EXPECT_EQ(font.alpha.Index(cellX + SHOWN_WIDTH, cellY + y), 0) << "byte " << byte << " row " << y;
    for (int x = 0; x < CELL_WIDTH; ++x)
      EXPECT_EQ(font.alpha.Index(cellX + x, cellY + SHOWN_HEIGHT), 0) << "byte " << byte << " column " << x;
    // Ink past the pen advance would run into the next character.
    EXPECT_LT(ink.right, PEN_ADVANCE) << "byte " << byte;
  }
}

TEST_P(FontBitmap, InkIsWhiteWithADarkOutline) {
  ASSERT_TRUE(font.colour.loaded && font.alpha.loaded);
  for (int byte : {int{'A'}, int{'g'}, 0xC8 /* Č */}) {
    const int cellX = (byte % 16) * CELL_WIDTH, cellY = (byte / 16) * CELL_HEIGHT;
    int white = 0, outline = 0;
    for (int y = 0; y < SHOWN_HEIGHT; ++y) {
      for (int x = 0; x < SHOWN_WIDTH; ++x) {
        const uint8_t alpha = font.alpha.Index(cellX + x, cellY + y);
        const uint8_t* rgb = font.colour.Rgb(cellX + x, cellY + y);
        if (alpha > 240 && rgb[0] > 240 && rgb[1] > 240 && rgb[2] > 240) ++white;
        if (alpha > 100 && rgb[0] < 40 && rgb[1] < 40 && rgb[2] < 40) ++outline;
      }
    }
    EXPECT_GT(white, 10) << "byte " << byte;
    EXPECT_GT(outline, 10) << "byte " << byte;
  }
}

TEST_P(FontBitmap, AccentsAndDescendersAreKept) {
  ASSERT_TRUE(font.colour.loaded && font.alpha.loaded);
  struct Pair {
    int plain, marked;   // the marked letter reaches above (caps) or below (descenders)
    bool above;
  };
  const Pair pairs[] = {{'C', 0xC8, true},  {'R', 0xD8, true}, {'S', 0x8A, true}, {'Z', 0x8E, true},
                        {'E', 0xCC, true},  {'U', 0xD9, true}, {'a', 'g', false}, {'a', 'j', false},
                        {'a', 'p', false}, {'a', 'y', false}};
  for (const Pair& pair : pairs) {
    const InkBox plain = InkOf(font, pair.plain), marked = InkOf(font, pair.marked);
    if (pair.above) EXPECT_LT(marked.top, plain.top - 1) << "byte " << pair.marked;
    else EXPECT_GT(marked.bottom, plain.bottom + 1) << "byte " << pair.marked;
  }
  // All capitals share one baseline, so a line of text does not wobble.
  EXPECT_EQ(InkOf(font, 'E').bottom, InkOf(font, 0xCC /* Ě */).bottom);
}

// The controls page lists O and 0 side by side: the zero's counter is crossed,
// the letter's is open.
TEST_P(FontBitmap, ZeroIsMarkedInsideItsCounterAndTheLetterOIsNot) {
  ASSERT_TRUE(font.colour.loaded && font.alpha.loaded);
  auto inkAtCentre = [&](int byte) {
    const InkBox box = InkOf(font, byte);
    const int cellX = (byte % 16) * CELL_WIDTH, cellY = (byte / 16) * CELL_HEIGHT;
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int inked = 0;
    for (int y = cy - 1; y <= cy + 1; ++y)
      for (int x = cx - 1; x <= cx + 1; ++x)
        if (font.alpha.Index(cellX + x, cellY + y) > 160 && font.colour.Rgb(cellX + x, cellY + y)[0] > 160) ++inked;
    return inked;
  };
  EXPECT_GE(inkAtCentre('0'), 2);
  EXPECT_EQ(inkAtCentre('O'), 0);
  EXPECT_EQ(inkAtCentre('o'), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, FontBitmap, ::testing::Values("English", "Cestina"));

}  // namespace
