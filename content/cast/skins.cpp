// Painted by code: each texture window is shaded by a small function of its
// own coordinates (u across, v down, both 0..1), with deterministic noise.
#include "content/cast/skins.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "content/cast/cast.h"

namespace {

// Channels stay as unclamped floats while a shader stacks its layers, so a highlight may push one
// past 255 and a later shade can still bring it back. PaintRect clamps once, at the end.
struct Rgb {
  float r, g, b;   // 0..255
};

// w = 0 gives a and w = 1 gives b. The weight is not clamped, so a value outside 0..1 extrapolates
// past the two colours.
Rgb Mix(Rgb a, Rgb b, float w) { return {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w}; }
Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Value noise from a fixed hash: the same picture on every build.
float Hash(int x, int y, int seed) {
  // The sums and products are unsigned so that they wrap modulo 2^32, which is well defined; the
  // same arithmetic on int would overflow. Negative coordinates convert to large unsigned values
  // and still hash consistently.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // The low 24 bits divided by 2^24 - 1 give a value from 0 to 1 with both ends possible. A float
  // holds 24-bit integers exactly, so nothing is lost before the division.
  return (h & 0xffffff) / 16777215.0f;
}
float Noise(float x, float y, int seed) {
  // floor is needed because a plain cast rounds toward zero. For x = -0.25 floor gives cell -1 and
  // fx = 0.75, while a cast would give cell 0 and fx = -0.25, outside the range the blend expects.
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // The smoothing curve keeps 0 and 1 in place but has zero slope there, so neighbouring cells
  // join without a visible crease. For example 0.25 becomes 0.0625 * 2.5 = 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  // Blends along x on the upper and lower cell edges, then between those two results by fy. Being
  // a weighted average of four hashes, the result stays within 0..1.
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// The weights add up to 1, so the sum keeps the 0..1 range that the thresholds and brightness
// ranges below count on. It uses seed, seed + 1 and seed + 2, so two calls whose seeds differ by
// one share noise fields, though at different scales.
float Fbm(float x, float y, int seed) {
  return 0.5f * Noise(x, y, seed) + 0.3f * Noise(x * 2.1f, y * 2.1f, seed + 1) + 0.2f * Noise(x * 4.3f, y * 4.3f, seed + 2);
}

using Shader = std::function<Rgb(float u, float v, float x, float y)>;   // x, y: pixels in the window

// Runs shade once per pixel of the window and writes the result. The window's corners are
// fractions of the image and must lie within 0..1, because the pixel indices are passed on without
// a check.
void PaintRect(Image& image, UvRect r, const Shader& shade) {
  // Both edges are truncated the same way and the far edge is excluded, so windows that share an
  // edge neither overlap nor leave a gap. With a width of 128, an edge at 0.5 ends one window at
  // pixel 63 and starts the next at 64.
  int x0 = static_cast<int>(r.s0 * image.width), x1 = static_cast<int>(r.s1 * image.width);
  int y0 = static_cast<int>(r.t0 * image.height), y1 = static_cast<int>(r.t1 * image.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Sampling at pixel centres keeps u and v strictly between 0 and 1: a window 64 pixels wide
      // runs from 0.0078 to 0.9922. An empty window never gets here, so the division by its size
      // cannot be by zero.
      float u = (x - x0 + 0.5f) / (x1 - x0), v = (y - y0 + 0.5f) / (y1 - y0);
      Rgb c = shade(u, v, static_cast<float>(x - x0), static_cast<float>(y - y0));
      uint8_t* p = image.At(x, y);
      // The clamp has to come before the cast, since converting a float outside the range of
      // uint8_t is undefined. The fraction is dropped, not rounded.
      p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 255.0f));
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 255.0f));
      p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 255.0f));
      p[3] = 255;
    }
}

// Includes a and excludes b, so bands that share a limit do not overlap. The result is a float
// used as a flag, which is why callers compare it with 0.
float Band(float v, float a, float b) { return v >= a && v < b ? 1.0f : 0.0f; }
// The radii are in u and v units, not pixels, so equal radii look stretched in a window that is
// not square. Neither radius may be zero.
float Disc(float u, float v, float cu, float cv, float ru, float rv) {
  float du = (u - cu) / ru, dv = (v - cv) / rv;
  return du * du + dv * dv < 1 ? 1.0f : 0.0f;
}

