// The bitmap font: 256 glyphs in a 16 x 16 grid and one display list per byte.
#pragma once

constexpr int FONT_GLYPH_ADVANCE = 12;   // units per character
constexpr int FONT_LINE_HEIGHT = 23;     // units per line

extern unsigned int fontListBase;   // first of 256 display lists; 0 before BuildFont

void BuildFont();
void FreeFont();
// (x, y) is the lower-left corner of the first glyph; byte 10 starts a new line.
void DrawText(float x, float y, const char* text, float red, float green, float blue, float alpha);
