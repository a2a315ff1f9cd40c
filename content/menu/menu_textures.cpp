// The title scene's nine textures: painted surfaces, the backdrop, and the
// title lettering set with FreeType from a Debian font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "content/menu/menu_scene.h"
#include "content/writers/writers.h"

namespace {

constexpr char TITLE_FONT[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
constexpr float PI = 3.14159265f;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
Rgba MixRgba(const Rgba& a, const Rgba& b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Value noise on an integer lattice that wraps at period, so tiles meet without seams.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
}
float Noise(float x, float y, int period, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  return Mix(Mix(at(x0, y0), at(x0 + 1, y0), sx), Mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx), sy);
}
// Fractal noise over u, v in 0..1, tiling.
float Fbm(float u, float v, int basePeriod, int octaves, int seed) {
  float sum = 0, amplitude = 0.5f, total = 0;
  int period = basePeriod;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * Noise(u * period, v * period, period, seed + o);
    total += amplitude;
    amplitude *= 0.5f;
    period *= 2;
  }
  return sum / total;
}

Image Paint(int width, int height, const std::function<Rgba(float u, float v, int x, int y)>& shade) {
  Image image = MakeImage(width, height, 0, 0, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba c = shade((x + 0.5f) / width, (y + 0.5f) / height, x, y);
      uint8_t* p = image.At(x, y);
      p[0] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255));
      p[1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255));
      p[2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255));
      p[3] = static_cast<uint8_t>(std::lround(Clamp01(c.a) * 255));
    }
  }
  return image;
}

Image GroundTexture() {
  return Paint(256, 256, [](float u, float v, int, int) {
    const float soil = Fbm(u, v, 4, 5, 11);
    const float moss = SmoothStep(0.45f, 0.65f, Fbm(u, v, 3, 4, 23));
    const float grit = Fbm(u, v, 32, 2, 37);
    Rgba c = MixRgba({0.2f, 0.15f, 0.1f}, {0.36f, 0.28f, 0.18f}, soil);
    c = MixRgba(c, {0.2f, 0.3f, 0.11f}, moss * 0.8f);
    const float pebble = SmoothStep(0.74f, 0.8f, grit);
    c = MixRgba(c, {0.34f, 0.32f, 0.28f}, pebble * 0.6f);
    return c;
  });
}

Image WaterTexture() {
  return Paint(256, 256, [](float u, float v, int, int) {
    const float n = Fbm(u, v, 4, 4, 51);
    const float ripple = 0.5f + 0.5f * std::sin(2 * PI * (6 * v + 2 * u) + 6.0f * n);
    Rgba c = MixRgba({0.05f, 0.14f, 0.2f}, {0.12f, 0.28f, 0.34f}, n);
    c = MixRgba(c, {0.45f, 0.6f, 0.62f}, std::pow(ripple, 12.0f) * 0.45f);
    return c;
  });
}

// Wrapped around the bottles: s once around (0.5 faces the camera), t from the
// stopper (0) down the neck to the base (1).
Image BottleTexture() {
  return Paint(256, 256, [](float u, float v, int, int) {
    const float grain = Fbm(u, v, 8, 3, 61);
    if (v < 0.1f) return MixRgba({0.42f, 0.27f, 0.14f}, {0.55f, 0.38f, 0.2f}, grain);   // cork
    if (v < 0.14f) return Rgba{0.5f, 0.08f, 0.06f};                                      // wax seal
    Rgba glass{0.55f, 0.68f, 0.6f};
    Rgba c = glass;
    if (v > 0.32f) {
      // The potion fills the body; darker at the bottom.
      c = MixRgba({0.75f, 0.12f, 0.1f}, {0.35f, 0.03f, 0.06f}, SmoothStep(0.32f, 1.0f, v));
      c = MixRgba(c, {0.9f, 0.35f, 0.25f}, 0.25f * grain);
    }
    // A parchment label facing the camera.
    if (v > 0.52f && v < 0.74f && std::fabs(u - 0.5f) < 0.13f) {
      c = MixRgba({0.82f, 0.74f, 0.55f}, {0.68f, 0.58f, 0.4f}, grain);
      if (std::fabs(v - 0.63f) < 0.012f && std::fabs(u - 0.5f) < 0.09f) c = {0.3f, 0.15f, 0.08f};
    }
    // Gloss painted in, left of the facing side, where the lamps shine from.
    const float gloss = std::exp(-std::pow((u - 0.42f) / 0.025f, 2.0f)) * SmoothStep(0.16f, 0.3f, v);
    c = MixRgba(c, {1, 1, 1}, 0.6f * gloss);
    return c;
  });
}