// Cloth: weave and soft folds.
Rgb Cloth(Rgb base, float x, float y, float u, int seed) {
  // A checkerboard of single pixels, darker by 0.04 on every other one. PaintRect passes whole
  // pixel offsets from 0 up, so the remainder is never negative.
  float weave = ((static_cast<int>(x) + static_cast<int>(y)) % 2) * 0.04f;
  // The noise changes quickly across and very slowly down (one cell per 20 pixels), which
  // stretches it into vertical folds. Using u across keeps the number of folds the same whatever
  // the window's width. Brightness runs from 0.85 to 1.10 before the weave is taken off.
  float folds = 0.85f + 0.25f * Fbm(u * 6, y * 0.05f, seed);
  return Scale(base, folds - weave);
}
Rgb Leather(Rgb base, float x, float y, int seed) {
  float n = Fbm(x * 0.15f, y * 0.15f, seed);
  // Noise cells 2 pixels wide and 20 tall give long thin marks, and only the peaks above 0.82 show
  // as scratches.
  float scratch = Noise(x * 0.5f, y * 0.05f, seed + 7) > 0.82f ? 0.8f : 1.0f;
  return Scale(base, (0.75f + 0.45f * n) * scratch);
}
Rgb Metal(Rgb base, float u, float v, float x, float y, int seed) {
  // The sheen peaks at 1.25 for u = 0.25 and bottoms out at 0.75 for u = 0.75; cubing narrows the
  // bright part, so u = 0.5 gives only 0.81. It makes one full turn over the window, so its values
  // at u = 0 and u = 1 match where a wrapped part closes.
  float sheen = 0.75f + 0.5f * std::pow(std::sin(u * PI * 2) * 0.5f + 0.5f, 3.0f);
  // Stretched along x and fine along y, so the streaks run across the window.
  float brushed = 0.92f + 0.12f * Noise(x * 0.1f, y * 1.5f, seed);
  (void)v;
  return Scale(base, sheen * brushed);
}
Rgb Wood(Rgb base, float x, float y, int seed) {
  // The stripes repeat about every 7 pixels (2 pi / 0.9). The noise shifts their phase by up to 6
  // radians, almost a whole stripe, which bends the straight lines into grain.
  float grain = std::sin(x * 0.9f + 6 * Fbm(x * 0.05f, y * 0.02f, seed));
  return Scale(base, 0.8f + 0.18f * grain + 0.1f * Noise(x * 0.3f, y * 0.3f, seed + 3));
}
Rgb SkinTone(Rgb base, float x, float y, int seed) { return Scale(base, 0.93f + 0.1f * Fbm(x * 0.2f, y * 0.2f, seed)); }

// Rivets along a row: a bright dot with a dark rim.
Rgb Rivets(Rgb c, float u, float v, float rowV, int count, float size) {
  for (int i = 0; i < count; ++i) {
    float cu = (i + 0.5f) / count;
    // Distances are measured in units of one rivet's cell, so the dot shrinks as count grows. With
    // 12 rivets and size 0.04 the 0.18 limit is 0.015 in u and 0.0144 in v, nearly equal fractions
    // of the window. Even the 0.24 rim stays inside the half cell of 0.5, so neighbours cannot
    // touch.
    float d = std::hypot((u - cu) * count, (v - rowV) / size * 0.5f);
    // The centre is the pure highlight and the dot's border is already 60% the surface colour,
    // which makes it look domed.
    if (d < 0.18f) return Mix(Rgb{230, 225, 210}, c, d / 0.18f * 0.6f);
    if (d < 0.24f) return Scale(c, 0.5f);
  }
  return c;
}

// The colours and seed have no defaults, so a look that leaves one unset hands an indeterminate
// value to the painters. Whoever builds a Look must fill all of them, even those its flags seem to
// make irrelevant; the flags alone default to off.
struct Look {
  Rgb tunic, trousers, boots, belt, buckle, skin, hair, eyes, sleeve, bracer;
  int seed;
  bool rags = false, ghost = false, plate = false, fur = false, beard = false, stubble = false, emblem = false;
};

