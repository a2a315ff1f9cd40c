// The window icon, the shadow and explosion images and the heads-up display.
// Each picture is painted at a multiple of its size and averaged down, which
// gives clean edges without an image library.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "content/generator/content.h"
#include "content/generator/paint.h"
#include "content/generator/png.h"
#include "content/writers/writers.h"

namespace {

constexpr float PI = 3.14159265f;

// Texture windows the heads-up display maps onto its quads, in pixels of the
// textures painted below (the rest of each texture is never shown).
constexpr int BIG_BOTTLE_WIDTH = 256, BIG_BOTTLE_HEIGHT = 512;
constexpr float BIG_BOTTLE_WINDOW_S = 0.773437f, BIG_BOTTLE_WINDOW_T = 0.652344f;
constexpr int LITTLE_BOTTLE_WIDTH = 64, LITTLE_BOTTLE_HEIGHT = 256;
constexpr float LITTLE_BOTTLE_WINDOW_S = 0.8125f, LITTLE_BOTTLE_WINDOW_T = 0.609375f;
constexpr int LIFE_WIDTH = 32, LIFE_HEIGHT = 256;
constexpr int ICON_SIZE = 32;
constexpr int SHADOW_SIZE = 64;
constexpr int EXPLOSION_SIZE = 256;
constexpr int SUPERSAMPLE = 4;

static_assert(BIG_BOTTLE_WIDTH % 4 == 0 && LITTLE_BOTTLE_WIDTH % 4 == 0, "alpha textures need widths of 4n");

// A fixed pseudo-random sequence, so the painted sparkles are the same on every run.
struct Sequence {
  uint32_t state;   // the generator's whole state
};

// The next value of the sequence, 0 to just below 1.
float NextValue(Sequence& sequence) {
  sequence.state = sequence.state * 1664525u + 1013904223u;
  return static_cast<float>(sequence.state >> 8) / 16777216.0f;
}

bool Save(const ContentContext& context, const char* relativePath, const Canvas& canvas, bool withAlpha,
          Color transparentColor = {0, 0, 0, 0}) {
  const std::string path = context.outputDir + "/" + relativePath;
  if (!WriteTexture(path, ToImage(canvas, transparentColor), withAlpha)) {
    std::fprintf(stderr, "overlay: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// ---- Window icon: a shield halved in the heroes' blue and red with a sword
// laid across it, so that the emblem reads even at 32 pixels.
Canvas PaintIcon(int pixels) {
  const int size = pixels * SUPERSAMPLE;
  const float u = size / 128.0f;   // the drawing below is laid out on 128 units
  Canvas canvas = MakeCanvas(size, size, {0, 0, 0, 1});
  FillShapeOnAllCores(canvas, [&](float x, float y) { return BoxDistance(x, y, 64 * u, 64 * u, 64 * u, 64 * u, 0); },
            [&](float x, float y) {
              const float r = std::hypot(x - 64 * u, y - 60 * u) / (90 * u);
              return MixColor({0.18f, 0.22f, 0.36f, 1}, {0.02f, 0.02f, 0.06f, 1}, Clamp01(r));
            });
  // Heater shield: flat top, straight sides, curved to a point.
  std::vector<std::pair<float, float>> outline;
  outline.push_back({20 * u, 14 * u});
  outline.push_back({108 * u, 14 * u});
  for (int i = 0; i <= 16; ++i) {
    const float a = i / 16.0f;
    outline.push_back({Mix(108, 64, a) * u, (46 + 72 * std::sin(a * PI / 2)) * u});
  }
  for (int i = 1; i < 16; ++i) {
    const float a = 1.0f - i / 16.0f;
    outline.push_back({Mix(20, 64, a) * u, (46 + 72 * std::sin(a * PI / 2)) * u});
  }
  auto shield = [&](float x, float y) { return PolygonDistance(x, y, outline); };
  FillShapeOnAllCores(canvas, [&](float x, float y) { return shield(x, y) - 4 * u; },
            [](float, float) { return Color{0, 0, 0, 0.85f}; });
  FillShapeOnAllCores(canvas, shield, [](float, float) { return Color{0.95f, 0.75f, 0.22f, 1}; });
  FillShapeOnAllCores(canvas, [&](float x, float y) { return shield(x, y) + 8 * u; }, [&](float x, float y) {
    const float light = 1.0f - 0.4f * Clamp01((y - 14 * u) / (100 * u));
    return x < 64 * u ? Color{0.15f * light, 0.38f * light, 1.0f * light, 1}
                      : Color{0.95f * light, 0.12f * light, 0.10f * light, 1};
  });
  FillShapeOnAllCores(canvas, [&](float x, float y) { return CapsuleDistance(x, y, 32 * u, 28 * u, 32 * u, 62 * u, 3 * u); },
            [](float, float) { return Color{1, 1, 1, 0.4f}; });
  // The sword across the shield, point down to the left.
  const float hiltX = 100 * u, hiltY = 24 * u, tipX = 24 * u, tipY = 104 * u;
  const float length = std::hypot(tipX - hiltX, tipY - hiltY);
  const float dirX = (tipX - hiltX) / length, dirY = (tipY - hiltY) / length;
  const float sideX = -dirY, sideY = dirX;
  auto along = [&](float t, float side) {
    return std::pair<float, float>{hiltX + dirX * t + sideX * side, hiltY + dirY * t + sideY * side};
  };
  const std::vector<std::pair<float, float>> blade = {along(10 * u, -6 * u), along(10 * u, 6 * u),
                                                      along(length - 14 * u, 6 * u), along(length, 0),
                                                      along(length - 14 * u, -6 * u)};
  auto bladeDistance = [&](float x, float y) { return PolygonDistance(x, y, blade); };
  FillShapeOnAllCores(canvas, [&](float x, float y) { return bladeDistance(x, y) - 3 * u; },
            [](float, float) { return Color{0, 0, 0, 0.85f}; });
  FillShapeOnAllCores(canvas, bladeDistance, [&](float x, float y) {
    const float side = (x - hiltX) * sideX + (y - hiltY) * sideY;
    return side < 0 ? Color{0.96f, 0.97f, 1.0f, 1} : Color{0.58f, 0.62f, 0.72f, 1};
  });
  // Plain variables, not structured bindings: lambdas below capture them.
  const std::pair<float, float> guardA = along(10 * u, -20 * u);
  const std::pair<float, float> guardB = along(10 * u, 20 * u);
  const std::pair<float, float> pommel = along(-14 * u, 0);
  const float guardAX = guardA.first, guardAY = guardA.second;
  const float guardBX = guardB.first, guardBY = guardB.second;
  const float pommelX = pommel.first, pommelY = pommel.second;
  FillShapeOnAllCores(canvas, [&](float x, float y) { return CapsuleDistance(x, y, guardAX, guardAY, guardBX, guardBY, 8 * u); },
            [](float, float) { return Color{0, 0, 0, 0.85f}; });
  FillShapeOnAllCores(canvas, [&](float x, float y) { return CapsuleDistance(x, y, hiltX, hiltY, pommelX, pommelY, 5 * u); },
            [](float, float) { return Color{0.45f, 0.25f, 0.12f, 1}; });
  FillShapeOnAllCores(canvas, [&](float x, float y) { return CapsuleDistance(x, y, guardAX, guardAY, guardBX, guardBY, 5 * u); },
            [&](float x, float y) {
              const float d = std::hypot(x - guardAX, y - guardAY) / (40 * u);
              return MixColor({1.0f, 0.90f, 0.50f, 1}, {0.75f, 0.48f, 0.12f, 1}, Clamp01(d));
            });
  FillShapeOnAllCores(canvas, [&](float x, float y) { return CircleDistance(x, y, pommelX, pommelY, 10 * u); },
            [](float, float) { return Color{0, 0, 0, 0.85f}; });
  FillShapeOnAllCores(canvas, [&](float x, float y) { return CircleDistance(x, y, pommelX, pommelY, 7 * u); },
            [&](float x, float y) {
              const float d = std::hypot(x - pommelX + 2 * u, y - pommelY + 2 * u) / (9 * u);
              return MixColor({1.0f, 0.95f, 0.6f, 1}, {0.75f, 0.5f, 0.1f, 1}, Clamp01(d));
            });
  return Downsample(canvas, SUPERSAMPLE);
}

// ---- Shadow: the game multiplies the ground by one minus this colour, so
// the middle is white (darkest shadow) and the rim black (no shadow at all).
Canvas PaintShadow() {
  Canvas canvas = MakeCanvas(SHADOW_SIZE, SHADOW_SIZE, {0, 0, 0, 1});
  const float centre = SHADOW_SIZE / 2.0f;
  for (int y = 0; y < SHADOW_SIZE; ++y) {
    for (int x = 0; x < SHADOW_SIZE; ++x) {
      const float r = std::hypot(x + 0.5f - centre, y + 0.5f - centre) / centre;
      const float core = r < 1.0f ? (1.0f - r * r) : 0.0f;
      const float v = core * core * (0.6f + 0.4f * core);   // soft rim, dense middle
      canvas.At(x, y) = {v, v, v, 1};
    }
  }
  return canvas;
}

// ---- Explosion: added onto the frame, so black adds nothing; a white core,
// a blue-violet glow, rays and a ring of sparks, dark at every edge.
Canvas PaintExplosion() {
  Canvas canvas = MakeCanvas(EXPLOSION_SIZE, EXPLOSION_SIZE, {0, 0, 0, 1});
  const float centre = EXPLOSION_SIZE / 2.0f;
  constexpr int RAY_COUNT = 18;
  float rayLength[RAY_COUNT];
  float rayPhase[RAY_COUNT];
  Sequence sequence{0x0D0E0F01u};
  for (int i = 0; i < RAY_COUNT; ++i) {
    rayLength[i] = 0.55f + 0.4f * NextValue(sequence);
    rayPhase[i] = (i + 0.3f * (NextValue(sequence) - 0.5f)) * 2.0f * PI / RAY_COUNT;
  }
  for (int y = 0; y < EXPLOSION_SIZE; ++y) {
    for (int x = 0; x < EXPLOSION_SIZE; ++x) {
      const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
      const float r = std::hypot(dx, dy) / centre;
      const float angle = std::atan2(dy, dx);
      float rays = 0.0f;
      for (int i = 0; i < RAY_COUNT; ++i) {
        float difference = std::fabs(std::remainder(angle - rayPhase[i], 2.0f * PI));
        const float width = 0.10f * (1.0f - r) + 0.01f;
        const float across = std::exp(-(difference * difference) / (width * width));
        const float along = Clamp01(1.0f - r / rayLength[i]);
        rays = std::max(rays, across * along * along);
      }
      const float core = std::exp(-r * r / 0.012f);
      const float glow = std::exp(-r * r / 0.09f);
      const float ringDistance = (r - 0.62f) / 0.045f;
      const float ring = 0.55f * std::exp(-ringDistance * ringDistance);
      const float fade = 1.0f - SmoothStep(0.82f, 0.98f, r);   // the quad's edges stay black
      Color& pixel = canvas.At(x, y);
      pixel.r = Clamp01((core + 0.35f * glow + 0.55f * rays + 0.45f * ring) * fade);
      pixel.g = Clamp01((core + 0.55f * glow + 0.75f * rays + 0.80f * ring) * fade);
      pixel.b = Clamp01((core + 0.95f * glow + 1.00f * rays + 1.00f * ring) * fade);
    }
  }
  // Sparks scattered through the burst.
  for (int i = 0; i < 60; ++i) {
    const float angle = NextValue(sequence) * 2.0f * PI;
    const float radius = (0.15f + 0.65f * NextValue(sequence)) * centre;
    const float sx = centre + radius * std::cos(angle), sy = centre + radius * std::sin(angle);
    const float sparkRadius = 1.5f + 2.5f * NextValue(sequence);
    const Color tint = NextValue(sequence) < 0.5f ? Color{0.8f, 0.9f, 1.0f, 1} : Color{0.9f, 0.6f, 1.0f, 1};
    for (int y = static_cast<int>(sy - 8); y <= static_cast<int>(sy + 8); ++y) {
      for (int x = static_cast<int>(sx - 8); x <= static_cast<int>(sx + 8); ++x) {
        const float d = std::hypot(x + 0.5f - sx, y + 0.5f - sy) / sparkRadius;
        AddPixel(canvas, x, y, tint, std::exp(-d * d));
      }
    }
  }
  return canvas;
}

// ---- Glass bottles: a glass body (shape distance < 0), liquid below a level,
// a dark rim so they read over any scene, highlights and a cork.
struct BottleShape {
  float neckX, neckHalfWidth, neckTop;   // pixels
  float bodyX, bodyY, bodyRadius;        // the round belly
  float bodyHalfWidth, bodyHalfHeight;   // a rounded box blended with the belly; 0 for none
  float bottom;                          // flat bottom edge
  float shoulder;                        // how round the neck meets the body
  float glass;                           // thickness of the glass wall
  float level;                           // top of the liquid
  float corkTop, corkBottom, corkHalfWidth;
  Color liquidTop, liquidBottom;
};

float BottleDistance(const BottleShape& shape, float x, float y) {
  float body = CircleDistance(x, y, shape.bodyX, shape.bodyY, shape.bodyRadius);
  if (shape.bodyHalfWidth > 0) {
    body = std::min(body, BoxDistance(x, y, shape.bodyX, shape.bodyY, shape.bodyHalfWidth, shape.bodyHalfHeight,
                                      shape.bodyHalfWidth * 0.6f));
  }
  body = std::max(body, y - shape.bottom);
  const float neckBottom = shape.bodyY;
  const float neck = BoxDistance(x, y, shape.neckX, (shape.neckTop + neckBottom) / 2, shape.neckHalfWidth,
                                 (neckBottom - shape.neckTop) / 2, shape.neckHalfWidth * 0.3f);
  return SmoothUnion(body, neck, shape.shoulder);
}

Canvas PaintBottle(int width, int height, float windowWidth, float windowHeight, const BottleShape& shape,
                   float rimWidth) {
  Canvas canvas = MakeCanvas(width, height, {0, 0, 0, 0});
  auto outer = [&](float x, float y) { return BottleDistance(shape, x, y); };
  auto inner = [&](float x, float y) { return BottleDistance(shape, x, y) + shape.glass; };
  const float lightX = shape.bodyX - shape.bodyRadius * 0.45f, lightY = shape.bodyY - shape.bodyRadius * 0.4f;
  // Dark rim and the glass wall.
  FillShape(canvas, [&](float x, float y) { return outer(x, y) - rimWidth; },
            [](float, float) { return Color{0.02f, 0.03f, 0.05f, 0.75f}; });
  FillShape(canvas, outer, [&](float x, float) {
    const float across = Clamp01((x - (shape.bodyX - shape.bodyRadius)) / (2 * shape.bodyRadius));
    return MixColor({0.80f, 0.92f, 0.95f, 0.80f}, {0.35f, 0.50f, 0.60f, 0.85f}, across);
  });
  // The empty inside: faintly tinted glass seen through.
  FillShape(canvas, inner, [](float, float) { return Color{0.70f, 0.85f, 0.90f, 0.22f}; });
  // Liquid, shaded round with a glow towards the light.
  FillShape(canvas, [&](float x, float y) { return std::max(inner(x, y), shape.level - y); },
            [&](float x, float y) {
              const float depth = Clamp01((y - shape.level) / (shape.bottom - shape.level));
              Color color = MixColor(shape.liquidTop, shape.liquidBottom, depth);
              const float edge = Clamp01(std::hypot(x - shape.bodyX, y - shape.bodyY) / shape.bodyRadius);
              const float shade = 1.0f - 0.45f * edge * edge;
              const float glow = 0.35f * std::exp(-std::pow(std::hypot(x - lightX, y - lightY) / shape.bodyRadius, 2) * 3);
              color.r = Clamp01(color.r * shade + glow);
              color.g = Clamp01(color.g * shade + glow * 0.7f);
              color.b = Clamp01(color.b * shade + glow * 0.7f);
              color.a = 0.93f;
              return color;
            });
  // The surface: a bright meniscus line.
  FillShape(canvas,
            [&](float x, float y) { return std::max(inner(x, y), std::fabs(y - shape.level - shape.glass * 0.4f) - shape.glass * 0.35f); },
            [&](float, float) {
              return MixColor(shape.liquidTop, {1, 1, 1, 1}, 0.55f);
            });
  // Bubbles rising in the liquid.
  Sequence sequence{0xB0771Eu + static_cast<uint32_t>(width)};
  for (int i = 0; i < 7; ++i) {
    const float bx = shape.bodyX + (NextValue(sequence) - 0.5f) * shape.bodyRadius * 1.1f;
    const float by = Mix(shape.level + shape.glass * 3, shape.bottom - shape.glass * 3, NextValue(sequence));
    const float br = shape.glass * (0.4f + 0.6f * NextValue(sequence));
    if (inner(bx, by) > -br) continue;
    FillShapeIn(canvas, bx - 2 * br, by - 2 * br, bx + 2 * br, by + 2 * br,
                [&](float x, float y) { return std::fabs(CircleDistance(x, y, bx, by, br)) - br * 0.25f; },
              [](float, float) { return Color{1, 1, 1, 0.55f}; });
  }
  // Highlights: a long curved streak on the belly and a short one on the neck.
  const float streakRadius = shape.bodyRadius - shape.glass * 2.2f;
  for (int i = 0; i < 24; ++i) {
    const float a0 = PI * (1.05f + 0.4f * i / 24.0f), a1 = PI * (1.05f + 0.4f * (i + 1) / 24.0f);
    const float thickness = shape.glass * 0.55f * std::sin(PI * (i + 0.5f) / 24.0f);
    const float ax = shape.bodyX + streakRadius * std::cos(a0), ay = shape.bodyY + streakRadius * std::sin(a0);
    const float bx = shape.bodyX + streakRadius * std::cos(a1), by = shape.bodyY + streakRadius * std::sin(a1);
    FillShapeIn(canvas, std::min(ax, bx) - thickness - 1, std::min(ay, by) - thickness - 1,
                std::max(ax, bx) + thickness + 1, std::max(ay, by) + thickness + 1,
                [&](float x, float y) { return CapsuleDistance(x, y, ax, ay, bx, by, thickness); },
                [](float, float) { return Color{1, 1, 1, 0.5f}; });
  }
  FillShape(canvas,
            [&](float x, float y) {
              return CapsuleDistance(x, y, lightX + shape.glass, lightY + shape.glass * 0.5f, lightX + shape.glass, lightY + shape.glass * 0.5f,
                                     shape.glass * 0.9f);
            },
            [](float, float) { return Color{1, 1, 1, 0.8f}; });
  const float neckHighlightX = shape.neckX - shape.neckHalfWidth + shape.glass * 1.6f;
  FillShape(canvas,
            [&](float x, float y) {
              return CapsuleDistance(x, y, neckHighlightX, shape.corkBottom + shape.glass * 2, neckHighlightX,
                                     shape.corkBottom + (shape.bodyY - shape.bodyRadius - shape.corkBottom) * 0.8f,
                                     shape.glass * 0.45f);
            },
            [](float, float) { return Color{1, 1, 1, 0.6f}; });
  // Cork with a lip of glass around the neck's mouth.
  FillShape(canvas,
            [&](float x, float y) {
              return BoxDistance(x, y, shape.neckX, shape.corkBottom, shape.neckHalfWidth + shape.glass * 0.8f, shape.glass * 0.9f,
                                 shape.glass * 0.8f) - rimWidth;
            },
            [](float, float) { return Color{0.02f, 0.03f, 0.05f, 0.75f}; });
  FillShape(canvas,
            [&](float x, float y) {
              return BoxDistance(x, y, shape.neckX, (shape.corkTop + shape.corkBottom) / 2, shape.corkHalfWidth,
                                 (shape.corkBottom - shape.corkTop) / 2, shape.corkHalfWidth * 0.35f) - rimWidth;
            },
            [](float, float) { return Color{0.05f, 0.03f, 0.02f, 0.85f}; });
  FillShape(canvas,
            [&](float x, float y) {
              return BoxDistance(x, y, shape.neckX, (shape.corkTop + shape.corkBottom) / 2, shape.corkHalfWidth,
                                 (shape.corkBottom - shape.corkTop) / 2, shape.corkHalfWidth * 0.35f);
            },
            [&](float x, float y) {
              const float across = (x - shape.neckX) / shape.corkHalfWidth;   // -1..1
              const float grain = 0.08f * std::sin(y * 0.9f + 3.0f * std::sin(x * 0.3f)) +
                                  0.05f * std::sin(x * 1.7f + y * 0.2f);
              const float light = 1.0f - 0.35f * (across + 1.0f) * 0.5f + grain;
              return Color{0.72f * light, 0.50f * light, 0.30f * light, 1};
            });
  FillShape(canvas,
            [&](float x, float y) {
              return BoxDistance(x, y, shape.neckX, shape.corkBottom, shape.neckHalfWidth + shape.glass * 0.8f, shape.glass * 0.9f,
                                 shape.glass * 0.8f);
            },
            [](float, float y) { return Color{0.75f + 0.002f * y, 0.88f, 0.92f, 0.9f}; });
  // Nothing may spill outside the part of the texture the game shows.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x >= windowWidth || y >= windowHeight) canvas.At(x, y) = {0, 0, 0, 0};
  return canvas;
}

// The big bottle's neck sits where the life bar rises out of it: the bar is
// drawn 9 to 22 units in from the panel's edge on a bottle 60 units wide.
Canvas PaintBigBottle() {
  const float windowWidth = BIG_BOTTLE_WIDTH * BIG_BOTTLE_WINDOW_S;     // 198 pixels
  const float windowHeight = BIG_BOTTLE_HEIGHT * BIG_BOTTLE_WINDOW_T;   // 334 pixels
  const float unitsToPixels = windowWidth / 60.0f;
  BottleShape shape;
  shape.neckX = 15.5f * unitsToPixels;
  shape.neckHalfWidth = 26.0f;
  shape.neckTop = 30.0f;
  shape.bodyX = 108.0f;
  shape.bodyY = 246.0f;
  shape.bodyRadius = 86.0f;   // reaches past the flat bottom, which cuts it
  shape.bodyHalfWidth = 0.0f;
  shape.bodyHalfHeight = 0.0f;
  shape.bottom = windowHeight - 6.0f;
  shape.shoulder = 34.0f;
  shape.glass = 7.0f;
  shape.level = 200.0f;
  shape.corkTop = 6.0f;
  shape.corkBottom = 46.0f;
  shape.corkHalfWidth = 21.0f;
  shape.liquidTop = {0.95f, 0.12f, 0.10f, 1};
  shape.liquidBottom = {0.45f, 0.02f, 0.05f, 1};
  return PaintBottle(BIG_BOTTLE_WIDTH, BIG_BOTTLE_HEIGHT, windowWidth, windowHeight, shape, 3.0f);
}

Canvas PaintLittleBottle() {
  const float windowWidth = LITTLE_BOTTLE_WIDTH * LITTLE_BOTTLE_WINDOW_S;     // 52 pixels
  const float windowHeight = LITTLE_BOTTLE_HEIGHT * LITTLE_BOTTLE_WINDOW_T;   // 156 pixels
  BottleShape shape;
  shape.neckX = windowWidth / 2;
  shape.neckHalfWidth = 8.0f;
  shape.neckTop = 14.0f;
  shape.bodyX = windowWidth / 2;
  shape.bodyY = 106.0f;
  shape.bodyRadius = 22.0f;
  shape.bodyHalfWidth = 21.0f;
  shape.bodyHalfHeight = 48.0f;   // reaches past the flat bottom, which cuts it
  shape.bottom = windowHeight - 3.0f;
  shape.shoulder = 10.0f;
  shape.glass = 3.0f;
  shape.level = 76.0f;
  shape.corkTop = 2.0f;
  shape.corkBottom = 22.0f;
  shape.corkHalfWidth = 8.5f;
  shape.liquidTop = {0.45f, 0.55f, 1.0f, 1};
  shape.liquidBottom = {0.22f, 0.08f, 0.65f, 1};
  return PaintBottle(LITTLE_BOTTLE_WIDTH, LITTLE_BOTTLE_HEIGHT, windowWidth, windowHeight, shape, 2.5f);
}

// ---- Life bar: the display shows its lower part, from the life fraction to
// the bottom, so the colour deepens towards the bottom and the notches stay
// put on screen as the bar shrinks. The bar is laid over the scene at 30 % in
// high detail, where a mid-tone vanishes into grass or stone: it is painted in
// the extremes instead. A black rim darkens any bright ground around it, a
// hot, nearly white core lifts any dark one (night, water), and the gold
// frame between them reads over both.
Canvas PaintLife() {
  Canvas canvas = MakeCanvas(LIFE_WIDTH, LIFE_HEIGHT, {0, 0, 0, 1});
  constexpr int RIM = 4;     // texture pixels of black at each side (about 1.6 on screen)
  constexpr int FRAME = 3;   // texture pixels of gold inside the rim
  constexpr int NOTCHES = 10;
  for (int y = 0; y < LIFE_HEIGHT; ++y) {
    const float t = (y + 0.5f) / LIFE_HEIGHT;
    for (int x = 0; x < LIFE_WIDTH; ++x) {
      const float across = (x + 0.5f) / LIFE_WIDTH;
      const int fromEdge = std::min(x, LIFE_WIDTH - 1 - x);
      Color color;
      if (fromEdge < RIM || y >= LIFE_HEIGHT - RIM) {
        color = {0.0f, 0.0f, 0.0f, 1};
      } else if (fromEdge < RIM + FRAME || y >= LIFE_HEIGHT - RIM - FRAME) {
        const float bevel = x < LIFE_WIDTH / 2 ? 1.0f : 0.8f;
        color = {1.0f * bevel, 0.86f * bevel, 0.35f * bevel, 1};
      } else {
        const Color top{1.0f, 0.9f, 0.55f, 1}, bottom{1.0f, 0.12f, 0.05f, 1};
        color = MixColor(top, bottom, std::pow(t, 0.8f));
        // Round like a filled glass tube: a white band left of the middle.
        const float shine = std::exp(-std::pow((across - 0.4f) / 0.1f, 2));
        color.r = Clamp01(color.r + 0.6f * shine);
        color.g = Clamp01(color.g + 0.6f * shine);
        color.b = Clamp01(color.b + 0.6f * shine);
        const float notch = std::fmod(y + 0.5f, static_cast<float>(LIFE_HEIGHT) / NOTCHES);
        if (notch < 2.5f && y > 2) color = {color.r * 0.45f, color.g * 0.2f, color.b * 0.2f, 1};
      }
      canvas.At(x, y) = color;
    }
  }
  return canvas;
}

}  // namespace

bool GenerateOverlay(const ContentContext& context) {
  return Save(context, "textures/icons/icon32.bmp", PaintIcon(ICON_SIZE), false) &&
         Save(context, "textures/actors/shadow.bmp", PaintShadow(), false) &&
         Save(context, "textures/actors/explosion.bmp", PaintExplosion(), false) &&
         Save(context, "textures/hud/bottle_big.bmp", PaintBigBottle(), true) &&
         Save(context, "textures/hud/bottle_little.bmp", PaintLittleBottle(), true) &&
         Save(context, "textures/hud/life.bmp", PaintLife(), false);
}

// The same emblem for the desktop's icon theme, where PNG is the format.
bool GenerateDesktopIcon(const ContentContext& context, int size) {
  const std::string path = context.outputDir + "/icons/hicolor/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/dunmarrow.png";
  if (!WritePng(path, ToImage(PaintIcon(size)))) {
    std::fprintf(stderr, "overlay: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool GenerateDesktopIcons(const ContentContext& context) {
  for (int size : DESKTOP_ICON_SIZES)
    if (!GenerateDesktopIcon(context, size)) return false;
  return true;
}
