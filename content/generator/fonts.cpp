// The font bitmaps: every Windows-1250 byte rendered with FreeType into a
// 16 x 16 grid of 18 x 24 cells, white glyphs with a dark outline so that
// text reads over any scene. The game draws the top-left 17 x 23 pixels of a
// cell and advances 12 pixels per glyph.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "content/generator/content.h"
#include "content/generator/texts.h"
#include "content/writers/writers.h"

namespace {

constexpr int FONT_SIZE = 512;          // pixels, both sides
constexpr int CELL_WIDTH = 18;          // pixels
constexpr int CELL_HEIGHT = 24;         // pixels
constexpr int GLYPH_WIDTH = 17;         // pixels the game shows of a cell
constexpr int GLYPH_HEIGHT = 23;
constexpr int PEN_ADVANCE = 12;         // pixels between glyphs on screen
constexpr int MAX_INK_WIDTH = 11;       // pixels; wider glyphs are squeezed to this
constexpr int OUTLINE = 1;              // pixels of outline around the ink
constexpr float OUTLINE_ALPHA = 200.0f / 255.0f;
constexpr int LARGEST_PIXEL_SIZE = 18;
constexpr int SMALLEST_PIXEL_SIZE = 10;

static_assert(CELL_WIDTH * 16 <= FONT_SIZE && CELL_HEIGHT * 16 <= FONT_SIZE, "the grid must fit the bitmap");
static_assert(MAX_INK_WIDTH + OUTLINE <= PEN_ADVANCE, "a glyph's outline must not cover its neighbour's ink");

// These must show whole: the tallest accents and the deepest descenders of
// the languages we ship. Anything else taller is clipped to the cell.
constexpr const char* FIT_TEXT =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "\xC3\x81\xC4\x8C\xC4\x8E\xC3\x89\xC4\x9A\xC3\x8D\xC5\x87\xC3\x93\xC5\x98\xC5\xA0\xC5\xA4\xC3\x9A\xC5\xAE"
    "\xC3\x9D\xC5\xBD\xC3\xA1\xC4\x8D\xC4\x8F\xC3\xA9\xC4\x9B\xC3\xAD\xC5\x88\xC3\xB3\xC5\x99\xC5\xA1\xC5\xA5"
    "\xC3\xBA\xC5\xAF\xC3\xBD\xC5\xBE";   // ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ áčďéěíňóřšťúůýž

using Coverage = std::array<float, GLYPH_WIDTH * GLYPH_HEIGHT>;   // 0..1, row-major, top row first

// The Unicode code point of a Windows-1250 byte; 0 for control bytes and
// bytes the code page leaves unassigned.
uint32_t Cp1250CodePoint(int byte) {
  if (byte < 32 || byte == 127) return 0;
  iconv_t converter = iconv_open("UTF-32LE", "CP1250");
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in = static_cast<char>(byte);
  char* inPointer = &in;
  size_t inLeft = 1;
  unsigned char out[4] = {0, 0, 0, 0};
  char* outPointer = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  const size_t status = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (status == static_cast<size_t>(-1) || outLeft != 0) return 0;
  return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

std::vector<uint32_t> Utf8CodePoints(const char* text) {
  std::vector<uint32_t> points;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t cp = *p;
    int extra = 0;
    if (cp >= 0xF0) { cp &= 0x07; extra = 3; }
    else if (cp >= 0xE0) { cp &= 0x0F; extra = 2; }
    else if (cp >= 0xC0) { cp &= 0x1F; extra = 1; }
    ++p;
    for (int i = 0; i < extra && *p; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    points.push_back(cp);
  }
  return points;
}

// Loads and renders one code point, squeezed across when its ink is wider
// than MAX_INK_WIDTH. False when the face has no glyph for it.
bool RenderGlyph(FT_Face face, uint32_t codePoint) {
  FT_Set_Transform(face, nullptr, nullptr);
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
  const int width = static_cast<int>(face->glyph->bitmap.width);
  if (width <= MAX_INK_WIDTH) return true;
  FT_Matrix squeeze;
  squeeze.xx = static_cast<FT_Fixed>(65536.0 * MAX_INK_WIDTH / (width + 0.75));
  squeeze.xy = 0;
  squeeze.yx = 0;
  squeeze.yy = 0x10000;
  FT_Set_Transform(face, &squeeze, nullptr);
  const bool ok = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0;
  FT_Set_Transform(face, nullptr, nullptr);
  return ok;
}

struct VerticalExtent {
  int above = 0;   // rows above the baseline
  int below = 0;   // rows below it
};

VerticalExtent MeasureFitText(FT_Face face) {
  VerticalExtent extent;
  for (uint32_t codePoint : Utf8CodePoints(FIT_TEXT)) {
    if (!RenderGlyph(face, codePoint)) continue;
    const FT_GlyphSlot slot = face->glyph;
    extent.above = std::max(extent.above, slot->bitmap_top);
    extent.below = std::max(extent.below, static_cast<int>(slot->bitmap.rows) - slot->bitmap_top);
  }
  return extent;
}

// The glyph's ink, centred in the pen advance, on the shared baseline row.
Coverage RasterizeGlyph(FT_Face face, uint32_t codePoint, int baseline) {
  Coverage ink{};
  if (!RenderGlyph(face, codePoint)) return ink;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int width = static_cast<int>(bitmap.width);
  const int left = OUTLINE + (MAX_INK_WIDTH - width) / 2;
  const int top = baseline - slot->bitmap_top;
  for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
    const int y = top + row;
    if (y < 0 || y >= GLYPH_HEIGHT) continue;   // clipped to the cell
    for (int column = 0; column < width; ++column) {
      const int x = left + column;
      if (x < 0 || x >= GLYPH_WIDTH) continue;
      const unsigned char value = bitmap.buffer[row * bitmap.pitch + column];
      ink[y * GLYPH_WIDTH + x] = value / 255.0f;
    }
  }
  return ink;
}

// A slash across the zero's counter, from its lower left to its upper right,
// so that 0 never reads as O (the controls page lists both keys side by side).
void SlashZero(Coverage* ink) {
  int left = GLYPH_WIDTH, right = -1, top = GLYPH_HEIGHT, bottom = -1;
  for (int y = 0; y < GLYPH_HEIGHT; ++y)
    for (int x = 0; x < GLYPH_WIDTH; ++x)
      if ((*ink)[y * GLYPH_WIDTH + x] > 0.5f) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right - left < 4 || bottom - top < 6) return;
  // The stroke's ends sit on the ring, inside its outer edge.
  const float ax = left + 1.0f, ay = bottom - 1.5f, bx = right - 1.0f, by = top + 1.5f;
  const float dx = bx - ax, dy = by - ay, lengthSquared = dx * dx + dy * dy;
  constexpr float HALF_STROKE = 0.9f;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0f, 1.0f);
      const float distance = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
      const float cover = std::clamp(HALF_STROKE + 0.5f - distance, 0.0f, 1.0f);
      float& value = (*ink)[y * GLYPH_WIDTH + x];
      value = std::max(value, cover);
    }
}

