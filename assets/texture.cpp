// Bitmap textures: decoding and combining with SDL, uploading with GL.
#include "assets/texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/sdl_error.h"
#include "platform/core/file_read.h"
#include "platform/game/termination.h"

#include "settings/settings.h"

namespace {

uint32_t BmpU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t BmpU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t BMP_FILE_HEADER_SIZE = 14;        // bytes
constexpr uint32_t BMP_INFO_HEADER_SIZE = 40;      // bytes, the only header version we write
constexpr int32_t BMP_MAX_SIDE = 8192;             // pixels; keeps SDL's 16-bit pitch whole
constexpr size_t BMP_MAX_FILE_SIZE = 256u << 20;   // bytes

// SDL's bitmap reader trusts sizes, offsets, palette counts and compression
// fields, and overreads or crashes on damaged ones. Only the two kinds of
// bitmap the game ships pass: uncompressed 24-bit and 8-bit paletted, with
// the palette and every pixel row inside the file.
bool BitmapHeaderUsable(const unsigned char* bytes, size_t size) {
  if (size < BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const unsigned char* info = bytes + BMP_FILE_HEADER_SIZE;
  const uint32_t dataOffset = BmpU32(bytes + 10);
  const int32_t width = static_cast<int32_t>(BmpU32(info + 4)), height = static_cast<int32_t>(BmpU32(info + 8));
  const uint16_t planes = BmpU16(info + 12), bits = BmpU16(info + 14);
  const uint32_t compression = BmpU32(info + 16), colours = BmpU32(info + 32);
  // Paint programs write the longer V4 and V5 headers; SDL reads a 24-bit one
  // right when the pixels follow the header directly (its palette reading
  // would go wrong for an 8-bit one, so those keep the plain header).
  const uint32_t headerSize = BmpU32(info);
  const bool longHeader = (headerSize == 108 || headerSize == 124) && bits == 24 &&
                          dataOffset == BMP_FILE_HEADER_SIZE + headerSize;
  if ((headerSize != BMP_INFO_HEADER_SIZE && !longHeader) || planes != 1 || compression != 0) return false;
  if (width < 1 || width > BMP_MAX_SIDE || height == 0 || height < -BMP_MAX_SIDE || height > BMP_MAX_SIDE) return false;
  uint64_t paletteEntries = 0;
  if (bits == 8) {
    if (colours > 256) return false;
    paletteEntries = colours == 0 ? 256 : colours;
  } else if (bits != 24 || colours != 0) {
    return false;
  }
  const uint64_t paletteEnd = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE + paletteEntries * 4;
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * (bits / 8) + 3) & ~static_cast<uint64_t>(3);
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  return dataOffset >= paletteEnd && dataOffset + rowBytes * rows <= size;
}

SDL_Surface* DecodeBitmap(const char* path) {
  std::vector<unsigned char> bytes;
  std::string problem;
  if (ReadFileBytes(path, BMP_MAX_FILE_SIZE, &bytes, &problem) != FILE_READ_OK) {
    SetSdlError("Couldn't read " + problem);
    return nullptr;
  }
  if (!BitmapHeaderUsable(bytes.data(), bytes.size())) {
    SetSdlError(std::string("Not an uncompressed 8- or 24-bit bitmap, or damaged: ") + path);
    return nullptr;
  }
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!stream) return nullptr;
  return SDL_LoadBMP_RW(stream, 1);   // the surface owns a copy of the pixels
}

// The pitch OpenGL expects of BGR rows under the unpack alignment of 4.
int PaddedBgrRow(int width) { return (width * 3 + 3) & ~3; }

// Interleaves colour and companion into RGBA. Rows are walked by each
// surface's own pitch, so any width gives the picture.
unsigned char* CombineAlpha(const SDL_Surface* colour, const SDL_Surface* alpha) {
  const int width = colour->w, height = colour->h;
  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height * 4));
  if (!rgba) return nullptr;
  unsigned char* out = rgba;
  for (int y = 0; y < height; ++y) {
    const unsigned char* bgr = static_cast<const unsigned char*>(colour->pixels) + static_cast<size_t>(y) * colour->pitch;
    const unsigned char* a = static_cast<const unsigned char*>(alpha->pixels) + static_cast<size_t>(y) * alpha->pitch;
    for (int x = 0; x < width; ++x, bgr += 3, out += 4) {
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
      out[3] = a[x];
    }
  }
  return rgba;
}

// Copies rows into the 4-byte padding GL expects; only for a decoder whose
// pitch differs from it.
unsigned char* RepadRows(const SDL_Surface* colour) {
  const size_t row = static_cast<size_t>(PaddedBgrRow(colour->w));
  unsigned char* copy = static_cast<unsigned char*>(std::calloc(row, static_cast<size_t>(colour->h)));
  if (!copy) return nullptr;
  for (int y = 0; y < colour->h; ++y)
    std::memcpy(copy + row * y, static_cast<const unsigned char*>(colour->pixels) + static_cast<size_t>(y) * colour->pitch,
                static_cast<size_t>(colour->w) * 3);
  return copy;
}

