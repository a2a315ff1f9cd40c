/*
 * Generates seeded noise, runs per-sample filters and envelopes, and prepares whole buffers for
 * 16-bit output. Filter setup only computes coefficients, while Filter carries history in the
 * struct from one sample to the next, so a filter object belongs to one signal and must see its
 * samples in order. Normalise chains the buffer tools, and ToPcm16 converts the result.
 */
#include "content/sound/synth.h"

#include <algorithm>
#include <cmath>

NoiseSource MakeNoise(uint32_t seed) {
  NoiseSource noise;
  // Xorshift maps zero to zero forever, so a zero seed is replaced by a fixed non-zero one.
  noise.state = seed ? seed : 0x9e3779b9u;
  for (int i = 0; i < 8; ++i) NextUniform(noise);   // spread nearby seeds apart
  return noise;
}

float NextUniform(NoiseSource& noise) {
  uint32_t x = noise.state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noise.state = x;
  // The top 24 bits fit a float exactly, so dividing by 2^24 gives 0 up to just below 1, never 1
  // itself.
  return static_cast<float>(x >> 8) / 16777216.0f;
}

float NextNoise(NoiseSource& noise) { return NextUniform(noise) * 2.0f - 1.0f; }

namespace {

// Clamp so sweeps that run past Nyquist stay stable.
float SafeFreq(float freq, float rate) { return std::min(std::max(freq, 10.0f), rate * 0.45f); }

// Dividing everything by a0 here lets Filter run without an a0 term.
void SetCoefficients(Biquad& f, float b0, float b1, float b2, float a0, float a1, float a2) {
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
}

}  // namespace

