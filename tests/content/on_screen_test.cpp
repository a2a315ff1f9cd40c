// The generated font and heads-up display textures drawn through the game's
// own texture loader and font code in a real 640 x 480 window, laid out as
// the menus and the heads-up display lay them out.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/assets/gl_window.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "assets/texture.h"
#include "settings/settings.h"
#include "tests/content/data_folder.h"

namespace {

constexpr int SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480;

bool OpenWindow() { return OpenGlWindow(SCREEN_WIDTH, SCREEN_HEIGHT); }

// The overlay space of the menus and the heads-up display, with blending.
void SetOverlayState() {
  glViewport(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, SCREEN_WIDTH, 0, SCREEN_HEIGHT, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

void FillRect(float x0, float y0, float x1, float y1, float r, float g, float b) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(r, g, b, 1);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

// A textured quad from (x0, y0) to (x1, y1) showing s0..s1 across and t0 at
// the bottom edge to t1 at the top, as the heads-up display draws its parts.
void TexturedQuad(unsigned int texture, float x0, float y0, float x1, float y1, float s0, float s1, float tBottom,
                  float tTop) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, tBottom);
  glVertex2f(x0, y0);
  glTexCoord2f(s1, tBottom);
  glVertex2f(x1, y0);
  glTexCoord2f(s1, tTop);
  glVertex2f(x1, y1);
  glTexCoord2f(s0, tTop);
  glVertex2f(x0, y1);
  glEnd();
}

struct Frame {
  std::vector<uint8_t> rgb;   // bottom row first, as GL reads it
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * SCREEN_WIDTH + x) * 3]; }
};

Frame ReadFrame() {
  Frame frame;
  frame.rgb.resize(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3);
  glFinish();
  glReadPixels(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
  return frame;
}

// For looking at: DUNMARROW_CONTENT_SHOTS names a folder to save frames in.
void MaybeSave(const Frame& frame, const char* name) {
  const char* folder = std::getenv("DUNMARROW_CONTENT_SHOTS");
  if (!folder || !*folder) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                frame.At(0, SCREEN_HEIGHT - 1 - y), SCREEN_WIDTH * 3);
  SDL_SaveBMP(surface, (std::string(folder) + "/" + name + ".bmp").c_str());
  SDL_FreeSurface(surface);
}

struct Counts {
  int bright = 0, dark = 0;
};

Counts CountIn(const Frame& frame, int x0, int y0, int x1, int y1) {
  Counts counts;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = frame.At(x, y);
      if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++counts.bright;
      if (p[0] < 90 && p[1] < 90 && p[2] < 90) ++counts.dark;
    }
  }
  return counts;
}

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    ASSERT_TRUE(OpenWindow());
    SetOverlayState();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    for (unsigned int& id : loaded) FreeTexture(&id);
    if (fontListBase != 0) FreeFont();
  }
  unsigned int Load(const std::string& relativePath, bool withAlpha) {
    unsigned int id = 0;
    const std::string path = DataFolder() + "/" + relativePath;
    EXPECT_TRUE(LoadTexture(path.c_str(), &id, withAlpha)) << path;
    loaded.push_back(id);
    return id;
  }
  std::vector<unsigned int> loaded;
};

