// The bitmap font drawn into a real framebuffer with a fixture font whose
// every glyph is a solid colour naming its cell, so a read-back tells which
// glyph landed where.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shared_assets.h"
#include "assets/font.h"
#include "assets/model_draw.h"
#include "assets/texture.h"
#include "content/writers/writers.h"
#include "fixture_files.h"
#include "gl_window.h"
#include "settings/settings.h"

namespace {

constexpr int FONT_SIZE = 512, CELL_WIDTH = 18, CELL_HEIGHT = 24, GLYPH_WIDTH = 17, GLYPH_HEIGHT = 23;

std::array<uint8_t, 4> GlyphColour(int code) {
  return {static_cast<uint8_t>((code % 16) * 16 + 8), static_cast<uint8_t>((code / 16) * 16 + 8), 200, 255};
}
// Colour only: the window may have no alpha channel.
std::array<uint8_t, 3> Rgb(const std::array<uint8_t, 4>& pixel) { return {pixel[0], pixel[1], pixel[2]}; }
const std::array<uint8_t, 3> BLACK = {0, 0, 0};

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY";
    ASSERT_TRUE(OpenTestWindow());
    ResetTestState();
    Image font = MakeImage(FONT_SIZE, FONT_SIZE, 0, 0, 0, 0);
    for (int code = 0; code < 256; ++code)
      for (int y = 0; y < GLYPH_HEIGHT; ++y)
        for (int x = 0; x < GLYPH_WIDTH; ++x) {
          const std::array<uint8_t, 4> colour = GlyphColour(code);
          std::copy(colour.begin(), colour.end(), font.At((code % 16) * CELL_WIDTH + x, (code / 16) * CELL_HEIGHT + y));
        }
    const std::string path = FixturePath("font.bmp");
    ASSERT_TRUE(WriteTexture(path, font, true));
    const Settings saved = settings;
    settings.mipmapping = false;   // one texel per pixel, exactly
    settings.filtering = false;
    const bool loaded = LoadTexture(path.c_str(), &textureIds[FONT_TEXTURE_INDEX], true);
    settings = saved;
    ASSERT_TRUE(loaded);
    BuildFont();
    ASSERT_NE(fontListBase, 0u);
    glEnable(GL_TEXTURE_2D);
  }
  void TearDown() override {
    FreeFont();
    FreeTexture(&textureIds[FONT_TEXTURE_INDEX]);
  }
};

struct Probe {
  int x, y;
  int code;   // -1: nothing drawn there
};

void ExpectProbes(const char* text, std::initializer_list<Probe> probes) {
  glClear(GL_COLOR_BUFFER_BIT);
  DrawText(10, 100, text, 1, 1, 1, 1);
  for (const Probe& probe : probes)
    EXPECT_EQ(Rgb(ReadPixel(probe.x, probe.y)), probe.code < 0 ? BLACK : Rgb(GlyphColour(probe.code)))
        << "\"" << text << "\" at " << probe.x << ", " << probe.y;
}

TEST_F(FontTest, GlyphsAdvanceTwelveAndOverlap) {
  // The quad of "A" covers columns 10..26, that of "B" starts 12 further at 22.
  ExpectProbes("AB", {{10, 111, 'A'}, {21, 111, 'A'}, {22, 111, 'B'}, {38, 111, 'B'}, {39, 111, -1},
                      {9, 111, -1}, {15, 100, 'A'}, {15, 122, 'A'}, {15, 123, -1}, {15, 99, -1}});
}

TEST_F(FontTest, LineFeedReturnsToTheLineStart) {
  ExpectProbes("AB\nC", {{15, 88, 'C'}, {15, 77, 'C'}, {15, 76, -1}, {27, 88, -1}, {15, 111, 'A'}});
  ExpectProbes("ABC\nD", {{15, 88, 'D'}, {21, 88, 'D'}, {27, 88, -1}});
  ExpectProbes("\n\nE", {{15, 54, 'E'}, {15, 111, -1}});
}

TEST_F(FontTest, EveryByteIsItsOwnCell) {
  for (int code : {32, 255, 200, 1, 127, 128}) {
    const char text[2] = {static_cast<char>(code), 0};
    ExpectProbes(text, {{15, 111, code}});
  }
}

