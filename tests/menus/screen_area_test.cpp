// The 4:3 area of a window: the rectangle the whole picture is drawn into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "scene/screen_area.h"

namespace {

TEST(ScreenArea, NamedWindowSizes) {
  struct Case {
    int w, h;
    ScreenArea area;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},       {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},     {1280, 720, {160, 0, 960, 720}},
      {1920, 1080, {240, 0, 1440, 1080}}, {1280, 800, {107, 0, 1066, 800}},
      {1280, 1024, {0, 32, 1280, 960}},   {641, 481, {0, 0, 641, 480}},
      // An odd spare width or height: the picture starts at half of it rounded down.
      {1281, 720, {160, 0, 960, 720}},    {1280, 1025, {0, 32, 1280, 960}},
      {3, 3, {0, 0, 3, 2}},               {1, 1000, {0, 500, 1, 0}},
      {0, 480, {0, 0, 0, 0}},             {640, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const ScreenArea a = FourByThreeArea(c.w, c.h);
    EXPECT_EQ(a.x, c.area.x) << c.w << "x" << c.h;
    EXPECT_EQ(a.y, c.area.y) << c.w << "x" << c.h;
    EXPECT_EQ(a.width, c.area.width) << c.w << "x" << c.h;
    EXPECT_EQ(a.height, c.area.height) << c.w << "x" << c.h;
  }
}

TEST(ScreenArea, EverySizeGetsTheLargestCentredFourByThreeInsideIt) {
  for (int w = 1; w <= 2600; w += 7) {
    for (int h = 1; h <= 2000; h += 11) {
      const ScreenArea a = FourByThreeArea(w, h);
      ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= w && a.y + a.height <= h) << w << "x" << h;
      // One side is the window's; the other the 4:3 length rounded down.
      if (a.height == h) {
        ASSERT_EQ(a.width, std::min(w, h * 4 / 3)) << w << "x" << h;
      } else {
        ASSERT_EQ(a.width, w) << w << "x" << h;
        ASSERT_EQ(a.height, w * 3 / 4) << w << "x" << h;
      }
      // Centred: the two bars differ by at most a pixel.
      ASSERT_LE(std::abs((w - a.x - a.width) - a.x), 1) << w << "x" << h;
      ASSERT_LE(std::abs((h - a.y - a.height) - a.y), 1) << w << "x" << h;
    }
  }
}

}  // namespace
