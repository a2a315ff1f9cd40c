// Small signal-processing kit shared by the effects and the music renderer.
// Everything is deterministic: noise comes from a seeded generator, never the clock.
#pragma once

#include <cstdint>
#include <vector>

constexpr float PI_F = 3.14159265358979f;
constexpr float TWO_PI_F = 2.0f * PI_F;

// ---- Noise ----
struct NoiseSource {
  uint32_t state = 1;   // xorshift state, never 0
};
NoiseSource MakeNoise(uint32_t seed);
float NextNoise(NoiseSource& noise);              // uniform -1..1
float NextUniform(NoiseSource& noise);            // uniform 0..1

// ---- Filters ----
// Direct-form I biquad (RBJ cookbook coefficients).
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;   // history
};
Biquad MakeLowPass(float freq, float q, float rate);
Biquad MakeHighPass(float freq, float q, float rate);
Biquad MakeBandPass(float freq, float q, float rate);   // 0 dB peak gain
Biquad MakePeak(float freq, float q, float gainDb, float rate);
// Re-tunes a filter in place, keeping its history (for sweeps).
void RetuneBandPass(Biquad& filter, float freq, float q, float rate);
void RetuneLowPass(Biquad& filter, float freq, float q, float rate);
float Filter(Biquad& filter, float x);

// One-pole low pass, cheap smoothing.
struct OnePole {
  float coefficient = 0;   // 0..1, share of the new input per sample
  float y = 0;
};
OnePole MakeOnePole(float cutoff, float rate);
float Filter(OnePole& filter, float x);

// ---- Envelopes ----
// Attack/decay shape: linear rise over attack seconds, then exponential fall
// with the given time constant (seconds).
float AttackDecay(float t, float attack, float decay);
// Linear ADSR-like gate: rise over attack, hold until gateEnd, fall over release.
float Gate(float t, float attack, float gateEnd, float release);

// ---- Buffer tools (mono float, -1..1) ----
using Samples = std::vector<float>;
void RemoveDc(Samples& samples, float rate);
// Short raised-cosine fades so the first and last samples are zero.
void FadeEnds(Samples& samples, float rate, float fadeIn, float fadeOut);
// Loudness of an effect: RMS over its loudest window of this many seconds.
constexpr float EFFECT_LOUDNESS_WINDOW = 0.1f;
// RMS of the loudest window of the given length (seconds).
float LoudestWindowRms(const Samples& samples, float rate, float window);
// Gain to a target RMS of the loudest window, then a soft limiter keeps the
// peak below limit; finally the ends are faded to silence.
void Normalise(Samples& samples, float rate, float targetRms, float limit);
std::vector<int16_t> ToPcm16(const Samples& samples);
