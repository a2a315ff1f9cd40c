// Counts of the GL calls this program makes and the triangles they send:
// the benchmark defines the GL entry points the game uses and forwards them
// to the driver, so every call costs one extra indirect jump in every path.
#pragma once

#include <cstdint>

extern int64_t glCallCount;
extern int64_t glTriangleCount;   // a display list call counts as the glyph quad the font's lists hold
