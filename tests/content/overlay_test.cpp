// The icon, effect and heads-up display textures: the sizes the loader can
// upload (power-of-two sides, alpha widths of 4n), the companions the game
// asks for, and pictures that respect how the game draws them.
#include <gtest/gtest.h>

#include <string>

#include "tests/content/data_folder.h"

namespace {

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

struct TextureCase {
  const char* path;
  bool withAlpha;   // the game loads an "_a.bmp" companion
};

const TextureCase TEXTURES[] = {
    {"textures/actors/shadow.bmp", false}, {"textures/actors/explosion.bmp", false},
    {"textures/hud/bottle_big.bmp", true}, {"textures/hud/bottle_little.bmp", true},
    {"textures/hud/life.bmp", false},
};

class OverlayTexture : public ::testing::TestWithParam<TextureCase> {};

TEST_P(OverlayTexture, LoadsWithSidesTheGameCanUpload) {
  const TextureCase& texture = GetParam();
  const Bitmap colour = LoadBitmap(DataFolder() + "/" + texture.path);
  ASSERT_TRUE(colour.loaded) << texture.path;
  EXPECT_EQ(colour.bitsPerPixel, 24);
  EXPECT_TRUE(IsPowerOfTwo(colour.width)) << colour.width;
  EXPECT_TRUE(IsPowerOfTwo(colour.height)) << colour.height;
  if (!texture.withAlpha) return;
  std::string companion = texture.path;
  companion.replace(companion.size() - 4, 4, "_a.bmp");
  const Bitmap alpha = LoadBitmap(DataFolder() + "/" + companion);
  ASSERT_TRUE(alpha.loaded) << companion;
  EXPECT_EQ(alpha.bitsPerPixel, 8);
  EXPECT_EQ(alpha.width, colour.width);
  EXPECT_EQ(alpha.height, colour.height);
  EXPECT_EQ(colour.width % 4, 0) << "the alpha merge walks unpadded rows";
}

INSTANTIATE_TEST_SUITE_P(Textures, OverlayTexture, ::testing::ValuesIn(TEXTURES));

TEST(WindowIcon, IsA32PixelColourBitmapWithAPicture) {
  const Bitmap icon = LoadBitmap(DataFolder() + "/textures/icons/icon32.bmp");
  ASSERT_TRUE(icon.loaded);
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_EQ(icon.bitsPerPixel, 24);
  int coloured = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (icon.Rgb(x, y)[0] > 150 || icon.Rgb(x, y)[2] > 150) ++coloured;
  EXPECT_GT(coloured, 200);
}

// The heads-up display shows only a window of each bottle texture: the
// picture must lie inside it, and be there.
TEST(HudBottles, ArePaintedInsideTheirTextureWindows) {
  struct Window {
    const char* companion;
    double s, t;   // the window's right and bottom edges in texture coordinates
  };
  for (const Window& window : {Window{"textures/hud/bottle_big_a.bmp", 0.773437, 0.652344},
                               Window{"textures/hud/bottle_little_a.bmp", 0.8125, 0.609375}}) {
    const Bitmap alpha = LoadBitmap(DataFolder() + "/" + window.companion);
    ASSERT_TRUE(alpha.loaded) << window.companion;
    const int right = static_cast<int>(window.s * alpha.width), bottom = static_cast<int>(window.t * alpha.height);
    int inside = 0, outside = 0;
    for (int y = 0; y < alpha.height; ++y) {
      for (int x = 0; x < alpha.width; ++x) {
        if (alpha.Index(x, y) == 0) continue;
        if (x < right && y < bottom) ++inside;
        else ++outside;
      }
    }
    EXPECT_EQ(outside, 0) << window.companion;
    EXPECT_GT(inside, right * bottom / 3) << window.companion;
    // The bottle stands on the quad's bottom edge and reaches its top.
    int bottomRow = 0, topRow = 0;
    for (int x = 0; x < right; ++x) {
      if (alpha.Index(x, bottom - 4) > 128) ++bottomRow;
      if (alpha.Index(x, 4) > 128) ++topRow;
    }
    EXPECT_GT(bottomRow, 0) << window.companion;
    EXPECT_GT(topRow, 0) << window.companion;
  }
}

// Shadows multiply the frame by one minus their colour and explosions add
// theirs: both must be black at the edges or the quad's square shows.
TEST(EffectTextures, AreBrightInTheMiddleAndBlackAtTheEdges) {
  for (const char* path : {"textures/actors/shadow.bmp", "textures/actors/explosion.bmp"}) {
    const Bitmap image = LoadBitmap(DataFolder() + "/" + path);
    ASSERT_TRUE(image.loaded) << path;
    const int w = image.width, h = image.height;
    for (int i = 0; i < w; ++i) {
      for (int y : {0, h - 1}) {
        const uint8_t* rgb = image.Rgb(i, y);
        EXPECT_LE(rgb[0] + rgb[1] + rgb[2], 6) << path << " at " << i << "," << y;
      }
    }
    for (int i = 0; i < h; ++i) {
      for (int x : {0, w - 1}) {
        const uint8_t* rgb = image.Rgb(x, i);
        EXPECT_LE(rgb[0] + rgb[1] + rgb[2], 6) << path << " at " << x << "," << i;
      }
    }
    const uint8_t* middle = image.Rgb(w / 2, h / 2);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 3 * 200) << path;
  }
}

// The life bar is shown from a life-dependent row down to the bottom row,
// so its bottom must be painted and the colour must not be black anywhere.
TEST(LifeBar, IsOpaqueColourAllTheWayDown) {
  const Bitmap life = LoadBitmap(DataFolder() + "/textures/hud/life.bmp");
  ASSERT_TRUE(life.loaded);
  for (int y = 0; y < life.height; y += life.height / 16) {
    const uint8_t* centre = life.Rgb(life.width / 2, y);
    EXPECT_GT(centre[0], 100) << "row " << y;
  }
}

}  // namespace