// Four patches of blades across s (one per card), standing on the bottom edge.
Image GrassTexture() {
  constexpr int SIZE = 256;
  std::vector<float> alpha(SIZE * SIZE, 0.0f), shade(SIZE * SIZE, 0.0f);
  uint32_t state = 12345u;
  auto next = [&]() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  for (int blade = 0; blade < 90; ++blade) {
    const float baseX = 6 + next() * (SIZE - 12);
    const float height = SIZE * (0.45f + 0.5f * next());
    const float bend = (next() - 0.5f) * 60.0f;
    const float width = 2.5f + 2.5f * next();
    const float light = 0.5f + 0.5f * next();
    for (int step = 0; step < 200; ++step) {
      const float t = step / 199.0f;
      const float cx = baseX + bend * t * t;
      const float cy = SIZE - 1 - height * t;
      const float w = width * (1.0f - t) + 0.4f;
      for (int x = static_cast<int>(cx - w - 1); x <= static_cast<int>(cx + w + 1); ++x) {
        if (x < 0 || x >= SIZE || cy < 0) continue;
        const float coverage = Clamp01(w - std::fabs(x + 0.5f - cx));
        const int index = static_cast<int>(cy) * SIZE + x;
        if (coverage > alpha[index]) {
          alpha[index] = coverage;
          shade[index] = light * (0.55f + 0.45f * t);
        }
      }
    }
  }
  return Paint(SIZE, SIZE, [&](float, float, int x, int y) {
    const float s = shade[y * SIZE + x];
    Rgba c = MixRgba({0.12f, 0.2f, 0.06f}, {0.5f, 0.62f, 0.22f}, s);
    c.a = alpha[y * SIZE + x];
    return c;
  });
}

// The backdrop spans height 1.2 (t = 0) to -0.9 (t = 1) behind the still life;
// the ground hides it below about t = 0.65.
Image BackgroundTexture() {
  auto ridge = [](float u, int seed, float base, float amplitude) {
    return base - amplitude * Fbm(u, 0.37f * seed, 3, 5, seed);
  };
  return Paint(512, 256, [&](float u, float v, int, int) {
    // Dusk: deep blue above, a dull amber glow low in the sky.
    Rgba c = MixRgba({0.07f, 0.08f, 0.2f}, {0.36f, 0.24f, 0.25f}, SmoothStep(0.0f, 0.5f, v));
    c = MixRgba(c, {0.75f, 0.46f, 0.22f}, SmoothStep(0.35f, 0.55f, v) * 0.8f);
    const float cloud = SmoothStep(0.55f, 0.8f, Fbm(u * 2.0f, v * 4.0f, 3, 5, 71)) * (1.0f - SmoothStep(0.2f, 0.45f, v));
    c = MixRgba(c, {0.3f, 0.25f, 0.35f}, cloud * 0.6f);
    // Far mountains, hazy.
    if (v > ridge(u, 3, 0.5f, 0.14f)) c = MixRgba(c, {0.25f, 0.2f, 0.3f}, 0.85f);
    // A castle on the far hills, right of the middle.
    const float castleX = 0.68f;
    const bool keep = std::fabs(u - castleX) < 0.018f && v > 0.39f;
    const bool wall = std::fabs(u - castleX - 0.035f) < 0.03f && v > 0.45f;
    const bool tower = std::fabs(u - castleX - 0.07f) < 0.01f && v > 0.42f;
    const bool merlon = (std::fabs(u - castleX) < 0.022f && v > 0.375f && std::fmod(u * 512, 6.0f) < 3.0f);
    // Near hills, darker and greener.
    const float nearRidge = ridge(u, 5, 0.63f, 0.12f);
    if ((keep || wall || tower || merlon) && v < nearRidge + 0.05f) c = {0.12f, 0.1f, 0.15f};
    if (v > nearRidge) {
      const float depth = SmoothStep(nearRidge, 1.0f, v);
      c = MixRgba({0.14f, 0.16f, 0.14f}, {0.08f, 0.1f, 0.06f}, depth);
      c = MixRgba(c, {0.2f, 0.24f, 0.16f}, 0.3f * Fbm(u, v, 16, 3, 91));
    }
    // Mist lying in the valley.
    const float mist = std::exp(-std::pow((v - 0.6f) / 0.05f, 2.0f)) * (0.6f + 0.4f * Fbm(u, v, 6, 3, 83));
    c = MixRgba(c, {0.55f, 0.45f, 0.45f}, 0.35f * mist);
    return c;
  });
}