TEST_F(FontTest, ColourTintsAndMatrixStackIsKept) {
  GLint depthBefore = 0, depthAfter = 0;
  GLfloat before[16], after[16];
  glTranslatef(3, 4, 0);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  for (const char* text : {"", "AB\nC"}) {
    DrawText(10, 100, text, 1, 0, 1, 1);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(depthAfter, depthBefore) << text;
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << text;
  }
  // Drawn at (10, 100) plus the caller's translation, green modulated away.
  const std::array<uint8_t, 4> pixel = ReadPixel(13 + 5, 104 + 11);
  EXPECT_EQ(pixel[0], GlyphColour('A')[0]);
  EXPECT_EQ(pixel[1], 0);
}

// The generated fonts of the data folder, rendered for a person to look at.
TEST(GeneratedFonts, RenderEachLanguageSample) {
  if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY";
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  if (!bin) GTEST_SKIP() << "DUNMARROW_BIN_DIR not set";
  ASSERT_TRUE(OpenTestWindow());
  const struct {
    const char* language;
    const char* sample;
  } samples[] = {
      {"English", "Dunmarrow 0123456789\nThe quick brown fox\njumps over the lazy\ndog. SCORE: 12345!?\n(a+b)*c=d; \"x\" 'y'"},
      {"Cestina",
       // Windows-1250: every Czech letter, capitals then small letters.
       "\xC1\xC8\xCF\xC9\xCC\xCD\xD2\xD3\xD8\x8A\x8D\xDA\xD9\xDD\x8E\n"
       "\xE1\xE8\xEF\xE9\xEC\xED\xF2\xF3\xF8\x9A\x9D\xFA\xF9\xFD\x9E\n"
       "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\n\xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3\x64y."},
  };
  int rendered = 0;
  for (const auto& s : samples) {
    const std::string path = std::string(bin) + "/texts/" + s.language + "_font.bmp";
    if (!std::filesystem::exists(path)) continue;
    ResetTestState();
    ASSERT_TRUE(LoadTexture(path.c_str(), &textureIds[FONT_TEXTURE_INDEX], true)) << path;
    BuildFont();
    glClearColor(0.3f, 0.35f, 0.3f, 1);   // a mid tone shows both the glyph and its outline
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawText(4, 220, s.sample, 1, 1, 1, 1);
    DrawText(4, 80, "Menu 1 2 3", 1, 0.8f, 0.2f, 1);
    // Something was drawn: the sample's area is no longer the clear colour everywhere.
    bool changed = false;
    for (int x = 4; x < 200 && !changed; ++x) changed = ReadPixel(x, 230)[0] != ReadPixel(250, 10)[0];
    EXPECT_TRUE(changed) << s.language;
    const std::string shot = (std::filesystem::current_path() / (std::string("font_") + s.language + ".bmp")).string();
    EXPECT_TRUE(SaveFramebuffer(shot));
    FreeFont();
    FreeTexture(&textureIds[FONT_TEXTURE_INDEX]);
    ++rendered;
  }
  if (rendered == 0) GTEST_SKIP() << "no generated font bitmaps in " << bin;
}

}  // namespace

namespace {

std::vector<uint8_t> ReadWindow() {
  std::vector<uint8_t> rgba(TEST_WINDOW_SIZE * TEST_WINDOW_SIZE * 4);
  glFinish();
  glReadPixels(0, 0, TEST_WINDOW_SIZE, TEST_WINDOW_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

TEST_F(FontTest, OneArrayPerTextDrawsTheListsPixels) {
  // The array holds 512 glyphs at a time: the second line crosses from the
  // first batch into the next while in view, the first runs off the right.
  std::string longLines(505, 'W');
  longLines += "\nthe 512th glyph\n\n  falls here ~";
  struct Case {
    const char* name;
    std::string text;
    float x, y;
  } cases[] = {
      {"overlapping glyphs and line feeds", "AB\nC\n\n  D", 10, 100},
      {"a text longer than one batch", longLines, 4, 200},
      {"half units from the origin", "Half 0.5", 10.5f, 60.5f},
  };
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);   // the overlaps show if the order of the glyphs changed
  for (const Case& c : cases) {
    std::vector<uint8_t> pictures[2];
    for (const bool reference : {true, false}) {
      referenceDrawing = reference;
      glClear(GL_COLOR_BUFFER_BIT);
      DrawText(c.x, c.y, c.text.c_str(), 1, 0.8f, 0.6f, 0.7f);
      pictures[reference ? 0 : 1] = ReadWindow();
    }
    referenceDrawing = false;
    EXPECT_TRUE(pictures[0] == pictures[1]) << c.name;
    EXPECT_NE(std::count(pictures[0].begin(), pictures[0].end(), 0), static_cast<long>(pictures[0].size())) << c.name;
  }
  glDisable(GL_BLEND);
}

}  // namespace
