// The bitmap font: one precompiled textured quad per byte value.
#include "assets/font.h"

#include <GL/gl.h>

#include "app/shared_assets.h"

// From BuildFont at start-up to FreeFont at shutdown.
unsigned int fontListBase = 0;

namespace {

constexpr int FONT_GLYPH_COUNT = 256;
constexpr int FONT_COLUMNS = 16;
constexpr float CELL_PITCH_S = 0.03515625f;   // 18 / 512 across
constexpr float CELL_PITCH_T = 0.046875f;     // 24 / 512 down
constexpr float GLYPH_SIZE_S = 0.033203125f;  // 17 / 512
constexpr float GLYPH_SIZE_T = 0.044921875f;  // 23 / 512
constexpr float GLYPH_QUAD_WIDTH = 17.0f;     // units; neighbours overlap by 5

}  // namespace

void BuildFont() {
  fontListBase = glGenLists(FONT_GLYPH_COUNT);
  for (int c = 0; c < FONT_GLYPH_COUNT; ++c) {
    const float s0 = static_cast<float>(c % FONT_COLUMNS) * CELL_PITCH_S;
    const float t0 = static_cast<float>(c / FONT_COLUMNS) * CELL_PITCH_T;
    const float s1 = s0 + GLYPH_SIZE_S;
    const float t1 = t0 + GLYPH_SIZE_T;
    glNewList(fontListBase + c, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t1);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(s1, t1);
    glVertex2f(GLYPH_QUAD_WIDTH, 0.0f);
    glTexCoord2f(s1, t0);
    glVertex2f(GLYPH_QUAD_WIDTH, static_cast<float>(FONT_LINE_HEIGHT));
    glTexCoord2f(s0, t0);
    glVertex2f(0.0f, static_cast<float>(FONT_LINE_HEIGHT));
    glEnd();
    glTranslatef(static_cast<float>(FONT_GLYPH_ADVANCE), 0.0f, 0.0f);
    glEndList();
  }
}

void FreeFont() {
  if (fontListBase == 0) return;   // never built
  glDeleteLists(fontListBase, FONT_GLYPH_COUNT);
  fontListBase = 0;
}

void DrawText(float x, float y, const char* text, float red, float green, float blue, float alpha) {
  glPushMatrix();
  glBindTexture(GL_TEXTURE_2D, textureIds[FONT_TEXTURE_INDEX]);
  glColor4f(red, green, blue, alpha);
  glTranslatef(x, y, 0.0f);
  int count = 0;   // glyphs on the current line
  for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
    if (*byte == '\n') {
      glTranslatef(static_cast<float>(-FONT_GLYPH_ADVANCE * count), static_cast<float>(-FONT_LINE_HEIGHT), 0.0f);
      count = 0;
    } else {
      glCallList(fontListBase + *byte);
      ++count;
    }
  }
  glPopMatrix();
}
