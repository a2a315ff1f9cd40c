// Windows bitmaps turned into OpenGL textures, with optional _a.bmp alpha companions.
#pragma once

#include <cstddef>

struct SDL_Surface;

// True when the texture was created; every decoded bitmap is released either way.
bool LoadTexture(const char* path, unsigned int* id, bool withAlpha);
void FreeTexture(unsigned int* id);
// Reads a bitmap through the same header check as every texture: only
// uncompressed 24-bit and 8-bit paletted files, whole, reach SDL's reader.
// Null with the reason in SDL_GetError otherwise. The caller frees the surface.
SDL_Surface* DecodeCheckedBitmap(const char* path);

// ---- The GL-free half of LoadTexture (also what the fuzzer drives) ----

constexpr size_t TEXTURE_PATH_SIZE = 1024;   // bytes for the companion's name, zero included

// Pixels ready for upload: rows top first, each row padded to 4 bytes.
struct TextureImage {
  int width = 0, height = 0;           // pixels
  int components = 0;                  // 3 opaque, 4 with alpha
  unsigned int format = 0;             // GL_BGR_EXT opaque, GL_RGBA with alpha
  const unsigned char* pixels = nullptr;
  SDL_Surface* colour = nullptr;       // owned: the decoded colour bitmap
  unsigned char* combined = nullptr;   // owned: the RGBA or re-padded copy, when one was needed
};

// The companion's name: path without its last four characters, plus "_a.bmp".
// False when path is shorter than four characters or the name does not fit.
bool TextureCompanionPath(const char* path, char* out, size_t outSize);
// Decodes a 24-bit colour bitmap and, when withAlpha, its 8-bit companion of
// the same size. On false nothing stays allocated.
bool DecodeTextureImage(const char* path, bool withAlpha, TextureImage* image);
void ReleaseTextureImage(TextureImage* image);
