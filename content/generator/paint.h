// A small float canvas with anti-aliased shapes given by signed distances,
// for the images the generator paints (icon, effects, heads-up display).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "content/generator/parallel.h"
#include "content/writers/writers.h"

struct Color {
  float r = 0, g = 0, b = 0;   // 0..1, not premultiplied
  float a = 1;                 // 0..1 coverage
};

struct Canvas {
  int width = 0, height = 0;
  std::vector<Color> pixels;   // width * height, top row first
  Color& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Color& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Canvas MakeCanvas(int width, int height, Color fill);
// Source-over blending of colour at the given coverage (0..1).
void BlendPixel(Canvas& canvas, int x, int y, Color color, float coverage);
// Adds light: colour times coverage is added to the pixel and clamped.
void AddPixel(Canvas& canvas, int x, int y, Color color, float coverage);
// Averages factor x factor blocks, weighting colour by coverage.
Canvas Downsample(const Canvas& canvas, int factor);
// The writers' 8-bit image; fully transparent pixels get the colour below,
// so that the picture looks sane where the game draws it without blending.
Image ToImage(const Canvas& canvas, Color transparentColor = {0, 0, 0, 0});

float Clamp01(float value);
float Mix(float a, float b, float t);
Color MixColor(const Color& a, const Color& b, float t);
float SmoothStep(float edge0, float edge1, float x);

// Signed distances in pixels: negative inside.
float CircleDistance(float x, float y, float cx, float cy, float radius);
float BoxDistance(float x, float y, float cx, float cy, float halfWidth, float halfHeight, float cornerRadius);
float CapsuleDistance(float x, float y, float ax, float ay, float bx, float by, float radius);
float PolygonDistance(float x, float y, const std::vector<std::pair<float, float>>& points);
// A union of two shapes whose seam is rounded over about k pixels.
float SmoothUnion(float a, float b, float k);

constexpr int FILL_BAND_ROWS = 32;   // rows of one piece of work of FillShapeOnAllCores

// Fills every pixel of the shape (distance < 0, anti-aliased over one pixel)
// inside the box x0..x1, y0..y1 with the colour shade(x, y) gives at the
// pixel's centre.
template <typename Distance, typename Shade>
void FillShapeRows(Canvas& canvas, int left, int right, int top, int bottom, Distance& distance, Shade& shade) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float coverage = Clamp01(0.5f - distance(px, py));
      if (coverage <= 0.0f) continue;
      BlendPixel(canvas, x, y, shade(px, py), coverage);
    }
  }
}

template <typename Distance, typename Shade>
void FillShapeIn(Canvas& canvas, float x0, float y0, float x1, float y1, Distance distance, Shade shade) {
  const int left = std::max(0, static_cast<int>(std::floor(x0)));
  const int top = std::max(0, static_cast<int>(std::floor(y0)));
  const int right = std::min(canvas.width, static_cast<int>(std::ceil(x1)) + 1);
  const int bottom = std::min(canvas.height, static_cast<int>(std::ceil(y1)) + 1);
  FillShapeRows(canvas, left, right, top, bottom, distance, shade);
}

// FillShape over the whole canvas in bands of rows side by side, for the big
// canvases of the desktop icons. Each pixel is blended once, by one thread, so
// the bytes are those of FillShape; distance and shade must only read.
template <typename Distance, typename Shade>
void FillShapeOnAllCores(Canvas& canvas, Distance distance, Shade shade) {
  const int bands = (canvas.height + FILL_BAND_ROWS - 1) / FILL_BAND_ROWS;
  ForEachOnAllCores(static_cast<size_t>(bands), [&](size_t band) {
    const int first = static_cast<int>(band) * FILL_BAND_ROWS;
    FillShapeRows(canvas, 0, canvas.width, first, std::min(canvas.height, first + FILL_BAND_ROWS), distance, shade);
  });
}

template <typename Distance, typename Shade>
void FillShape(Canvas& canvas, Distance distance, Shade shade) {
  FillShapeIn(canvas, 0.0f, 0.0f, static_cast<float>(canvas.width), static_cast<float>(canvas.height), distance,
              shade);
}