// ---- Lettering ----

struct Coverage {
  int width = 0, height = 0;
  std::vector<float> values;
  float At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return values[y * width + x];
  }
};

struct Typesetter {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool Open() {
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, TITLE_FONT, 0, &face) != 0) {
      std::fprintf(stderr, "menu: cannot open %s\n", TITLE_FONT);
      return false;
    }
    return true;
  }
  ~Typesetter() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Width in pixels of text at the face's current size.
  int Measure(const char* text) {
    int pen = 0;
    for (const char* c = text; *c; ++c) {
      if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x >> 6;
    }
    return pen;
  }
  // Draws text with its baseline at (x, baseline) into coverage.
  void Draw(Coverage& coverage, const char* text, int x, int baseline) {
    int pen = x;
    for (const char* c = text; *c; ++c) {
      if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      for (unsigned row = 0; row < slot->bitmap.rows; ++row) {
        for (unsigned column = 0; column < slot->bitmap.width; ++column) {
          const int px = pen + slot->bitmap_left + static_cast<int>(column);
          const int py = baseline - slot->bitmap_top + static_cast<int>(row);
          if (px < 0 || py < 0 || px >= coverage.width || py >= coverage.height) continue;
          float& value = coverage.values[py * coverage.width + px];
          value = std::max(value, slot->bitmap.buffer[row * slot->bitmap.pitch + column] / 255.0f);
        }
      }
      pen += slot->advance.x >> 6;
    }
  }
};

Coverage MakeCoverage(int width, int height) {
  Coverage coverage;
  coverage.width = width;
  coverage.height = height;
  coverage.values.assign(static_cast<size_t>(width) * height, 0.0f);
  return coverage;
}

Coverage Dilate(const Coverage& source, int radius) {
  Coverage out = MakeCoverage(source.width, source.height);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      float best = 0;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          if (dx * dx + dy * dy > radius * radius + 1) continue;
          best = std::max(best, source.At(x + dx, y + dy));
        }
      }
      out.values[y * out.width + x] = best;
    }
  }
  return out;
}

// Gilded letters: a gold ramp from pale highlight to deep bronze across the
// letters' height, a dark rim and a soft shadow below, for reading over the sky.
Image Gild(const Coverage& ink, int top, int bottom) {
  const Coverage rim = Dilate(ink, 2);
  const Coverage shadow = Dilate(ink, 3);
  return Paint(ink.width, ink.height, [&](float, float, int x, int y) {
    const float t = Clamp01(static_cast<float>(y - top) / std::max(1, bottom - top));
    // Bright band a little above the middle, like light on polished metal.
    const float band = std::exp(-std::pow((t - 0.38f) / 0.12f, 2.0f));
    Rgba gold = MixRgba({0.55f, 0.36f, 0.1f}, {0.98f, 0.83f, 0.42f}, 0.35f + 0.65f * (1.0f - t));
    gold = MixRgba(gold, {1.0f, 0.97f, 0.8f}, 0.7f * band);
    if (t > 0.55f) gold = MixRgba(gold, {0.42f, 0.25f, 0.07f}, SmoothStep(0.55f, 1.0f, t) * 0.6f);
    const float g = ink.At(x, y);
    const float r = rim.At(x, y);
    const float s = shadow.At(x - 2, y - 3) * 0.6f;
    // The gold over a dark rim, as one colour and one coverage.
    const float a = std::max({g, r, s});
    Rgba c = MixRgba({0.12f, 0.07f, 0.02f}, gold, a > 0 ? g / a : 0.0f);
    c.a = a;
    return c;
  });
}