// In each window the later statements paint over the earlier ones, so the order of the ifs is the
// order of the layers. The lambdas capture by reference, which works because PaintRect runs them
// before it returns.
Image PaintBody(const Look& k) {
  Image img = MakeImage(256, 256, 0, 0, 0);
  PaintRect(img, skin::TORSO, [&](float u, float v, float x, float y) {
    Rgb c;
    // Plate returns from inside this branch, so the emblem, patches, lacing and collar below apply
    // to cloth and fur only.
    if (k.plate) {
      c = Metal(k.tunic, u, v, x, y, k.seed);
      if (std::fabs(u - 0.5f) < 0.01f) c = Scale(c, 1.3f);                 // ridge down the breastplate
      if (Band(v, 0.0f, 0.12f) > 0) c = Scale(k.buckle, 0.9f);            // gorget trim
      c = Rivets(c, u, v, 0.2f, 12, 0.04f);
      return c;
    }
    // Fur is the leather pattern with its coordinates multiplied, which shrinks the mottling to a
    // finer grain, more so down than across.
    c = k.fur ? Leather(k.tunic, x * 2, y * 3, k.seed) : Cloth(k.tunic, x, y, u, k.seed);
    if (k.emblem) {
      // A gold sun on the chest, a baldric from the right shoulder to the left hip.
      float du = (u - 0.5f) * 4.0f, dv = (v - 0.45f) * 1.3f;
      // du and dv were stretched by 4 and 1.3, so a radius of 0.26 covers 0.065 of the window
      // across and 0.2 down.
      float r = std::sqrt(du * du + dv * dv), a = std::atan2(dv, du);
      // cos(8a) has eight peaks around the circle, giving eight rays between radius 0.16 and 0.26.
      // The else branch then darkens the gaps between the rays and a thin ring out to 0.3, so the
      // sun stands off the cloth.
      if (r < 0.16f || (r < 0.26f && std::cos(a * 8) > 0.3f)) c = Scale(k.buckle, 0.95f + 0.1f * Noise(x, y, 2));
      else if (r < 0.3f) c = Scale(c, 0.75f);
      float strap = (u - 0.5f) - (0.62f - v) * 0.35f;   // front: shoulder high at u < 0.5
      if (std::fabs(strap + 0.12f) < 0.03f && u > 0.25f && u < 0.75f) c = Leather(k.belt, x, y, k.seed + 12);
      if (v > 0.9f && static_cast<int>(x) % 4 < 2) c = Scale(k.buckle, 0.8f);   // hem braid
    }
    if (k.rags && Fbm(x * 0.08f, y * 0.08f, k.seed + 9) > 0.62f) c = Scale(k.trousers, 0.8f);   // patches
    if (std::fabs(u - 0.5f) < 0.012f && v < 0.45f) c = Scale(c, 0.55f);    // neck opening lacing
    // Drawn after the dark slit and wider than it, so the laces cross over it: two pixel rows out
    // of every eight.
    if (std::fabs(u - 0.5f) < 0.03f && v < 0.4f && static_cast<int>(y) % 8 < 2) c = Rgb{200, 180, 140};
    if (Band(v, 0.0f, 0.1f) > 0) c = Scale(c, 0.7f);                        // collar hem
    return c;
  });
  PaintRect(img, skin::ABDOMEN, [&](float u, float v, float x, float y) {
    Rgb c = k.plate ? Metal(k.tunic, u, v, x, y, k.seed + 1) : Cloth(k.tunic, x, y, u, k.seed + 1);
    if (k.plate && Band(v, 0.45f, 0.55f) > 0) c = Scale(c, 0.6f);             // lames
    return c;
  });
  PaintRect(img, skin::HIPS, [&](float u, float v, float x, float y) {
    Rgb c = k.plate ? Metal(k.trousers, u, v, x, y, k.seed + 2) : Cloth(k.trousers, x, y, u, k.seed + 2);
    // The tunic takes the top of the window down to 0.45, and the belt then covers 0.25 to 0.45.
    // What remains is tunic above the belt and trousers below, with the join hidden at the belt's
    // lower edge. Moving one limit means moving the other.
    if (v < 0.45f) c = k.plate ? Metal(k.tunic, u, v, x, y, k.seed) : Cloth(k.tunic, x, y, u, k.seed + 3);
    if (Band(v, 0.25f, 0.45f) > 0) {                                          // belt with buckle
      c = Leather(k.belt, x, y, k.seed + 4);
      if (std::fabs(v - 0.35f) > 0.08f) c = Scale(c, 0.7f);
      // The buckle is a frame: within 0.035 of the middle it is metal, except for a smaller
      // opening of 0.02 by 0.05 where dark belt shows through.
      if (std::fabs(u - 0.5f) < 0.035f) c = std::fabs(u - 0.5f) < 0.02f && std::fabs(v - 0.35f) < 0.05f ? Scale(k.belt, 0.5f) : k.buckle;
      if (!k.plate && static_cast<int>(x) % 16 == 8 && std::fabs(v - 0.35f) < 0.03f) c = k.buckle;
    }
    return c;
  });
  PaintRect(img, skin::THIGH, [&](float u, float v, float x, float y) {
    Rgb c = k.plate ? Metal(k.trousers, u, v, x, y, k.seed + 5) : Cloth(k.trousers, x, y, u, k.seed + 5);
    if (k.plate && Band(v, 0.8f, 0.95f) > 0) c = Scale(k.buckle, 0.9f);
    if (k.rags && Fbm(x * 0.1f, y * 0.1f, k.seed + 11) > 0.65f) c = Scale(c, 0.6f);
    return c;
  });
  PaintRect(img, skin::SHIN, [&](float u, float v, float x, float y) {
    if (k.plate) {
      Rgb c = Metal(k.trousers, u, v, x, y, k.seed + 6);
      if (Band(v, 0.72f, 0.78f) > 0) c = Scale(c, 0.6f);
      return c;
    }
    // Cloth meets leather at 0.45, exactly where the cuff on the next line begins, so the cuff
    // covers the start of the boot.
    Rgb c = v < 0.45f ? Cloth(k.trousers, x, y, u, k.seed + 6) : Leather(k.boots, x, y, k.seed + 6);
    if (Band(v, 0.45f, 0.52f) > 0) c = Scale(k.boots, 1.25f);                 // boot cuff
    if (v > 0.55f && static_cast<int>(y) % 10 == 0 && std::fabs(u - 0.5f) < 0.12f) c = Rgb{190, 170, 130};   // laces
    return c;
  });
  PaintRect(img, skin::FOOT, [&](float u, float v, float x, float y) {
    Rgb c = k.plate ? Metal(k.trousers, u, v, x, y, k.seed + 7) : Leather(k.boots, x, y, k.seed + 7);
    if (v > 0.85f) c = Scale(c, 0.5f);                                        // sole
    return c;
  });
  PaintRect(img, skin::TASSET, [&](float u, float v, float x, float y) {
    Rgb c = Metal(k.tunic, u, v, x, y, k.seed + 8);
    // True when v and v + 0.03 fall in different quarters, which draws a dark line just before
    // each quarter ends. At v = 0.23 the two sides are 0 and 1, so it is dark; at v = 0.26 both
    // are 1.
    if (static_cast<int>(v * 4) != static_cast<int>((v + 0.03f) * 4)) c = Scale(c, 0.5f);
    return Rivets(c, u, v, 0.1f, 12, 0.05f);
  });
  return img;
}