void RetuneLowPass(Biquad& f, float freq, float q, float rate) {
  const float w = TWO_PI_F * SafeFreq(freq, rate) / rate;
  // q is a divisor and must not be zero; a larger q gives a smaller alpha and a sharper resonance.
  const float alpha = std::sin(w) / (2.0f * q);
  const float c = std::cos(w);
  SetCoefficients(f, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void RetuneBandPass(Biquad& f, float freq, float q, float rate) {
  const float w = TWO_PI_F * SafeFreq(freq, rate) / rate;
  const float alpha = std::sin(w) / (2.0f * q);
  const float c = std::cos(w);
  SetCoefficients(f, alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad MakeLowPass(float freq, float q, float rate) {
  Biquad f;
  RetuneLowPass(f, freq, q, rate);
  return f;
}

Biquad MakeHighPass(float freq, float q, float rate) {
  Biquad f;
  const float w = TWO_PI_F * SafeFreq(freq, rate) / rate;
  const float alpha = std::sin(w) / (2.0f * q);
  const float c = std::cos(w);
  SetCoefficients(f, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
  return f;
}

Biquad MakeBandPass(float freq, float q, float rate) {
  Biquad f;
  RetuneBandPass(f, freq, q, rate);
  return f;
}

Biquad MakePeak(float freq, float q, float gainDb, float rate) {
  Biquad f;
  // The exponent uses 40, not 20, because a enters both numerator and denominator and the gain at
  // the centre is a squared: +6 dB gives a = 1.41 and a gain of about 2.
  const float a = std::pow(10.0f, gainDb / 40.0f);
  const float w = TWO_PI_F * SafeFreq(freq, rate) / rate;
  const float alpha = std::sin(w) / (2.0f * q);
  const float c = std::cos(w);
  SetCoefficients(f, 1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
  return f;
}

float Filter(Biquad& f, float x) {
  const float y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
  // The older slots take their values before the newer ones are overwritten; swapping these lines
  // would lose a sample of history.
  f.x2 = f.x1;
  f.x1 = x;
  f.y2 = f.y1;
  f.y1 = y;
  return y;
}

OnePole MakeOnePole(float cutoff, float rate) {
  OnePole f;
  // At 48000 Hz a 1000 Hz cutoff gives 1 - exp(-0.131), about 0.12 of the gap closed per sample.
  f.coefficient = 1.0f - std::exp(-TWO_PI_F * cutoff / rate);
  return f;
}

float Filter(OnePole& f, float x) {
  f.y += f.coefficient * (x - f.y);
  return f.y;
}

float AttackDecay(float t, float attack, float decay) {
  if (t < 0) return 0;
  // With attack 0 this branch is never taken, so nothing is divided by zero and the shape starts
  // at 1.
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

float Gate(float t, float attack, float gateEnd, float release) {
  if (t < 0) return 0;
  float level = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
  // The release scales the attack level, so a gate ending mid-attack does not jump. With attack
  // 0.1, gateEnd 0.05 and release 0.1, t = 0.075 gives 0.75 * 0.75 = 0.56.
  if (t > gateEnd) level *= std::max(0.0f, 1.0f - (t - gateEnd) / release);
  return level;
}

void RemoveDc(Samples& samples, float rate) {
  if (samples.empty()) return;
  Biquad highPass = MakeHighPass(25.0f, 0.707f, rate);
  for (float& s : samples) s = Filter(highPass, s);
  // Over a finite buffer the filtered samples need not sum to zero, so the remaining mean is taken
  // off too.
  double sum = 0;
  for (float s : samples) sum += s;
  const float mean = static_cast<float>(sum / samples.size());
  for (float& s : samples) s -= mean;
}

void FadeEnds(Samples& samples, float rate, float fadeIn, float fadeOut) {
  const size_t n = samples.size();
  const size_t in = std::min(n, static_cast<size_t>(fadeIn * rate));
  const size_t out = std::min(n, static_cast<size_t>(fadeOut * rate));
  for (size_t i = 0; i < in; ++i) samples[i] *= 0.5f - 0.5f * std::cos(PI_F * i / in);
  for (size_t i = 0; i < out; ++i) samples[n - 1 - i] *= 0.5f - 0.5f * std::cos(PI_F * i / out);
  // A fade shorter than one sample leaves its loop empty, so the ends are zeroed here in any case.
  if (n) {
    samples.front() = 0;
    samples.back() = 0;
  }
}

float LoudestWindowRms(const Samples& samples, float rate, float window) {
  const size_t length = std::max<size_t>(1, static_cast<size_t>(window * rate));
  // A short buffer is still divided by the full window, as if padded with silence: 25 samples of
  // 1.0 in a 100-sample window give sqrt(0.25) = 0.5.
  if (samples.size() <= length) {
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / length));
  }
  double sum = 0, best = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    sum += double(samples[i]) * samples[i];
    // Dropping the sample that leaves the window keeps the cost linear in the buffer, whatever the
    // window length.
    if (i >= length) sum -= double(samples[i - length]) * samples[i - length];
    best = std::max(best, sum);
  }
  return static_cast<float>(std::sqrt(std::max(0.0, best) / length));
}

void Normalise(Samples& samples, float rate, float targetRms, float limit) {
  // DC goes first because it would count towards the RMS. The limiter and fades follow the gain,
  // so they can leave the loudness under targetRms.
  RemoveDc(samples, rate);
  const float rms = LoudestWindowRms(samples, rate, EFFECT_LOUDNESS_WINDOW);
  if (rms > 0) {
    const float gain = targetRms / rms;
    for (float& s : samples) s *= gain;
  }
  // Soft knee: untouched below the knee, tanh-bent above, never reaching limit.
  const float knee = 0.6f * limit;
  // With limit 1 the knee is 0.6 and the room 0.4, so a sample of 1.0 becomes 0.6 + 0.4 * tanh(1),
  // about 0.90.
  const float room = limit - knee;
  for (float& s : samples) {
    const float a = std::fabs(s);
    if (a > knee) s = std::copysign(knee + room * std::tanh((a - knee) / room), s);
  }
  FadeEnds(samples, rate, 0.003f, 0.03f);
}

std::vector<int16_t> ToPcm16(const Samples& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Clamping first keeps the cast in range; -1 maps to -32767, so -32768 never occurs.
    const float v = std::round(std::min(1.0f, std::max(-1.0f, samples[i])) * 32767.0f);
    pcm[i] = static_cast<int16_t>(v);
  }
  return pcm;
}
