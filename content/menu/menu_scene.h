// The title scene's models and textures, shared between the two files that make them.
#pragma once

#include "content/generator/content.h"

// Height of the ground (file z) at file (x, y); the bottles and grass stand on it.
float MenuGroundHeight(float x, float y);
constexpr float MENU_WATER_LEVEL = -0.49f;   // file z of the still water

bool WriteMenuModels(const ContentContext& context);
bool PaintMenuTextures(const ContentContext& context);
