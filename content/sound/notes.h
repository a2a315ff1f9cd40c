// Note data of the music themes: a small readable text format.
//
//   # comment to the end of the line ('#' opening a word; inside one it is a sharp)
//   tempo 84                 quarter-note beats per minute
//   beats 3                  beats per bar
//   bars 32                  loop length; every track must fill it exactly
//   key D dorian             for the reader; notes carry their own accidentals
//   mix rms 0.2 compress 3 presence 4 reverb 0.3
//                            master loudness (RMS, 0..1), compressor ratio,
//                            presence boost (dB at 3 kHz), reverb amount
//   pattern NAME ... end     a reusable run of notes
//   track NAME INSTRUMENT [volume V] [pan P] [reverb R] ... end
//
// Inside a pattern or track: notes "PITCH:BEATS[:VELOCITY]" where PITCH is
// "r" (rest), a note name with octave ("C4", "F#3", "Bb5"; C4 is middle C),
// a chord joined with "+" ("D3+A3+D4") or a drum word (dum, tek, ka, shake,
// hit); BEATS is a number or a fraction ("1/3"); VELOCITY 0..1 (default 0.8).
// "@NAME" plays a pattern, "@NAME^-12" transposed by semitones, "@NAME*2"
// repeated. "|" marks a bar line and must fall on one.
#pragma once

#include <string>
#include <vector>

struct NoteEvent {
  double beat = 0;        // start, in beats from the loop's start
  double length = 1;      // beats
  int pitch = 60;         // MIDI number, 60 = C4; drums use their word's number
  float velocity = 0.8f;  // 0..1
  bool drum = false;      // a drum word: never transposed
};

struct NoteTrack {
  std::string name;
  std::string instrument;   // harp, lute, strings, bass, flute, framedrum, tambourine
  float volume = 0.5f;      // linear
  float pan = 0;            // -1 left .. 1 right
  float reverb = 0.2f;      // send to the hall, 0..1
  std::vector<NoteEvent> notes;
};

struct Song {
  double tempo = 120;       // beats per minute
  int beatsPerBar = 4;
  int bars = 0;
  std::string key;          // as written, for the reader
  float targetRms = 0.15f;  // master loudness
  float compressRatio = 1;  // 1 = no compression
  float presenceDb = 0;     // boost around 3 kHz
  float reverbAmount = 0.3f;
  std::vector<NoteTrack> tracks;
};

// Drum words and the note numbers they stand for.
constexpr int DRUM_DUM = 36;     // frame drum, open centre stroke
constexpr int DRUM_TEK = 72;     // frame drum, rim stroke
constexpr int DRUM_KA = 74;      // frame drum, light rim stroke
constexpr int DRUM_SHAKE = 80;   // tambourine shaken
constexpr int DRUM_HIT = 82;     // tambourine struck

// Parses a whole file; on failure error names the line and the fault.
bool ParseSong(const std::string& text, Song& song, std::string& error);
// Seconds of one loop.
double LoopSeconds(const Song& song);
