#include "scene/camera.h"

float cameraX = 0.0f;
float cameraY = 0.0f;
float cameraHeight = 5.0f;
float scrollLimit = 8.0f;
float fadeLevel = 1.0f;