// SDL 1.2 keeps the pitch in 16 bits: a bitmap too wide for it decodes into
// rows shorter than its width, which must not be read as full rows.
bool LockedSurfaceUsable(const SDL_Surface* surface, int bitsPerPixel) {
  return surface->format->BitsPerPixel == bitsPerPixel && surface->w > 0 && surface->h > 0 && surface->pixels &&
         static_cast<int64_t>(surface->pitch) >= static_cast<int64_t>(surface->w) * (bitsPerPixel / 8);
}

// LockedSurfaceUsable, saying in SDL's error what is wrong when it is not.
bool SurfaceUsableOrSay(const SDL_Surface* surface, int bitsPerPixel, const char* path) {
  if (LockedSurfaceUsable(surface, bitsPerPixel)) return true;
  if (surface->format->BitsPerPixel != bitsPerPixel) {
    SetSdlError(FormatSdlError("%s has %d bits a pixel, not %d", path, surface->format->BitsPerPixel, bitsPerPixel));
  } else {
    SetSdlError(FormatSdlError("%s is too large for the bitmap decoder (%dx%d pixels)", path, surface->w, surface->h));
  }
  return false;
}

}  // namespace

SDL_Surface* DecodeCheckedBitmap(const char* path) { return DecodeBitmap(path); }

bool TextureCompanionPath(const char* path, char* out, size_t outSize) {
  const size_t length = std::strlen(path);
  constexpr char SUFFIX[] = "_a.bmp";
  if (length < 4 || length - 4 + sizeof SUFFIX > outSize) return false;
  std::memcpy(out, path, length - 4);
  std::memcpy(out + length - 4, SUFFIX, sizeof SUFFIX);
  return true;
}

bool DecodeTextureImage(const char* path, bool withAlpha, TextureImage* image) {
  *image = TextureImage{};
  SDL_Surface* colour = DecodeBitmap(path);
  if (!colour) return false;
  // Both the combine and the BGR upload read three bytes per pixel.
  if (!SurfaceUsableOrSay(colour, 24, path)) {
    SDL_FreeSurface(colour);
    return false;
  }
  image->colour = colour;
  image->width = colour->w;
  image->height = colour->h;
  if (withAlpha) {
    char companionPath[TEXTURE_PATH_SIZE];
    SDL_Surface* alpha = nullptr;
    if (!TextureCompanionPath(path, companionPath, sizeof companionPath)) {
      SetSdlError(FormatSdlError("The name %s is too long for its alpha companion's", path));
    } else {
      alpha = DecodeBitmap(companionPath);
    }
    // A companion of another size or depth would be read outside its rows.
    bool fits = alpha && SurfaceUsableOrSay(alpha, 8, companionPath);
    if (fits && (alpha->w != colour->w || alpha->h != colour->h)) {
      SetSdlError(FormatSdlError("%s is %dx%d pixels, not %dx%d like %s", companionPath, alpha->w, alpha->h, colour->w,
                                 colour->h, path));
      fits = false;
    }
    image->combined = fits ? CombineAlpha(colour, alpha) : nullptr;
    if (fits && !image->combined) SDL_OutOfMemory();
    if (alpha) SDL_FreeSurface(alpha);
    if (!image->combined) {
      ReleaseTextureImage(image);
      return false;
    }
    image->components = 4;
    image->format = GL_RGBA;
    image->pixels = image->combined;
    return true;
  }
  image->components = 3;
  image->format = GL_BGR_EXT;
  if (colour->pitch == PaddedBgrRow(colour->w)) {
    image->pixels = static_cast<const unsigned char*>(colour->pixels);   // straight from the decoder
  } else {
    image->combined = RepadRows(colour);
    if (!image->combined) {
      ReleaseTextureImage(image);
      return false;
    }
    image->pixels = image->combined;
  }
  return true;
}

void ReleaseTextureImage(TextureImage* image) {
  std::free(image->combined);
  if (image->colour) SDL_FreeSurface(image->colour);
  *image = TextureImage{};
}

bool LoadTexture(const char* path, unsigned int* id, bool withAlpha) {
  // A load of many textures (start-up, a stage, the title scene) can take
  // long on a loaded machine: a signal ends the game here, between two.
  EndIfTerminated();
  *id = 0;
  TextureImage image;
  if (!DecodeTextureImage(path, withAlpha, &image)) return false;

  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Mipmap levels are never blended: both mipmapped filters pick the nearest level.
  const bool mipmaps = settings.mipmapping;
  const GLfloat mag = settings.filtering ? GL_LINEAR : GL_NEAREST;
  const GLfloat min = mipmaps ? (settings.filtering ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                              : (settings.filtering ? GL_LINEAR : GL_NEAREST);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);

  // Rows are padded to 4 bytes; make sure GL reads them so.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  bool uploaded = true;
  if (mipmaps) {
    uploaded = gluBuild2DMipmaps(GL_TEXTURE_2D, image.components, image.width, image.height, image.format,
                                 GL_UNSIGNED_BYTE, image.pixels) == 0;
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, image.components, image.width, image.height, 0, image.format, GL_UNSIGNED_BYTE,
                 image.pixels);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  ReleaseTextureImage(&image);
  if (!uploaded) {
    glDeleteTextures(1, &name);
    return false;
  }
  *id = name;
  return true;
}

void FreeTexture(unsigned int* id) {
  // Nothing to do for a texture never created (shutdown after a partial start).
  if (*id == 0) return;
  glDeleteTextures(1, id);
  *id = 0;
}
