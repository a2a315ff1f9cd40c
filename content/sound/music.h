// Renders the note data of a theme into a seamless stereo loop.
#pragma once

#include <string>
#include <vector>

#include "content/sound/notes.h"

constexpr int MUSIC_SAMPLE_RATE = 44100;   // Hz, stereo
constexpr float MUSIC_QUALITY = 0.4f;      // Vorbis VBR quality
constexpr float MUSIC_PEAK_LIMIT = 0.84f;  // -1.5 dBFS: room for the codec's overshoot
constexpr const char* MUSIC_SONGS[] = {"menu", "ingame"};   // content/sound/NAME.notes -> music/NAME.ogg

struct StereoLoop {
  std::vector<float> left, right;   // one loop exactly; sample after the last is the first
};

// Every note's tail, the hall and the compressor wrap around the loop's end,
// so playing the loop back to back has no seam.
StereoLoop RenderSong(const Song& song, int sampleRate);

// Reads a .notes file and renders it; false with error on a bad file.
bool RenderNotesFile(const std::string& path, StereoLoop& loop, std::string& error);
