// The sound effects the game loads at start-up, built in memory before writing.
#pragma once

#include <string>
#include <vector>

#include "content/sound/synth.h"

constexpr int EFFECT_SAMPLE_RATE = 44100;     // Hz, mono
constexpr float EFFECT_TARGET_RMS = 0.2f;     // RMS of the loudest 100 ms, about -14 dBFS
constexpr float EFFECT_PEAK_LIMIT = 0.88f;    // below -1 dBFS

struct SoundEffect {
  std::string name;   // file name under sounds/ without ".wav"
  Samples samples;    // mono, -1..1, normalised
};

// All thirteen, in the order of the game's sound table.
std::vector<SoundEffect> BuildSoundEffects();