// White ink must show over a black ground and the outline over a white one:
// the menus and messages are drawn over bright sky and dark night alike.
TEST_F(OnScreen, TextReadsOverLightAndDarkGround) {
  for (const char* language : {"English", "Cestina"}) {
    glClear(GL_COLOR_BUFFER_BIT);
    textureIds[FONT_TEXTURE_INDEX] = Load(std::string("texts/") + language + "_font.bmp", true);
    BuildFont();
    FillRect(0, 0, 320, 480, 1, 1, 1);
    FillRect(320, 0, 640, 480, 0, 0, 0);
    const char* sample = "HOW \xC8\xD8\x8A\xDD gjpy";   // capitals with accents and descenders
    DrawText(20, 300, sample, 1, 1, 1, 1);
    DrawText(340, 300, sample, 1, 1, 1, 1);
    // The pages of the menu: every line of the information page.
    const std::vector<std::string> entries = LanguageEntries(language);
    ASSERT_GT(entries.size(), 31u);   // the 33 and the texts after them
    std::string page = entries[31];
    for (char& ch : page)
      if (ch == '|') ch = '\n';
    DrawText(10, 250, page.c_str(), 1, 1, 0.8f, 0.8f);
    const Frame frame = ReadFrame();
    MaybeSave(frame, language);
    const int length = static_cast<int>(std::strlen(sample));
    const Counts overWhite = CountIn(frame, 20, 300, 20 + 12 * length, 323);
    const Counts overBlack = CountIn(frame, 340, 300, 340 + 12 * length, 323);
    EXPECT_GT(overWhite.dark, 150) << language << ": no outline over a light ground";
    EXPECT_GT(overBlack.bright, 150) << language << ": no ink over a dark ground";
    FreeFont();
  }
}

// The panel of one hero as the heads-up display draws it on the right: the
// big bottle mirrored in the corner, three small bottles and a half-full
// life bar rising above the big bottle's neck.
TEST_F(OnScreen, HudPanelShowsTheBottlesInTheirWindows) {
  FillRect(0, 0, 640, 480, 0.35f, 0.55f, 0.35f);
  FillRect(0, 0, 640, 60, 0.45f, 0.35f, 0.2f);
  const unsigned int big = Load("textures/hud/bottle_big.bmp", true);
  const unsigned int little = Load("textures/hud/bottle_little.bmp", true);
  const unsigned int life = Load("textures/hud/life.bmp", false);
  glColor4f(1, 1, 1, 1);
  TexturedQuad(big, 580, 0, 640, 104, 0.773437f, 0.0f, 0.652344f, 0.0f);
  TexturedQuad(big, 0, 0, 60, 104, 0.0f, 0.773437f, 0.652344f, 0.0f);
  for (int i = 0; i < 3; ++i) {
    const float left = 557.0f - 21.0f * i;
    TexturedQuad(little, left, 3, left + 13, 42, 0.0f, 0.8125f, 0.609375f, 0.0f);
  }
  const float g = 1.0f - 75.0f / 150.0f;
  glColor4f(1, 1, 1, 0.3f);
  TexturedQuad(life, 618, 115, 631, 469 - 360 * g, 0.0f, 1.0f, 1.0f, g);
  glColor4f(1, 1, 1, 1);
  TexturedQuad(life, 9, 115, 22, 469 - 360 * 0.2f, 0.0f, 1.0f, 1.0f, 0.2f);
  const Frame frame = ReadFrame();
  MaybeSave(frame, "hud");
  // The painted ground of the same height, far from every panel.
  auto isGround = [&](int x, int y) {
    const uint8_t* p = frame.At(x, y);
    const uint8_t* ground = frame.At(300, y);
    return p[0] == ground[0] && p[1] == ground[1] && p[2] == ground[2];
  };
  // Red liquid in the belly, the scene through the empty corner beside the neck.
  const uint8_t* belly = frame.At(640 - 32, 30);
  EXPECT_GT(belly[0], 2 * belly[1]) << "no liquid in the big bottle";
  EXPECT_TRUE(isGround(582, 100)) << "the big bottle's corner is not see-through";
  // The neck sits under the life bar on both sides.
  EXPECT_FALSE(isGround(640 - 15, 95));
  EXPECT_FALSE(isGround(15, 95));
  // Each small bottle shows something blue, with the scene between them.
  for (int i = 0; i < 3; ++i) {
    const uint8_t* vial = frame.At(557 - 21 * i + 6, 15);
    EXPECT_GT(vial[2], vial[1]) << "small bottle " << i;
    EXPECT_TRUE(isGround(557 - 21 * i - 4, 15)) << "between small bottles " << i;
  }
}

}  // namespace
