// The bitmap font: one precompiled textured quad per byte value.
#include "assets/font.h"

#include <GL/gl.h>

#include "app/shared_assets.h"
#include "assets/model_draw.h"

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
// Glyphs sent in one call; a longer text takes several.
constexpr int BATCH_GLYPHS = 512;

// Two floats per corner, four corners per glyph; reused, so text never allocates.
float batchPositions[BATCH_GLYPHS * 8];
float batchTexCoords[BATCH_GLYPHS * 8];

// The glyph's corners in the order and with the texture points of its display list.
void GlyphCorners(int c, float x, float y, float* positions, float* texCoords) {
  const float s0 = static_cast<float>(c % FONT_COLUMNS) * CELL_PITCH_S;
  const float t0 = static_cast<float>(c / FONT_COLUMNS) * CELL_PITCH_T;
  const float s1 = s0 + GLYPH_SIZE_S;
  const float t1 = t0 + GLYPH_SIZE_T;
  const float top = y + static_cast<float>(FONT_LINE_HEIGHT);
  const float right = x + GLYPH_QUAD_WIDTH;
  const float corners[8] = {x, y, right, y, right, top, x, top};
  const float points[8] = {s0, t1, s1, t1, s1, t0, s0, t0};
  for (int k = 0; k < 8; ++k) {
    positions[k] = corners[k];
    texCoords[k] = points[k];
  }
}

void DrawBatch(int glyphs) {
  if (glyphs == 0) return;
  glDrawArrays(GL_QUADS, 0, glyphs * 4);
}

// Every glyph of the text as one array of quads. Offsets are whole units
// from the text's origin, as the lists' translations add them up.
void DrawTextBatched(const unsigned char* text) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, batchPositions);
  glTexCoordPointer(2, GL_FLOAT, 0, batchTexCoords);
  int glyphs = 0;
  int column = 0;   // glyphs on the current line
  int line = 0;
  for (const unsigned char* byte = text; *byte; ++byte) {
    if (*byte == '\n') {
      column = 0;
      ++line;
      continue;
    }
    if (glyphs == BATCH_GLYPHS) {
      DrawBatch(glyphs);
      glyphs = 0;
    }
    GlyphCorners(*byte, static_cast<float>(FONT_GLYPH_ADVANCE * column), static_cast<float>(-FONT_LINE_HEIGHT * line),
                 batchPositions + glyphs * 8, batchTexCoords + glyphs * 8);
    ++glyphs;
    ++column;
  }
  DrawBatch(glyphs);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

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
  if (!referenceDrawing) {
    DrawTextBatched(reinterpret_cast<const unsigned char*>(text));
    glPopMatrix();
    return;
  }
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
