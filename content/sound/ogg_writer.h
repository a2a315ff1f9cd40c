// Ogg Vorbis encoding of a stereo loop with libvorbisenc.
#pragma once

#include <cstdint>
#include <vector>

// Encodes left/right (equal length, -1..1) at quality 0..1 into Ogg bytes.
// The stream serial number is fixed so the same input gives the same bytes.
bool EncodeOggVorbis(const std::vector<float>& left, const std::vector<float>& right, int sampleRate, float quality,
                     std::vector<uint8_t>& bytes);