// The title is shown in two quads with a gap of 27 screen pixels between
// them (left: texture x 0..245 at screen 7..251; right: texture x 3..244 at
// screen 278..518; the menu draws both 32 pixels further right, which
// centres the word and leaves these textures as they are). A gap that size inside lowercase lettering splits the
// word, so the name is set in spaced capitals whose every gap is that wide:
// "DUNM" ends in the left quad, "ARROW" starts in the right one, and the hole
// between the quads is just one more of the even spaces.
bool WriteTitle(const std::string& menuDir) {
  Typesetter type;
  if (!type.Open()) return false;
  constexpr int WIDTH = 256, HEIGHT = 64;
  constexpr int LEFT_QUAD_END = 251, RIGHT_QUAD_START = 278;   // screen x
  constexpr int GAP = RIGHT_QUAD_START - LEFT_QUAD_END + 4;    // ink to ink, a little over the hole
  constexpr int SCREEN_LEFT = 9, SCREEN_RIGHT = 516;           // inside the quads' outer edges
  const char* const LEFT_PART = "DUNM";
  const char* const RIGHT_PART = "ARROW";
  // Ink widths and left bearings of the capitals at the current size.
  struct Ink {
    int width, bearing;
  };
  auto inks = [&](const char* text) {
    std::vector<Ink> out;
    for (const char* c = text; *c; ++c) {
      if (FT_Load_Char(type.face, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0) return std::vector<Ink>{};
      out.push_back({static_cast<int>(type.face->glyph->bitmap.width), type.face->glyph->bitmap_left});
    }
    return out;
  };
  auto spanOf = [&](const std::vector<Ink>& part) {
    int span = GAP * (static_cast<int>(part.size()) - 1);
    for (const Ink& ink : part) span += ink.width;
    return span;
  };
  // The largest size at which each part fits its side of the hole and the
  // capitals fit the 50-pixel height of the quads. The capitals are drawn
  // half as tall again as they are wide: tall spaced letters fill the band.
  auto setSize = [&](int width) {
    FT_Set_Pixel_Sizes(type.face, static_cast<FT_UInt>(width), static_cast<FT_UInt>(width * 3 / 2));
  };
  int size = 56;
  for (; size > 16; --size) {
    setSize(size);
    const int ascent = static_cast<int>(type.face->size->metrics.ascender >> 6);
    const std::vector<Ink> left = inks(LEFT_PART), right = inks(RIGHT_PART);
    if (left.empty() || right.empty()) return false;
    if (ascent <= 44 && spanOf(left) <= LEFT_QUAD_END - 2 - SCREEN_LEFT &&
        spanOf(right) <= SCREEN_RIGHT - RIGHT_QUAD_START - 2)
      break;
  }
  setSize(size);
  const std::vector<Ink> left = inks(LEFT_PART), right = inks(RIGHT_PART);
  const int baseline = 44;   // inside rows 1..52, which the quads show
  int capTop = baseline;
  if (FT_Load_Char(type.face, 'D', FT_LOAD_RENDER) == 0) capTop = baseline - type.face->glyph->bitmap_top;
  // Each capital's ink placed at screen x, then drawn into its quad's texture.
  auto drawAt = [&](Coverage& coverage, char letter, const Ink& ink, int screenX, int quadScreenX, int quadTextureX) {
    const char text[2] = {letter, '\0'};
    type.Draw(coverage, text, quadTextureX + (screenX - quadScreenX) - ink.bearing, baseline);
  };
  Coverage leftCoverage = MakeCoverage(WIDTH, HEIGHT), rightCoverage = MakeCoverage(WIDTH, HEIGHT);
  // The left part ends 2 pixels short of its quad's edge, the right part starts 2 pixels into its quad.
  int x = LEFT_QUAD_END - 2 - spanOf(left);
  for (size_t i = 0; i < left.size(); ++i) {
    drawAt(leftCoverage, LEFT_PART[i], left[i], x, 7, 0);
    x += left[i].width + GAP;
  }
  x = RIGHT_QUAD_START + 2;
  for (size_t i = 0; i < right.size(); ++i) {
    drawAt(rightCoverage, RIGHT_PART[i], right[i], x, RIGHT_QUAD_START, 3);
    x += right[i].width + GAP;
  }
  return WriteTexture(menuDir + "kestrune.bmp", Gild(leftCoverage, capTop, baseline), true) &&
         WriteTexture(menuDir + "valdeny.bmp", Gild(rightCoverage, capTop, baseline), true);
}

// The team's mark, shown in pixels 8..99 x 6..97 of 128: a lantern in a ring.
Image TeamLogo() {
  return Paint(128, 128, [](float, float, int x, int y) {
    const float cx = 53.5f, cy = 51.5f;
    const float px = x + 0.5f - cx, py = y + 0.5f - cy;
    const float d = std::hypot(px, py);
    Rgba c{0.08f, 0.09f, 0.12f, 0.0f};
    const float disc = Clamp01(42.0f - d);
    c.a = disc * 0.75f;
    const float ring = Clamp01(2.0f - std::fabs(d - 40.0f));
    // Lantern: a glowing body, a cap and a handle loop.
    const float glow = Clamp01(1.0f - std::hypot(px / 13.0f, (py - 6.0f) / 18.0f));
    const bool body = std::fabs(px) < 11.0f - 0.12f * std::fabs(py - 6.0f) && py > -10.0f && py < 22.0f;
    const bool cap = std::fabs(px) < 14.0f && py > -16.0f && py < -10.0f;
    const bool base = std::fabs(px) < 13.0f && py > 22.0f && py < 27.0f;
    const bool handle = std::fabs(std::hypot(px, py + 20.0f) - 7.0f) < 1.6f && py < -16.0f;
    const bool bars = body && (std::fabs(px) < 1.2f || std::fabs(py - 6.0f) < 1.2f);
    if (body) c = MixRgba({0.95f, 0.6f, 0.2f, 1.0f}, {1.0f, 0.95f, 0.7f, 1.0f}, glow);
    if (cap || base || handle || bars) c = {0.55f, 0.45f, 0.32f, 1.0f};
    if (ring > 0) c = MixRgba(c, {0.75f, 0.62f, 0.35f, 1.0f}, ring);
    return c;
  });
}

// The second mark, shown in pixels 0..151 x 0..74 of 256 x 128: a small
// shield beside the year, set in the title's face.
bool WriteYearLogo(const std::string& menuDir) {
  Typesetter type;
  if (!type.Open()) return false;
  FT_Set_Pixel_Sizes(type.face, 0, 34);
  Coverage year = MakeCoverage(256, 128);
  type.Draw(year, "2026", 52, 50);
  FT_Set_Pixel_Sizes(type.face, 0, 10);
  // Both lines end inside the 151 pixels the quad shows.
  type.Draw(year, "BORDER TALES", 54, 66);
  Image image = Gild(year, 22, 50);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 256; ++x) {
      const float px = x + 0.5f - 24.0f, py = y + 0.5f - 30.0f;
      // Heater shield: straight sides, curved to a point.
      const bool inside = std::fabs(px) < 18.0f && py > -20.0f && (py < 6.0f || std::hypot(std::fabs(px) + 18.0f, py - 6.0f) < 36.0f) && py < 34.0f;
      if (!inside) continue;
      uint8_t* p = image.At(x, y);
      const bool rim = std::fabs(px) > 15.5f || py < -17.5f;
      const bool left = px < 0;
      const Rgba c = rim ? Rgba{0.8f, 0.65f, 0.3f} : (left ? Rgba{0.16f, 0.25f, 0.55f} : Rgba{0.6f, 0.12f, 0.1f});
      p[0] = static_cast<uint8_t>(c.r * 255);
      p[1] = static_cast<uint8_t>(c.g * 255);
      p[2] = static_cast<uint8_t>(c.b * 255);
      p[3] = 255;
    }
  }
  return WriteTexture(menuDir + "bg2003.bmp", image, true);
}

}  // namespace

bool PaintMenuTextures(const ContentContext& context) {
  const std::string menuDir = context.outputDir + "/textures/menu/";
  const bool ok = WriteTexture(menuDir + "ground.bmp", GroundTexture(), false) &&
                  WriteTexture(menuDir + "water.bmp", WaterTexture(), false) &&
                  WriteTexture(menuDir + "bottle.bmp", BottleTexture(), false) &&
                  WriteTexture(menuDir + "grass.bmp", GrassTexture(), true) &&
                  WriteTexture(menuDir + "background.bmp", BackgroundTexture(), false) &&
                  WriteTitle(menuDir) && WriteTexture(menuDir + "team_logo.bmp", TeamLogo(), true) &&
                  WriteYearLogo(menuDir);
  if (!ok) std::fprintf(stderr, "menu: cannot write the textures under %s\n", menuDir.c_str());
  return ok;
}