Image PaintHead(const Look& k) {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::HEAD, [&](float u, float v, float x, float y) {
    Rgb c = SkinTone(k.skin, x, y, k.seed);
    float front = std::fabs(u - 0.5f);   // 0 at the face's middle
    // Hair: the crown all round, down the back of the head.
    float hairLine = front < 0.14f ? 0.33f : front < 0.22f ? 0.4f : front < 0.3f ? 0.5f : 0.8f;
    // Hair returns at once, so no facial feature can be drawn over it. The line sits at 0.33 above
    // the face and drops in steps to 0.8 once front reaches 0.3, which leaves skin mainly on the
    // face side.
    if (v < hairLine) {
      c = Scale(k.hair, 0.8f + 0.35f * Noise(x * 0.8f, y * 0.15f, k.seed + 1));
      if (k.ghost) c = Mix(c, Rgb{200, 220, 230}, 0.5f);
      return c;
    }
    // Eyes: white, iris, pupil, and a brow above.
    for (float side : {-1.0f, 1.0f}) {
      // The eyes lie at u = 0.442 and 0.558. v grows downward, so subtracting from ev moves up to
      // the brow and adding moves down to the shade.
      float eu = 0.5f + side * 0.058f, ev = 0.53f;
      if (Disc(u, v, eu, ev - 0.055f, 0.04f, 0.014f) > 0) return Scale(k.hair, 0.55f);   // brow
      if (Disc(u, v, eu, ev, 0.034f, 0.028f) > 0) {
        if (k.ghost) return Rgb{170, 255, 240};
        // The discs are nested and tested from the outside in: white, then iris, then pupil. Ghost
        // eyes have already returned one flat colour, so they show no iris.
        if (Disc(u, v, eu, ev, 0.015f, 0.024f) > 0) return Disc(u, v, eu, ev, 0.007f, 0.012f) > 0 ? Rgb{15, 10, 10} : k.eyes;
        return Rgb{240, 235, 225};
      }
      if (Disc(u, v, eu, ev + 0.03f, 0.034f, 0.012f) > 0) c = Scale(c, 0.88f);   // shade under the eye
    }
    // Mouth, lips and the shade under the nose.
    if (Disc(u, v, 0.5f, 0.75f, 0.045f, 0.012f) > 0) return Scale(Rgb{140, 55, 50}, k.ghost ? 0.4f : 1.0f);
    // The mouth has already returned its own colour, so this tint, centred slightly lower, shows
    // mostly beneath it as the lower lip.
    if (Disc(u, v, 0.5f, 0.77f, 0.035f, 0.02f) > 0) c = Mix(c, Rgb{190, 110, 100}, 0.4f);
    if (Disc(u, v, 0.5f, 0.68f, 0.025f, 0.015f) > 0) c = Scale(c, 0.85f);
    if (k.beard && v > 0.64f && front < 0.24f && !Disc(u, v, 0.5f, 0.75f, 0.045f, 0.012f))
      c = Mix(c, Scale(k.hair, 0.7f + 0.3f * Noise(x, y, 5)), 0.9f);
    // Hash is used directly instead of Noise so that each pixel is decided independently, giving
    // separate dots on roughly 40% of them. The fixed seed repeats the same dots on every stubbled
    // head.
    if (k.stubble && v > 0.66f && front < 0.2f && Hash(static_cast<int>(x), static_cast<int>(y), 3) > 0.6f) c = Scale(c, 0.7f);
    if (Disc(u, v, 0.5f, 0.62f, 0.12f, 0.08f) > 0) c = Scale(c, 1.04f);     // cheeks catch the light
    return c;
  });
  PaintRect(img, skin::NECK, [&](float, float, float x, float y) { return SkinTone(Scale(k.skin, 0.9f), x, y, k.seed + 2); });
  PaintRect(img, skin::EAR, [&](float, float v, float x, float y) { return SkinTone(Scale(k.skin, 0.95f - 0.2f * v), x, y, 4); });
  PaintRect(img, skin::NOSE, [&](float, float v, float x, float y) { return SkinTone(Scale(k.skin, 1.0f - 0.15f * v), x, y, 6); });
  return img;
}

