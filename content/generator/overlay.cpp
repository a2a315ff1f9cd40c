// The window icon, the shadow and explosion images and the heads-up display.
#include "content/generator/content.h"

bool GenerateOverlay(const ContentContext&) { return true; }
