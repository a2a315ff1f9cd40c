// Windows bitmaps turned into OpenGL textures, with optional _a.bmp alpha companions.
#pragma once

// True when the texture was created; every decoded bitmap is released either way.
bool LoadTexture(const char* path, unsigned int* id, bool withAlpha);
void FreeTexture(unsigned int* id);
