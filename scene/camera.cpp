/*
 * Binds camera names to game record fields; writing either changes both.
 */
#include "scene/camera.h"

#include "sim/game_record.h"

float& cameraX = game.camera.x;
float& cameraY = game.camera.y;
float cameraHeight = 5.0f;
float& scrollLimit = game.camera.scrollLimit;
float fadeLevel = 1.0f;
