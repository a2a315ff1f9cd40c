/*
 * Synthesises single notes from scratch: RenderNote turns the pitch into a frequency and picks a
 * plucked, bowed, blown or struck model, which fills and returns its own buffer. Phases, delay
 * lines, filters and noise live inside one call, so notes can be rendered on several threads, and
 * the seed fixes the noise. Buffers run longer than the held time where an instrument rings on;
 * the drums ignore the held time and use fixed lengths.
 */
#include "content/sound/instruments.h"

#include <algorithm>
#include <cmath>

#include "content/sound/notes.h"

// Equal temperament around MIDI 69 = 440 Hz: each 12 steps double the frequency, so 81 gives 880
// Hz and 60 about 261.6 Hz.
float PitchToHz(float pitch) { return 440.0f * std::pow(2.0f, (pitch - 69.0f) / 12.0f); }

// The index found here is used as an Instrument value, so the names must stay in the order of that
// enum. ParseTrackHeader in notes.cpp holds the same names and must change with them.
int FindInstrument(const std::string& name) {
  static const char* names[INSTRUMENT_COUNT] = {"harp", "lute", "strings", "bass", "flute", "framedrum", "tambourine"};
  for (int i = 0; i < INSTRUMENT_COUNT; ++i)
    if (name == names[i]) return i;
  return -1;
}

