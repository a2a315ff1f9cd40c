// The period instruments of the music: each renders one note into a buffer.
#pragma once

#include <cstdint>
#include <string>

#include "content/sound/synth.h"

enum Instrument {
  INSTRUMENT_HARP,         // Karplus-Strong pluck, long ring
  INSTRUMENT_LUTE,         // Karplus-Strong pluck, plucked near the bridge, damped at note off
  INSTRUMENT_STRINGS,      // bowed pad: detuned saws, slow bow
  INSTRUMENT_BASS,         // bowed low strings, firm attack
  INSTRUMENT_FLUTE,        // breathy sine family with delayed vibrato
  INSTRUMENT_FRAME_DRUM,   // dum (centre) and tek/ka (rim) strokes
  INSTRUMENT_TAMBOURINE,   // shaken and struck jingles
  INSTRUMENT_COUNT
};

// -1 for a name that is not an instrument.
int FindInstrument(const std::string& name);

// The note starting at sample 0: its sound for the held seconds and the
// instrument's natural tail after them. pitch is a MIDI number (drums use
// the drum words' numbers), velocity 0..1.
Samples RenderNote(int instrument, int pitch, float velocity, float seconds, float rate, uint32_t seed);

float PitchToHz(float pitch);
