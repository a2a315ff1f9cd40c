// PNG files for the desktop (icon theme, AppStream); the game itself reads only BMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/writers/writers.h"

// An RGBA PNG, deflate-stored (uncompressed) so that no compressor is needed
// and the bytes depend only on the picture.
std::vector<uint8_t> EncodePng(const Image& image);
bool WritePng(const std::string& path, const Image& image);