Image PaintHands(const Look& k) {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::UPPER_ARM, [&](float u, float v, float x, float y) {
    if (k.plate) return Metal(k.tunic, u, v, x, y, k.seed);
    Rgb c = k.fur ? SkinTone(k.skin, x, y, k.seed) : Cloth(k.sleeve, x, y, u, k.seed);
    // The second argument is constant, so the outcome depends only on the column. Strips 3 pixels
    // wide are either torn away to skin or kept for the whole length below 0.7, like a frayed
    // sleeve.
    if (k.rags && v > 0.7f && Hash(static_cast<int>(x) / 3, 0, k.seed) > 0.5f) c = SkinTone(k.skin, x, y, 1);
    return c;
  });
  PaintRect(img, skin::FOREARM, [&](float u, float v, float x, float y) {
    if (k.plate) {
      Rgb c = Metal(k.tunic, u, v, x, y, k.seed + 1);
      return Rivets(c, u, v, 0.15f, 8, 0.05f);
    }
    Rgb c = v < 0.3f ? (k.fur ? SkinTone(k.skin, x, y, 2) : Cloth(k.sleeve, x, y, u, k.seed + 1)) : Leather(k.bracer, x, y, k.seed + 1);
    if (v >= 0.3f && static_cast<int>(y) % 12 < 2) c = Scale(c, 0.6f);          // straps
    // Row 6 of each 12 lies between the straps, which take rows 0 and 1, so the metal does not
    // land on a strap.
    if (v >= 0.3f && std::fabs(u - 0.5f) < 0.02f && static_cast<int>(y) % 12 == 6) c = k.buckle;
    return c;
  });
  PaintRect(img, skin::FIST, [&](float u, float v, float x, float y) {
    if (k.plate) return Metal(Scale(k.tunic, 0.9f), u, v, x, y, k.seed + 2);
    Rgb c = SkinTone(k.skin, x, y, k.seed + 2);
    if (std::fabs(u - 0.5f) < 0.25f && static_cast<int>(x) % 8 == 0 && v > 0.2f) c = Scale(c, 0.8f);   // fingers
    return c;
  });
  PaintRect(img, skin::SHOULDER, [&](float u, float v, float x, float y) {
    if (!k.plate) {   // boiled leather with a stitched rim and brass studs
      Rgb c = Leather(k.bracer, x, y, k.seed + 3);
      if (v > 0.82f) c = Scale(k.tunic, 0.9f);
      if (std::fabs(v - 0.78f) < 0.02f && static_cast<int>(x) % 6 < 3) c = Rgb{210, 190, 150};
      return Rivets(c, u, v, 0.45f, 10, 0.05f);
    }
    Rgb c = Metal(k.tunic, u, v, x, y, k.seed + 3);
    if (v > 0.3f && v < 0.36f) c = k.buckle;
    return Rivets(c, u, v, 0.6f, 8, 0.05f);
  });
  return img;
}

Image PaintSword(Rgb blade, Rgb grip, Rgb brass, int seed) {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::BLADE, [&](float u, float v, float x, float y) {
    Rgb c = Metal(blade, u, v, x, y, seed);
    // Zero in the middle of a face and 0.5 at the corner between two. At u = 0.125 it is 0, where
    // the groove goes; at u = 0.25 it is 0.5, where the bright edge goes.
    float edge = std::fabs(std::fmod(u * 4, 1.0f) - 0.5f);   // four faces of the diamond
    if (edge > 0.42f) c = Scale(c, 1.25f);                     // honed edges
    if (edge < 0.05f && v > 0.2f) c = Scale(c, 0.55f);         // fuller
    return c;
  });
  PaintRect(img, skin::GRIP, [&](float, float, float x, float y) {
    Rgb c = Leather(grip, x, y, seed + 1);
    // Adding 1.5 y to x slants the lines, so the cord appears to wind around the grip.
    if ((static_cast<int>(x + y * 1.5f) % 6) < 1) c = Scale(c, 0.5f);   // wrapped cord
    return c;
  });
  PaintRect(img, skin::GUARD, [&](float u, float v, float x, float y) { return Metal(brass, u, v, x, y, seed + 2); });
  PaintRect(img, skin::POMMEL, [&](float u, float v, float x, float y) { return Metal(brass, u, v, x, y, seed + 3); });
  return img;
}

Image PaintClub(Rgb wood, int seed, bool ghost) {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::CLUB_HEAD, [&](float u, float v, float x, float y) {
    Rgb c = Wood(wood, x, y, seed);
    if (v > 0.85f) c = Scale(Leather(Rgb{90, 60, 40}, x, y, seed), 1.0f);   // leather grip
    // fmod repeats the disc every sixth of v, and the limit of 0.35 lets two nails through,
    // centred at v = 0.083 and 0.25. A third would start at 0.375.
    if (Band(v, 0.8f, 0.82f) > 0 || (v < 0.35f && Disc(u, std::fmod(v * 6, 1.0f), 0.5f, 0.5f, 0.05f, 0.25f) > 0))
      c = ghost ? Rgb{170, 200, 200} : Rgb{150, 150, 155};                   // iron band and nails
    return ghost ? Mix(c, Rgb{190, 210, 215}, 0.45f) : c;
  });
  PaintRect(img, skin::HAFT, [&](float u, float v, float x, float y) {
    Rgb c = Metal(Rgb{150, 150, 160}, u, v, x, y, seed + 1);
    return ghost ? Mix(c, Rgb{200, 230, 230}, 0.5f) : c;
  });
  return img;
}