// A one-pixel dilation of the ink: full weight straight across, less on the
// diagonals so that the outline's corners stay round.
Coverage OutlineOf(const Coverage& ink) {
  Coverage outline{};
  for (int y = 0; y < GLYPH_HEIGHT; ++y) {
    for (int x = 0; x < GLYPH_WIDTH; ++x) {
      float strongest = 0.0f;
      for (int dy = -OUTLINE; dy <= OUTLINE; ++dy) {
        for (int dx = -OUTLINE; dx <= OUTLINE; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= GLYPH_WIDTH || sy >= GLYPH_HEIGHT) continue;
          const float weight = (dx != 0 && dy != 0) ? 0.6f : 1.0f;
          strongest = std::max(strongest, weight * ink[sy * GLYPH_WIDTH + sx]);
        }
      }
      outline[y * GLYPH_WIDTH + x] = strongest;
    }
  }
  return outline;
}

// Only the face the build declares (fonts-dejavu-core's bold): a face read
// when some machine happens to have it would make the data differ between
// machines.
std::string FontFilePath() { return DUNMARROW_FONT_FILE; }

uint8_t ToByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

bool BuildFontImage(Image& image) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  const std::string fontPath = FontFilePath();
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "fonts: cannot open %s\n", fontPath.c_str());
    FT_Done_FreeType(library);
    return false;
  }
  // The largest size whose accents and descenders fit with the outline below
  // them; the outline above the very tallest accent may be clipped.
  int pixelSize = SMALLEST_PIXEL_SIZE;
  VerticalExtent extent;
  for (int size = LARGEST_PIXEL_SIZE; size >= SMALLEST_PIXEL_SIZE; --size) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    extent = MeasureFitText(face);
    if (extent.above + extent.below + OUTLINE <= GLYPH_HEIGHT) {
      pixelSize = size;
      break;
    }
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  extent = MeasureFitText(face);
  // Spare rows go above the accents, so that the outline of most of them shows.
  const int baseline = GLYPH_HEIGHT - OUTLINE - extent.below;

  image = MakeImage(FONT_SIZE, FONT_SIZE, 0, 0, 0, 0);
  for (int byte = 0; byte < 256; ++byte) {
    const uint32_t codePoint = Cp1250CodePoint(byte);
    if (codePoint == 0) continue;
    Coverage ink = RasterizeGlyph(face, codePoint, baseline);
    if (codePoint == '0') SlashZero(&ink);
    const Coverage outline = OutlineOf(ink);
    const int cellX = (byte % 16) * CELL_WIDTH;
    const int cellY = (byte / 16) * CELL_HEIGHT;
    for (int y = 0; y < GLYPH_HEIGHT; ++y) {
      for (int x = 0; x < GLYPH_WIDTH; ++x) {
        const float g = ink[y * GLYPH_WIDTH + x];
        const float alpha = g + (1.0f - g) * outline[y * GLYPH_WIDTH + x] * OUTLINE_ALPHA;
        // White ink over the black outline, as one colour and one coverage.
        const float white = alpha > 0.0f ? g / alpha : 0.0f;
        uint8_t* pixel = image.At(cellX + x, cellY + y);
        pixel[0] = pixel[1] = pixel[2] = ToByte(white);
        pixel[3] = ToByte(alpha);
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return true;
}

}  // namespace

bool GenerateFonts(const ContentContext& context) {
  Image image;
  if (!BuildFontImage(image)) return false;
  // Every language uses Windows-1250, so one rendering serves them all.
  for (const std::string& language : ListLanguages(context.sourceDir)) {
    const std::string path = context.outputDir + "/texts/" + language + "_font.bmp";
    if (!WriteTexture(path, image, true)) {
      std::fprintf(stderr, "fonts: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}