namespace {

float Smooth(float t) { return 0.5f - 0.5f * std::cos(PI_F * t); }   // 0..1 raised cosine

// Plucked string: a noise-filled delay line whose averaging loop filter
// makes the high partials die first. An allpass tunes the fractional delay.
Samples Pluck(float freq, float velocity, float seconds, float rate, uint32_t seed, bool lute) {
  const float ring = lute ? 1.6f : 3.2f;         // seconds to -60 dB while held
  const float release = lute ? 0.12f : 0.6f;     // seconds to -60 dB after note off
  const float held = lute ? seconds : std::max(seconds, 1.2f);   // a harp string rings on
  // The tail runs for 1.2 times the release time, so the string has fallen by about 72 dB when the
  // buffer ends and the cut is not heard.
  const size_t length = static_cast<size_t>((held + release * 1.2f) * rate);
  Samples out(length, 0.0f);
  const float period = rate / freq;
  // One trip round the loop must last exactly one period: delay whole samples, half a sample from
  // the two-point average, and the rest from the allpass. For 440 Hz at 44100 Hz the period is
  // 100.23, so delay is 99, fraction 0.73 and the allpass coefficient about 0.16. Without the
  // allpass, high notes would be audibly out of tune.
  const int delay = std::max(2, static_cast<int>(period - 0.5f));
  const float fraction = period - 0.5f - delay;
  const float allpass = (1 - fraction) / (1 + fraction);
  std::vector<float> line(delay, 0.0f);
  NoiseSource noise = MakeNoise(seed);
  // Softer plucks are darker: low-pass the initial noise by velocity, and
  // never far above the note, so a pluck does not click.
  const float cutoff = std::min(freq * (lute ? 14.0f : 9.0f), (lute ? 2200.0f : 1400.0f) + 3000.0f * velocity);
  Biquad shape = MakeLowPass(cutoff, 0.6f, rate);
  for (int i = 0; i < delay; ++i) Filter(shape, NextNoise(noise));   // settle the filter first
  for (float& x : line) x = Filter(shape, NextNoise(noise));
  // Plucking near the bridge (lute) notches out partials: a short comb on the excitation.
  if (lute) {
    const int pick = std::max(1, delay / 7);
    // Runs from the end down so that line[i - pick] is still the untouched excitation; going up
    // would feed the comb its own output.
    for (int i = delay - 1; i >= pick; --i) line[i] -= 0.8f * line[i - pick];
  }
  double mean = 0;
  for (float x : line) mean += x;
  mean /= delay;
  // The averaging filter passes a constant offset unchanged, so any mean left in the line would
  // die only as slowly as the lowest partial and shift the whole note.
  for (float& x : line) x -= static_cast<float>(mean);
  // The loop is passed freq times a second, so this gain per trip adds up to a factor of 0.001, or
  // -60 dB, after ring seconds. A harp at 440 Hz takes 1408 trips.
  const float holdGain = std::pow(10.0f, -3.0f / (ring * freq));
  const float releaseGain = std::pow(10.0f, -3.0f / (release * freq));
  const size_t heldSamples = static_cast<size_t>(held * rate);
  // A finger or plectrum takes a moment to let go: without it every pluck clicks.
  const size_t attackSamples = static_cast<size_t>(0.002f * rate);
  float previous = 0, allpassIn = 0, allpassOut = 0;
  int at = 0;
  for (size_t i = 0; i < length; ++i) {
    const float current = line[at];
    const float averaged = 0.5f * (current + previous);
    previous = current;
    const float tuned = allpass * averaged + allpassIn - allpass * allpassOut;
    allpassIn = averaged;
    allpassOut = tuned;
    // Written back to the slot just read, so it comes round again delay samples later. Switching
    // to releaseGain damps the string from here on without a jump in the output.
    line[at] = tuned * (i < heldSamples ? holdGain : releaseGain);
    at = at + 1 == delay ? 0 : at + 1;
    // The fade-in shapes only the output; the loop itself keeps its full level.
    out[i] = current * velocity * (i < attackSamples ? Smooth(static_cast<float>(i) / attackSamples) : 1.0f);
  }
  // The body of the instrument: a gentle low-mid resonance.
  Biquad body = MakePeak(lute ? 420.0f : 260.0f, 1.2f, 3.0f, rate);
  for (float& x : out) x = Filter(body, x);
  return out;
}

// Band-limited sawtooth step correction (polyBLEP).
float Blep(float phase, float step) {
  // phase is in 0..1 and step is its advance per sample. Only the samples next to the wrap are
  // corrected: at phase 0 the result is -1, which lifts the saw's -1 to 0, the middle of the jump,
  // and at phase = step it has faded to 0.
  if (phase < step) {
    const float t = phase / step;
    return t + t - t * t - 1.0f;
  }
  if (phase > 1.0f - step) {
    const float t = (phase - 1.0f) / step;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// Three slightly detuned saws beat against each other like a section of players; at 440 Hz the
// outer two lie about 1.5 Hz below and 1.8 Hz above the middle one. The buffer holds the note plus
// its release, the same times that Gate is given.
Samples Bowed(float freq, float velocity, float seconds, float rate, uint32_t seed, bool bass) {
  const float attack = bass ? 0.04f : 0.28f;
  const float release = bass ? 0.18f : 0.55f;
  const size_t length = static_cast<size_t>((seconds + release) * rate);
  Samples out(length, 0.0f);
  NoiseSource noise = MakeNoise(seed);
  const float detune[3] = {-0.0035f, 0.0f, 0.004f};
  // A braced list is evaluated from left to right, so a seed always gives the same phases.
  // Reordering these draws or the vibrato draw below changes the sound of existing notes.
  float phases[3] = {NextUniform(noise), NextUniform(noise), NextUniform(noise)};
  Biquad tone = MakeLowPass(bass ? 1400.0f : 1800.0f + 1200.0f * velocity, 0.8f, rate);
  Biquad tone2 = MakeLowPass(bass ? 2400.0f : 4200.0f, 0.6f, rate);
  const float vibratoRate = 5.0f + NextUniform(noise);
  for (size_t i = 0; i < length; ++i) {
    const float t = i / rate;
    // Vibrato deepens over the first 0.4 s to 0.25 percent of the pitch.
    const float vibrato = 1.0f + 0.0025f * std::min(1.0f, t / 0.4f) * std::sin(TWO_PI_F * vibratoRate * t);
    float x = 0;
    for (int k = 0; k < 3; ++k) {
      const float step = freq * (1 + detune[k]) * vibrato / rate;
      phases[k] += step;
      // The wrap must come before Blep, which expects a phase below 1 and corrects the sample just
      // after the jump.
      if (phases[k] >= 1) phases[k] -= 1;
      x += (2.0f * phases[k] - 1.0f) - Blep(phases[k], step);
    }
    x = Filter(tone2, Filter(tone, x / 3.0f));
    // A firm bow bites at the start of a bass note.
    const float bite = bass ? 1.0f + 0.6f * std::exp(-t / 0.05f) : 1.0f;
    out[i] = x * velocity * bite * Gate(t, attack, seconds, release);
  }
  return out;
}

Samples Flute(float freq, float velocity, float seconds, float rate, uint32_t seed) {
  const float release = 0.12f;
  const size_t length = static_cast<size_t>((seconds + release) * rate);
  Samples out(length, 0.0f);
  NoiseSource noise = MakeNoise(seed);
  Biquad breath = MakeBandPass(freq * 2.0f, 2.5f, rate);
  float phase = 0;
  for (size_t i = 0; i < length; ++i) {
    const float t = i / rate;
    // No vibrato for the first 0.25 s, then it grows to 0.6 percent at 0.65 s.
    const float depth = 0.006f * std::min(1.0f, std::max(0.0f, (t - 0.25f) / 0.4f));
    // Adding up the phase lets the vibrato bend the pitch without jumps. The partials below are
    // whole multiples of it, so wrapping at 1 is inaudible.
    phase += freq * (1.0f + depth * std::sin(TWO_PI_F * 5.2f * t)) / rate;
    if (phase >= 1) phase -= 1;
    const float w = TWO_PI_F * phase;
    const float tone = std::sin(w) + 0.22f * std::sin(2 * w) + 0.07f * std::sin(3 * w);
    // The chiff: more breath at the start of the note.
    const float air = (0.06f + 0.25f * std::exp(-t / 0.04f)) * Filter(breath, NextNoise(noise)) * 4.0f;
    const float swell = 0.85f + 0.15f * std::min(1.0f, t / 0.5f);
    out[i] = (tone + air) * velocity * swell * Gate(t, 0.045f, seconds, release);
  }
  return out;
}

Samples FrameDrum(int pitch, float velocity, float rate, uint32_t seed) {
  // Pitch selects the stroke here, not a frequency: anything other than the dum and ka numbers
  // sounds as tek.
  const bool centre = pitch == DRUM_DUM;
  const size_t length = static_cast<size_t>((centre ? 0.9f : 0.35f) * rate);
  Samples out(length, 0.0f);
  NoiseSource noise = MakeNoise(seed);
  if (centre) {
    Biquad skin = MakeLowPass(500.0f, 0.7f, rate);
    float phase = 0;
    for (size_t i = 0; i < length; ++i) {
      const float t = i / rate;
      // The pitch drops from 98 Hz at the stroke towards 68 Hz, passing 79 Hz after 30 ms.
      phase += TWO_PI_F * (68.0f + 30.0f * std::exp(-t / 0.03f)) / rate;
      out[i] = velocity * (std::sin(phase) * AttackDecay(t, 0.002f, 0.22f) +
                           0.5f * Filter(skin, NextNoise(noise)) * AttackDecay(t, 0.001f, 0.03f));
    }
  } else {
    const float light = pitch == DRUM_KA ? 0.6f : 1.0f;
    Biquad rim = MakeBandPass(pitch == DRUM_KA ? 3200.0f : 2400.0f, 1.4f, rate);
    for (size_t i = 0; i < length; ++i) {
      const float t = i / rate;
      out[i] = velocity * light *
               (1.4f * Filter(rim, NextNoise(noise)) * AttackDecay(t, 0.0005f, 0.025f) +
                0.5f * std::sin(TWO_PI_F * 410.0f * t) * AttackDecay(t, 0.001f, 0.04f));
    }
  }
  return out;
}

Samples Tambourine(int pitch, float velocity, float rate, uint32_t seed) {
  // Any pitch but DRUM_HIT is a shake, with a slower 12 ms attack and a shorter decay.
  const bool struck = pitch == DRUM_HIT;
  const size_t length = static_cast<size_t>(0.4f * rate);
  Samples out(length, 0.0f);
  NoiseSource noise = MakeNoise(seed);
  Biquad hiss = MakeHighPass(6500.0f, 0.7f, rate);
  // The partials are not multiples of one note, which makes them sound metallic. The highest needs
  // a rate above 22400 Hz to avoid aliasing.
  const float jingles[] = {5300.0f, 6700.0f, 8100.0f, 9400.0f, 11200.0f};
  for (size_t i = 0; i < length; ++i) {
    const float t = i / rate;
    // Jingles hit each other a few times: a rough, decaying amplitude.
    const float rattle = 0.6f + 0.4f * std::sin(TWO_PI_F * 38.0f * t + 1.0f);
    float metal = 0;
    for (float f : jingles) metal += std::sin(TWO_PI_F * f * t);
    const float decay = struck ? 0.09f : 0.05f;
    float x = (1.2f * Filter(hiss, NextNoise(noise)) + 0.12f * metal) * rattle *
              AttackDecay(t, struck ? 0.001f : 0.012f, decay);
    if (struck) x += 0.6f * NextNoise(noise) * AttackDecay(t, 0.0005f, 0.006f);   // the palm on the skin
    out[i] = x * velocity;
  }
  return out;
}

}  // namespace

Samples RenderNote(int instrument, int pitch, float velocity, float seconds, float rate, uint32_t seed) {
  const float freq = PitchToHz(static_cast<float>(pitch));
  switch (instrument) {
    case INSTRUMENT_HARP: return Pluck(freq, velocity, seconds, rate, seed, false);
    case INSTRUMENT_LUTE: return Pluck(freq, velocity, seconds, rate, seed, true);
    case INSTRUMENT_STRINGS: return Bowed(freq, velocity, seconds, rate, seed, false);
    case INSTRUMENT_BASS: return Bowed(freq, velocity, seconds, rate, seed, true);
    case INSTRUMENT_FLUTE: return Flute(freq, velocity, seconds, rate, seed);
    case INSTRUMENT_FRAME_DRUM: return FrameDrum(pitch, velocity, rate, seed);
    case INSTRUMENT_TAMBOURINE: return Tambourine(pitch, velocity, rate, seed);
    // An unknown instrument, such as the -1 from FindInstrument, gives an empty buffer, which adds
    // nothing to a mix.
    default: return Samples();
  }
}