Image PaintAxe(Rgb steel, Rgb wood, int seed) {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::HAFT, [&](float u, float v, float x, float y) {
    Rgb c = Wood(wood, x, y, seed);
    if (v > 0.8f && static_cast<int>(y) % 6 < 3) c = Leather(Rgb{70, 45, 30}, x, y, seed);   // wrapped grip
    (void)u;
    return c;
  });
  PaintRect(img, skin::AXE_FACE, [&](float u, float v, float x, float y) {
    Rgb c = Metal(steel, u, v, x, y, seed + 1);
    if (u > 0.8f) c = Scale(c, 1.3f);                                         // sharpened edge
    if (Disc(u, v, 0.15f, 0.3f, 0.06f, 0.06f) > 0) c = Scale(c, 0.5f);      // rivet through the haft
    // Applied last, so the marks also run over the bright edge and the rivet.
    c = Scale(c, 0.8f + 0.25f * Fbm(x * 0.1f, y * 0.1f, seed + 4));         // hammer marks
    return c;
  });
  // Scaling before the metal shading can pass 255: a channel of 220 becomes 264 before any sheen.
  // Such areas are flattened to full brightness by the clamp in PaintRect.
  PaintRect(img, skin::AXE_EDGE, [&](float u, float v, float x, float y) { return Metal(Scale(steel, 1.2f), u, v, x, y, seed + 2); });
  return img;
}

// horned only selects the design of the dome. The horn and crest windows are painted in both
// cases, so a crest colour must be passed even for a horned helmet.
Image PaintHelmet(Rgb steel, Rgb trim, Rgb crest, bool horned, int seed) {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::DOME, [&](float u, float v, float x, float y) {
    Rgb c = Metal(steel, u, v, x, y, seed);
    float front = std::fabs(u - 0.5f);
    if (horned) {
      if (Band(v, 0.78f, 0.92f) > 0) c = Rivets(Scale(trim, 0.9f), u, v, 0.85f, 16, 0.05f);
      if (front < 0.02f && v > 0.3f) c = Scale(trim, 1.1f);    // nasal ridge
      return c;
    }
    // Great helm: eye slit and breaths on the front, a band of trim.
    if (front < 0.16f && Band(v, 0.42f, 0.47f) > 0) return Rgb{10, 10, 12};
    // The eye slit has already returned, so this ridge cannot cut through it, while the trim band
    // further down is painted over the ridge.
    if (front < 0.012f && v > 0.2f) c = Scale(trim, 1.1f);
    if (front < 0.1f && Band(v, 0.55f, 0.75f) > 0 && static_cast<int>(x) % 5 == 0 && static_cast<int>(y) % 4 < 2)
      return Rgb{15, 15, 18};
    if (Band(v, 0.2f, 0.26f) > 0) c = Rivets(trim, u, v, 0.23f, 16, 0.04f);
    return c;
  });
  PaintRect(img, skin::HORN, [&](float u, float v, float x, float y) {
    (void)u;
    Rgb c = Mix(Rgb{230, 220, 190}, Rgb{120, 100, 70}, v);
    return Scale(c, 0.85f + 0.2f * Noise(x * 0.2f, y * 0.9f, seed + 1) - ((static_cast<int>(y) % 7 == 0) ? 0.15f : 0));
  });
  PaintRect(img, skin::CREST, [&](float u, float v, float x, float y) {
    (void)u;
    (void)v;
    return Scale(crest, 0.8f + 0.3f * Noise(x * 0.5f, y * 0.1f, seed + 2));
  });
  return img;
}

Image PaintShield(Rgb field, Rgb charge, Rgb rim, bool dark, int seed) {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::SHIELD_FACE, [&](float u, float v, float x, float y) {
    // The outline's x runs down the shield, so v is across and u is down.
    Rgb c = Scale(field, 0.85f + 0.15f * Fbm(x * 0.1f, y * 0.1f, seed));
    float across = std::fabs(v - 0.5f);
    // The chevron's arms spread as u goes down the shield: at u = 0.5 they are centred 0.18 off
    // the middle, at u = 1 about 0.4.
    bool onCharge = dark ? (std::fabs(across - (u - 0.1f) * 0.45f) < 0.07f && u > 0.15f)          // chevron
                         : (across < 0.07f || std::fabs(u - 0.4f) < 0.06f);                        // cross
    if (onCharge) c = Scale(charge, 0.9f + 0.15f * Noise(x * 0.3f, y * 0.3f, seed + 1));
    // Painted after the charge so that the rim cuts off its ends. u and v are swapped in the call,
    // which turns the sheen to run across the shield.
    if (u < 0.06f || across > 0.46f) c = Metal(rim, v, u, x, y, seed + 2);
    if (Disc(u, v, 0.4f, 0.5f, 0.06f, 0.06f) > 0) c = Metal(rim, u, v, x, y, seed + 3);   // boss
    return c;
  });
  PaintRect(img, skin::SHIELD_RIM, [&](float u, float v, float x, float y) { return Metal(rim, u, v, x, y, seed + 4); });
  return img;
}

