/*
 * Holds straight-alpha float pictures, the pixel operations on them and the distance functions
 * that describe shapes. The distance functions return pixels from the outline, negative inside, so
 * a painter can grow a shape by subtracting from the result, shrink it by adding, and intersect
 * two shapes with max. A picture starts in MakeCanvas, is painted in floats, may be averaged down
 * by Downsample, and becomes bytes only in ToImage, so rounding happens once.
 */
#include "content/generator/paint.h"

Canvas MakeCanvas(int width, int height, Color fill) {
  Canvas canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.pixels.assign(static_cast<size_t>(width) * height, fill);
  return canvas;
}

// Source-over blending with colours not premultiplied, hence the division by the combined alpha.
// White at coverage 0.5 over a clear pixel gives alpha 0.5 and red 0.5 / 0.5 = 1, not a greyed
// 0.5.
void BlendPixel(Canvas& canvas, int x, int y, Color color, float coverage) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  Color& pixel = canvas.At(x, y);
  const float sourceAlpha = Clamp01(color.a * coverage);
  const float alpha = sourceAlpha + pixel.a * (1.0f - sourceAlpha);
  // Both layers are clear here, and the divisions below would be 0 / 0.
  if (alpha <= 0.0f) return;
  const float below = pixel.a * (1.0f - sourceAlpha);
  pixel.r = (color.r * sourceAlpha + pixel.r * below) / alpha;
  pixel.g = (color.g * sourceAlpha + pixel.g * below) / alpha;
  pixel.b = (color.b * sourceAlpha + pixel.b * below) / alpha;
  pixel.a = alpha;
}

// Adds light and saturates at 1; the pixel's alpha stays as it was.
void AddPixel(Canvas& canvas, int x, int y, Color color, float coverage) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  Color& pixel = canvas.At(x, y);
  const float amount = color.a * coverage;
  pixel.r = Clamp01(pixel.r + color.r * amount);
  pixel.g = Clamp01(pixel.g + color.g * amount);
  pixel.b = Clamp01(pixel.b + color.b * amount);
}

// Colours are weighted by alpha so clear samples don't darken edges: with factor 2, one opaque red
// and three clear samples give alpha 0.25 and still full red. Rows and columns beyond a multiple
// of the factor are dropped.
Canvas Downsample(const Canvas& canvas, int factor) {
  Canvas small = MakeCanvas(canvas.width / factor, canvas.height / factor, {0, 0, 0, 0});
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < factor; ++sy) {
        for (int sx = 0; sx < factor; ++sx) {
          const Color& source = canvas.At(x * factor + sx, y * factor + sy);
          r += source.r * source.a;
          g += source.g * source.a;
          b += source.b * source.a;
          a += source.a;
        }
      }
      Color& pixel = small.At(x, y);
      pixel.a = a / (factor * factor);
      if (a > 0.0f) {
        pixel.r = r / a;
        pixel.g = g / a;
        pixel.b = b / a;
      }
    }
  }
  return small;
}

Image ToImage(const Canvas& canvas, Color transparentColor) {
  Image image = MakeImage(canvas.width, canvas.height, 0, 0, 0, 0);
  auto toByte = [](float value) { return static_cast<uint8_t>(std::lround(Clamp01(value) * 255.0f)); };
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const Color& source = canvas.At(x, y);
      // Without blending the game shows the colour of every pixel, so the
      // see-through ones fade towards the given background colour.
      const Color shown = MixColor(transparentColor, source, source.a);
      uint8_t* pixel = image.At(x, y);
      pixel[0] = toByte(shown.r);
      pixel[1] = toByte(shown.g);
      pixel[2] = toByte(shown.b);
      pixel[3] = toByte(source.a);
    }
  }
  return image;
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

float Mix(float a, float b, float t) { return a + (b - a) * t; }

Color MixColor(const Color& a, const Color& b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

float SmoothStep(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

float CircleDistance(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

// Measures to a box shrunk by the corner radius, then subtracts that radius. With half sizes 10
// and radius 4, the square corner has qx = qy = 4, giving 5.66 - 4 = 1.66, so it lies outside.
float BoxDistance(float x, float y, float cx, float cy, float halfWidth, float halfHeight, float cornerRadius) {
  const float qx = std::fabs(x - cx) - halfWidth + cornerRadius;
  const float qy = std::fabs(y - cy) - halfHeight + cornerRadius;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - cornerRadius;
}

float CapsuleDistance(float x, float y, float ax, float ay, float bx, float by, float radius) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float lengthSquared = dx * dx + dy * dy;
  // Equal end points make the capsule a circle; PaintBottle draws its round highlight that way.
  const float h = lengthSquared > 0.0f ? Clamp01((px * dx + py * dy) / lengthSquared) : 0.0f;
  return std::hypot(px - dx * h, py - dy * h) - radius;
}

float PolygonDistance(float x, float y, const std::vector<std::pair<float, float>>& points) {
  // Distance to the nearest edge, negative inside by the even-odd rule.
  float best = 1e30f;
  bool inside = false;
  const size_t count = points.size();
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    const auto [xi, yi] = points[i];
    const auto [xj, yj] = points[j];
    best = std::min(best, CapsuleDistance(x, y, xj, yj, xi, yi, 0.0f));
    // The unequal comparison skips horizontal edges, so yj - yi is never zero here, and counts a
    // shared vertex once.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside ? -best : best;
}

// Blends over a band k wide, which must not be zero. Equal distances give a - k / 4, filling the
// joint; once they differ by k or more, this is the plain minimum.
float SmoothUnion(float a, float b, float k) {
  const float h = Clamp01(0.5f + 0.5f * (b - a) / k);
  return Mix(b, a, h) - k * h * (1.0f - h);
}