Image PaintPotion() {
  Image img = MakeImage(128, 128, 0, 0, 0);
  PaintRect(img, skin::GLASS, [&](float u, float v, float x, float y) {
    Rgb liquid{200, 30, 160};
    Rgb c = v < 0.35f ? Rgb{170, 200, 210} : Scale(liquid, 0.8f + 0.4f * Noise(x * 0.2f, y * 0.2f, 3));
    // The cosine peaks at u = 0.35 and 0.85, and the high power narrows each peak to a thin line.
    // The max matters: an even power would turn the negative half into two more glints.
    float glint = std::pow(std::max(0.0f, std::cos((u - 0.35f) * PI * 4)), 20.0f);
    c = Mix(c, Rgb{255, 255, 255}, glint * 0.8f);
    if (Band(v, 0.55f, 0.75f) > 0 && std::fabs(u - 0.5f) < 0.18f) c = Rgb{225, 210, 170};   // label
    if (Band(v, 0.62f, 0.66f) > 0 && std::fabs(u - 0.5f) < 0.12f) c = Rgb{120, 40, 40};
    return c;
  });
  PaintRect(img, skin::CORK, [&](float, float, float x, float y) {
    // Halving the integer coordinates gives each 2 by 2 block of pixels one hash value, for a
    // coarse speckle.
    return Scale(Rgb{170, 130, 80}, 0.8f + 0.3f * Hash(static_cast<int>(x) / 2, static_cast<int>(y) / 2, 9));
  });
  return img;
}

const Rgb BRASS{200, 160, 70};

Look HeroLook(bool second) {
  Look k;
  k.tunic = second ? Rgb{175, 35, 35} : Rgb{40, 75, 180};
  k.trousers = second ? Rgb{70, 50, 40} : Rgb{60, 60, 75};
  k.boots = Rgb{105, 65, 35};
  k.belt = Rgb{80, 50, 25};
  k.buckle = BRASS;
  k.skin = Rgb{225, 180, 145};
  k.hair = second ? Rgb{200, 160, 80} : Rgb{90, 55, 30};
  k.eyes = second ? Rgb{60, 110, 60} : Rgb{50, 90, 170};
  k.sleeve = second ? Rgb{150, 30, 30} : Rgb{35, 65, 160};
  k.bracer = Rgb{120, 80, 45};
  k.seed = second ? 20 : 10;
  k.emblem = true;
  return k;
}

// Variants 0 and 1 have their own branches and every other value gets the pale look. The seeds are
// 10 apart, so the three differ in pattern as well as colour.
Look RaiderLook(int variant) {
  Look k;
  k.buckle = Rgb{140, 140, 140};
  k.seed = 30 + variant * 10;
  k.stubble = true;
  if (variant == 0) {   // brown leather
    k.tunic = Rgb{120, 75, 40};
    k.trousers = Rgb{70, 55, 40};
    k.boots = Rgb{60, 40, 25};
    k.belt = Rgb{45, 30, 20};
    k.skin = Rgb{200, 150, 115};
    k.hair = Rgb{40, 30, 25};
    k.eyes = Rgb{70, 50, 30};
    k.sleeve = Rgb{105, 65, 35};
    k.bracer = Rgb{70, 45, 25};
    k.fur = true;
  } else if (variant == 1) {   // green rags
    k.tunic = Rgb{70, 100, 45};
    k.trousers = Rgb{85, 75, 55};
    k.boots = Rgb{65, 50, 35};
    k.belt = Rgb{60, 45, 30};
    k.skin = Rgb{190, 150, 120};
    k.hair = Rgb{120, 60, 30};
    k.eyes = Rgb{60, 80, 40};
    k.sleeve = Rgb{60, 90, 40};
    k.bracer = Rgb{80, 70, 50};
    k.rags = true;
    k.beard = true;
  } else {   // pale, ghostly
    k.tunic = Rgb{190, 205, 210};
    k.trousers = Rgb{150, 165, 175};
    k.boots = Rgb{120, 130, 140};
    k.belt = Rgb{110, 120, 130};
    k.skin = Rgb{200, 215, 220};
    k.hair = Rgb{230, 235, 240};
    k.eyes = Rgb{160, 255, 240};
    k.sleeve = Rgb{180, 195, 205};
    k.bracer = Rgb{140, 150, 160};
    k.rags = true;
    k.ghost = true;
  }
  return k;
}

// Starts from a copy of raider variant 0 and keeps its boots, belt, buckle, skin, eyes, bracer and
// fur flag, so a change to those there shows up here too.
Look Raider2Look() {
  Look k = RaiderLook(0);
  k.tunic = Rgb{95, 85, 75};   // grey fur over mail
  k.sleeve = Rgb{110, 110, 115};
  k.trousers = Rgb{55, 50, 60};
  k.hair = Rgb{150, 80, 30};
  k.beard = true;
  k.stubble = false;
  k.seed = 70;
  return k;
}

Look KnightLook(bool dark) {
  Look k;
  k.plate = true;
  k.tunic = dark ? Rgb{70, 70, 80} : Rgb{185, 190, 200};
  k.trousers = dark ? Rgb{60, 60, 70} : Rgb{170, 175, 185};
  // Copies a colour set just above, so it must stay after the trousers; the sleeve and bracer
  // depend on the tunic in the same way.
  k.boots = k.trousers;
  k.belt = dark ? Rgb{60, 20, 20} : Rgb{90, 55, 30};
  k.buckle = dark ? Rgb{170, 40, 40} : BRASS;
  k.skin = Rgb{210, 170, 140};
  k.hair = Rgb{60, 45, 35};
  k.eyes = Rgb{60, 70, 90};
  k.sleeve = k.tunic;
  k.bracer = k.tunic;
  k.seed = dark ? 90 : 80;
  k.beard = true;
  return k;
}

}  // namespace

std::vector<Skin> PaintSkins() {
  std::vector<Skin> skins;
  // The path is copied into a new string, so passing the c_str() of a local string is fine. The
  // image is taken by value and moved into the list without copying its pixels.
  auto add = [&](const char* path, Image image) { skins.push_back({std::string("textures/actors/") + path, std::move(image)}); };
  add("hero/body1.bmp", PaintBody(HeroLook(false)));
  add("hero/body2.bmp", PaintBody(HeroLook(true)));
  add("hero/head1.bmp", PaintHead(HeroLook(false)));
  add("hero/head2.bmp", PaintHead(HeroLook(true)));
  add("hero/hand1.bmp", PaintHands(HeroLook(false)));
  add("hero/hand2.bmp", PaintHands(HeroLook(true)));
  add("hero/sword.bmp", PaintSword(Rgb{200, 205, 215}, Rgb{90, 55, 30}, BRASS, 1));
  add("hero/potion.bmp", PaintPotion());
  const char* const raider1[] = {"body", "head", "hand", "club"};
  for (const char* what : raider1)
    for (int v = 0; v < 3; ++v) {
      std::string path = std::string("raider1/") + what + std::to_string(v + 1) + ".bmp";
      Look look = RaiderLook(v);
      // The painter is chosen by the first letters: b is a body, he a head, any other h a hand,
      // and the rest a club. A new name in the array must be told apart here as well, or it gets
      // the wrong painter.
      Image image = what[0] == 'b' ? PaintBody(look) : what[0] == 'h' && what[1] == 'e' ? PaintHead(look)
                    : what[0] == 'h' ? PaintHands(look)
                    : PaintClub(v == 1 ? Rgb{120, 95, 60} : Rgb{140, 100, 60}, 40 + v, v == 2);
      add(path.c_str(), std::move(image));
    }
  add("raider2/body1.bmp", PaintBody(Raider2Look()));
  add("raider2/head1.bmp", PaintHead(Raider2Look()));
  add("raider2/hand1.bmp", PaintHands(Raider2Look()));
  add("raider2/axe1.bmp", PaintAxe(Rgb{160, 160, 165}, Rgb{120, 85, 50}, 50));
  add("raider2/axe3.bmp", PaintAxe(Rgb{190, 215, 220}, Rgb{170, 180, 185}, 51));
  add("raider2/helmet1.bmp", PaintHelmet(Rgb{130, 125, 120}, Rgb{110, 80, 50}, Rgb{0, 0, 0}, true, 52));
  add("knight/body1.bmp", PaintBody(KnightLook(false)));
  add("knight/body2.bmp", PaintBody(KnightLook(true)));
  add("knight/head1.bmp", PaintHead(KnightLook(false)));
  add("knight/head2.bmp", PaintHead(KnightLook(true)));
  add("knight/hand1.bmp", PaintHands(KnightLook(false)));
  add("knight/hand2.bmp", PaintHands(KnightLook(true)));
  add("knight/sword1.bmp", PaintSword(Rgb{215, 220, 230}, Rgb{60, 40, 90}, BRASS, 60));
  add("knight/sword2.bmp", PaintSword(Rgb{120, 120, 130}, Rgb{50, 20, 20}, Rgb{160, 40, 40}, 61));
  add("knight/helmet1.bmp", PaintHelmet(Rgb{190, 195, 205}, BRASS, Rgb{30, 60, 170}, false, 62));
  add("knight/helmet2.bmp", PaintHelmet(Rgb{70, 70, 80}, Rgb{160, 40, 40}, Rgb{150, 20, 20}, false, 63));
  add("knight/shield1.bmp", PaintShield(Rgb{230, 225, 210}, Rgb{180, 30, 30}, Rgb{170, 175, 185}, false, 64));
  add("knight/shield2.bmp", PaintShield(Rgb{30, 30, 35}, Rgb{170, 30, 30}, Rgb{90, 90, 100}, true, 65));
  return skins;
}
