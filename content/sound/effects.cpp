// The game's eleven sound effects, synthesised from noise, resonators and a
// small formant voice. Each is mono 16-bit at 44100 Hz; the mixer converts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "content/generator/content.h"
#include "content/sound/effects.h"
#include "content/sound/synth.h"
#include "content/writers/writers.h"

namespace {

constexpr float RATE = static_cast<float>(EFFECT_SAMPLE_RATE);

Samples Silence(float seconds) { return Samples(static_cast<size_t>(seconds * RATE), 0.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Fades the last fifth of a component of count samples, so nothing stops dead.
float EndFade(size_t i, size_t count) {
  const float tail = 0.2f * static_cast<float>(count);
  return std::min(1.0f, static_cast<float>(count - i) / tail);
}

// Piecewise-linear contour through (time, value) points.
struct Contour {
  float times[4];
  float values[4];
  int count;
};
float At(const Contour& c, float t) {
  if (t <= c.times[0]) return c.values[0];
  for (int i = 1; i < c.count; ++i) {
    if (t <= c.times[i]) {
      const float span = c.times[i] - c.times[i - 1];
      return Lerp(c.values[i - 1], c.values[i], span > 0 ? (t - c.times[i - 1]) / span : 1.0f);
    }
  }
  return c.values[c.count - 1];
}

// ---- Voice: buzzy glottal source through three moving formants ----
struct Vowel {
  float f1, f2, f3;   // formant centres, Hz
};
struct VoiceShape {
  float start;           // seconds into the buffer
  float duration;        // seconds of voicing
  Contour pitch;         // Hz over the voice's own time
  Vowel from, to;        // vowel glide
  float glide;           // seconds to go from 'from' to 'to'
  float aspiration;      // seconds of breathy "h" before the voice
  float breath;          // 0..1 noise share while voiced
  float roughness;       // 0..1 jitter and subharmonic growl
  float attack, decay;   // envelope after the hold, seconds
  float hold;            // seconds at full level
  float level;           // linear gain
  uint32_t seed;
};

void AddVoice(Samples& out, const VoiceShape& v) {
  NoiseSource noise = MakeNoise(v.seed);
  // Three moving formants and two fixed upper ones that give the voice its edge.
  Biquad formants[5];
  const float gains[5] = {1.0f, 0.55f, 0.3f, 0.16f, 0.08f};
  const float bandwidths[5] = {90.0f, 120.0f, 170.0f, 250.0f, 320.0f};
  RetuneBandPass(formants[3], 3350.0f, 3350.0f / bandwidths[3], RATE);
  RetuneBandPass(formants[4], 4300.0f, 4300.0f / bandwidths[4], RATE);
  Biquad tilt = MakeLowPass(5000.0f, 0.7f, RATE);
  OnePole jitter = MakeOnePole(30.0f, RATE);
  float phase = 0, subPhase = 0, previousFlow = 0;
  const size_t first = static_cast<size_t>(v.start * RATE);
  const float total = v.aspiration + v.duration;
  const size_t count = static_cast<size_t>(total * RATE);
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = i / RATE;
    const float tv = t - v.aspiration;   // time since voicing began
    if (i % 16 == 0) {
      const float g = v.glide > 0 ? std::min(1.0f, std::max(0.0f, tv / v.glide)) : 1.0f;
      const float f[3] = {Lerp(v.from.f1, v.to.f1, g), Lerp(v.from.f2, v.to.f2, g), Lerp(v.from.f3, v.to.f3, g)};
      for (int k = 0; k < 3; ++k) RetuneBandPass(formants[k], f[k], f[k] / bandwidths[k], RATE);
    }
    const float wobble = Filter(jitter, NextNoise(noise)) * 6.0f * v.roughness;
    const float f0 = At(v.pitch, std::max(0.0f, tv)) * (1.0f + wobble * 0.05f);
    phase += f0 / RATE;
    if (phase >= 1) phase -= 1;
    subPhase += 0.5f * f0 / RATE;
    if (subPhase >= 1) subPhase -= 1;
    // Glottal flow: slow opening, quick closing; its derivative, which is what
    // excites the throat, carries the sharp closing edge that makes a voice bright.
    const float open = 0.6f;
    const float flow = phase < open ? 0.5f - 0.5f * std::cos(PI_F * phase / open)
                                    : std::cos(0.5f * PI_F * (phase - open) / (1 - open));
    const float growl = 1.0f - v.roughness * 0.35f * (0.5f + 0.5f * std::cos(TWO_PI_F * subPhase));
    const float voicing = std::min(1.0f, std::max(0.0f, tv / 0.006f));   // the folds start gently
    const float shapedFlow = flow * growl * voicing;
    float source = (shapedFlow - previousFlow) * (RATE / f0) * 0.15f;
    previousFlow = shapedFlow;
    source = Filter(tilt, source);
    const float breathLevel = tv < 0 ? 1.0f : v.breath;
    float excitation = source * (1 - breathLevel) + NextNoise(noise) * breathLevel * 0.6f;
    float y = 0;
    for (int k = 0; k < 5; ++k) y += gains[k] * Filter(formants[k], excitation);
    float envelope;
    if (tv < 0) {
      envelope = 0.35f * (t / v.aspiration);
    } else if (tv < v.attack) {
      envelope = Lerp(0.35f, 1.0f, tv / v.attack);
    } else if (tv < v.attack + v.hold) {
      envelope = 1.0f;
    } else {
      envelope = std::exp(-(tv - v.attack - v.hold) / v.decay);
    }
    const float ending = std::min(1.0f, (total - t) / 0.03f);   // last 30 ms
    out[first + i] += y * envelope * ending * v.level;
  }
}

// ---- Struck metal: decaying inharmonic partials plus a noise click ----
struct Partial {
  float ratio, level, decay;   // of the base frequency; linear; seconds
};
void AddStrike(Samples& out, float start, float base, const Partial* partials, int count, float level, uint32_t seed) {
  NoiseSource noise = MakeNoise(seed);
  const size_t first = static_cast<size_t>(start * RATE);
  for (int p = 0; p < count; ++p) {
    const float freq = base * partials[p].ratio * (1.0f + 0.004f * NextNoise(noise));
    if (freq > RATE * 0.45f) continue;
    const float phase0 = NextUniform(noise) * TWO_PI_F;
    const size_t length = static_cast<size_t>(partials[p].decay * 7.0f * RATE);
    for (size_t i = 0; i < length && first + i < out.size(); ++i) {
      const float t = i / RATE;
      out[first + i] += level * partials[p].level * AttackDecay(t, 0.0008f, partials[p].decay) *
                        EndFade(i, length) * std::sin(TWO_PI_F * freq * t + phase0);
    }
  }
  Biquad click = MakeHighPass(2500.0f, 0.7f, RATE);
  for (size_t i = 0; i < static_cast<size_t>(0.02f * RATE) && first + i < out.size(); ++i)
    out[first + i] += level * 0.8f * Filter(click, NextNoise(noise)) * AttackDecay(i / RATE, 0.0005f, 0.004f);
}

// Filtered noise burst; the filter centre moves from f0 to f1 over the burst.
void AddNoiseBurst(Samples& out, float start, float length, float f0, float f1, float q, float attack, float decay,
                   float level, uint32_t seed) {
  NoiseSource noise = MakeNoise(seed);
  Biquad band = MakeBandPass(f0, q, RATE);
  const size_t first = static_cast<size_t>(start * RATE);
  const size_t count = static_cast<size_t>(length * RATE);
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = i / RATE;
    if (i % 16 == 0) RetuneBandPass(band, f0 * std::pow(f1 / f0, t / length), q, RATE);
    out[first + i] += level * AttackDecay(t, attack, decay) * EndFade(i, count) * Filter(band, NextNoise(noise));
  }
}

// Low sine whose pitch falls from f0 to f1: the body of a thud or a boom.
void AddThump(Samples& out, float start, float f0, float f1, float decay, float level) {
  const size_t first = static_cast<size_t>(start * RATE);
  const size_t count = static_cast<size_t>(decay * 7.0f * RATE);
  float phase = 0;
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = i / RATE;
    const float freq = f1 + (f0 - f1) * std::exp(-t / (decay * 0.5f));
    phase += TWO_PI_F * freq / RATE;
    out[first + i] += level * AttackDecay(t, 0.002f, decay) * EndFade(i, count) * std::sin(phase);
  }
}

constexpr Vowel VOWEL_A{760, 1180, 2550};
constexpr Vowel VOWEL_AH{680, 1080, 2450};
constexpr Vowel VOWEL_I{300, 2200, 2950};
constexpr Vowel VOWEL_O{520, 880, 2400};
constexpr Vowel VOWEL_U{360, 780, 2300};

Samples MakeFall() {
  Samples s = Silence(0.62f);
  AddThump(s, 0.0f, 120.0f, 48.0f, 0.09f, 0.9f);
  AddNoiseBurst(s, 0.0f, 0.12f, 400.0f, 180.0f, 0.6f, 0.002f, 0.035f, 1.6f, 11);
  AddThump(s, 0.13f, 95.0f, 50.0f, 0.06f, 0.45f);   // the body settles a second time
  AddNoiseBurst(s, 0.13f, 0.1f, 350.0f, 200.0f, 0.6f, 0.002f, 0.025f, 0.8f, 12);
  // Cloth and leather dragging on the ground.
  AddNoiseBurst(s, 0.01f, 0.35f, 3200.0f, 1800.0f, 0.9f, 0.03f, 0.09f, 0.35f, 13);
  AddNoiseBurst(s, 0.16f, 0.4f, 2600.0f, 1500.0f, 0.9f, 0.04f, 0.1f, 0.25f, 14);
  return s;
}

Samples MakeSplash() {
  Samples s = Silence(0.5f);
  AddNoiseBurst(s, 0.0f, 0.06f, 1800.0f, 900.0f, 0.7f, 0.001f, 0.015f, 1.0f, 21);   // the slap
  AddNoiseBurst(s, 0.005f, 0.4f, 3500.0f, 800.0f, 0.8f, 0.01f, 0.09f, 0.9f, 22);    // water thrown up
  // Droplets falling back: short rising bubbles.
  NoiseSource noise = MakeNoise(23);
  for (int d = 0; d < 14; ++d) {
    const float start = 0.04f + 0.2f * NextUniform(noise) * NextUniform(noise) + 0.012f * d;
    const float base = 700.0f + 1800.0f * NextUniform(noise);
    const float level = 0.25f + 0.25f * NextUniform(noise);
    const size_t first = static_cast<size_t>(start * RATE);
    float phase = 0;
    const size_t count = static_cast<size_t>(0.06f * RATE);
    for (size_t i = 0; i < count && first + i < s.size(); ++i) {
      const float t = i / RATE;
      phase += TWO_PI_F * base * (1.0f + 12.0f * t) / RATE;
      s[first + i] += level * AttackDecay(t, 0.001f, 0.012f) * EndFade(i, count) * std::sin(phase);
    }
  }
  return s;
}

Samples MakeHeroCry(bool second) {
  Samples s = Silence(second ? 0.34f : 0.38f);
  VoiceShape v{};
  if (!second) {   // "Hah!" with a falling end
    v = VoiceShape{0.0f, 0.34f, {{0.0f, 0.05f, 0.14f, 0.34f}, {185, 215, 195, 140}, 4}, VOWEL_AH, VOWEL_A, 0.06f, 0.035f,
                   0.12f, 0.15f, 0.02f, 0.05f, 0.08f, 1.0f, 31};
  } else {         // "Hyah!": a tighter, higher cry gliding from i to a
    v = VoiceShape{0.0f, 0.3f, {{0.0f, 0.04f, 0.1f, 0.3f}, {230, 265, 245, 175}, 4}, VOWEL_I, VOWEL_A, 0.09f, 0.02f,
                   0.08f, 0.1f, 0.015f, 0.045f, 0.07f, 1.0f, 32};
  }
  AddVoice(s, v);
  return s;
}

Samples MakeHit1() {   // bright blade-on-blade clash with a scrape
  Samples s = Silence(0.55f);
  const Partial partials[] = {{1.0f, 1.0f, 0.13f}, {1.006f, 0.6f, 0.12f}, {1.47f, 0.6f, 0.1f},  {2.09f, 0.55f, 0.08f},
                              {2.56f, 0.4f, 0.06f}, {3.42f, 0.3f, 0.045f}, {4.11f, 0.25f, 0.03f}};
  AddStrike(s, 0.0f, 1480.0f, partials, 7, 0.3f, 41);
  AddNoiseBurst(s, 0.0f, 0.12f, 7500.0f, 4500.0f, 1.5f, 0.001f, 0.025f, 0.7f, 42);   // edges grinding
  return s;
}

Samples MakeHit2() {   // blade on a shield: lower clang with a wooden knock
  Samples s = Silence(0.6f);
  const Partial partials[] = {{1.0f, 1.0f, 0.14f}, {1.71f, 0.7f, 0.11f}, {2.33f, 0.5f, 0.09f},
                              {3.9f, 0.35f, 0.06f}, {5.1f, 0.25f, 0.04f}, {6.3f, 0.15f, 0.03f}};
  AddStrike(s, 0.0f, 610.0f, partials, 6, 0.3f, 51);
  AddThump(s, 0.0f, 220.0f, 140.0f, 0.04f, 0.5f);
  AddNoiseBurst(s, 0.0f, 0.08f, 900.0f, 600.0f, 1.2f, 0.001f, 0.02f, 0.8f, 52);
  return s;
}

Samples MakeHit3() {   // a blow that lands on mail and body: a full chunk and the mail ringing after it
  Samples s = Silence(0.5f);
  AddThump(s, 0.0f, 170.0f, 70.0f, 0.1f, 0.9f);
  AddNoiseBurst(s, 0.0f, 0.3f, 1300.0f, 450.0f, 0.8f, 0.001f, 0.07f, 1.2f, 61);
  const Partial partials[] = {{1.0f, 1.0f, 0.16f}, {1.33f, 0.8f, 0.13f}, {1.89f, 0.6f, 0.1f}, {2.71f, 0.4f, 0.07f}};
  AddStrike(s, 0.002f, 2150.0f, partials, 4, 0.28f, 62);
  // Rings of the mail shirt shaken by the blow, lasting as long as the other hits do.
  AddNoiseBurst(s, 0.01f, 0.4f, 6500.0f, 5000.0f, 2.0f, 0.005f, 0.1f, 0.4f, 63);
  return s;
}

Samples MakeHit4() {   // the heavy blow of a running leap
  Samples s = Silence(1.1f);
  AddThump(s, 0.0f, 110.0f, 40.0f, 0.15f, 1.0f);
  AddNoiseBurst(s, 0.0f, 0.7f, 2200.0f, 700.0f, 0.5f, 0.001f, 0.12f, 0.9f, 71);
  const Partial partials[] = {{1.0f, 1.0f, 0.22f}, {1.19f, 0.7f, 0.2f}, {1.62f, 0.7f, 0.17f}, {2.31f, 0.6f, 0.14f},
                              {2.87f, 0.5f, 0.11f}, {3.73f, 0.4f, 0.08f}, {4.6f, 0.3f, 0.06f}, {5.9f, 0.2f, 0.04f}};
  AddStrike(s, 0.0f, 360.0f, partials, 8, 0.3f, 72);
  for (float& x : s) x = std::tanh(1.8f * x);   // a little grit so it reads as heavy
  // The crack of the impact on top: a sharp onset that the dense, saturated
  // body lacks, so the heavy blow cuts through as loud as the others.
  AddNoiseBurst(s, 0.0f, 0.05f, 3200.0f, 1400.0f, 0.7f, 0.0005f, 0.012f, 3.2f, 73);
  AddThump(s, 0.0f, 180.0f, 90.0f, 0.025f, 1.2f);
  return s;
}

Samples MakeJump() {   // a whoosh of air and a short effort breath
  Samples s = Silence(0.34f);
  AddNoiseBurst(s, 0.0f, 0.34f, 450.0f, 2800.0f, 3.0f, 0.1f, 0.08f, 1.4f, 81);   // the rising swish
  AddNoiseBurst(s, 0.0f, 0.3f, 900.0f, 1800.0f, 0.7f, 0.06f, 0.06f, 0.35f, 83);   // air around it
  VoiceShape v{0.0f, 0.12f, {{0.0f, 0.04f, 0.12f, 0.12f}, {175, 190, 160, 160}, 3}, VOWEL_U, VOWEL_AH, 0.08f, 0.015f,
               0.3f, 0.05f, 0.01f, 0.03f, 0.03f, 0.5f, 82};
  AddVoice(s, v);
  return s;
}

Samples MakeKnightCry() {   // a deep roar, coloured by the helmet around it
  Samples s = Silence(0.95f);
  VoiceShape v{0.0f, 0.85f, {{0.0f, 0.12f, 0.5f, 0.85f}, {98, 122, 112, 82}, 4}, VOWEL_O, VOWEL_AH, 0.25f, 0.05f,
               0.12f, 0.55f, 0.04f, 0.12f, 0.42f, 1.0f, 91};
  AddVoice(s, v);
  // Helmet: a short feedback comb and a metallic resonance on top.
  const size_t delay = static_cast<size_t>(0.0027f * RATE);
  for (size_t i = delay; i < s.size(); ++i) s[i] += 0.45f * s[i - delay];
  Biquad ring = MakePeak(1450.0f, 4.0f, 7.0f, RATE);
  for (float& x : s) x = Filter(ring, x);
  // Plate and mail shifting as he raises his sword.
  AddNoiseBurst(s, 0.02f, 0.3f, 5200.0f, 4200.0f, 2.5f, 0.01f, 0.08f, 0.08f, 92);
  return s;
}

Samples MakeMagic() {   // the potion: a shimmering, rising cloud of bells
  Samples s = Silence(1.35f);
  NoiseSource noise = MakeNoise(101);
  // Rising chord: a major triad in three octaves, each voice gliding up a fifth.
  const float chord[] = {523.25f, 659.26f, 783.99f, 1046.5f, 1318.5f, 1568.0f};
  for (int v = 0; v < 6; ++v) {
    const float start = 0.04f * v;
    const size_t first = static_cast<size_t>(start * RATE);
    float phase = 0;
    for (size_t i = 0; first + i < s.size(); ++i) {
      const float t = i / RATE;
      const float freq = chord[v] * std::pow(1.5f, t / 1.2f);
      phase += TWO_PI_F * freq / RATE;
      const float tremolo = 0.75f + 0.25f * std::sin(TWO_PI_F * (7.0f + v) * t + v);
      const float envelope = Gate(t, 0.05f, 0.75f - start, 0.5f);
      s[first + i] += 0.12f * envelope * tremolo * std::sin(phase + 0.6f * std::sin(phase * 2.01f));
    }
  }
  // Sparkles: little FM bells, more of them as the cloud rises.
  for (int k = 0; k < 46; ++k) {
    const float start = 1.1f * std::sqrt(NextUniform(noise));
    const float freq = 1500.0f + 2000.0f * NextUniform(noise);
    const float level = 0.05f + 0.07f * NextUniform(noise);
    const size_t first = static_cast<size_t>(start * RATE);
    const size_t count = static_cast<size_t>(0.3f * RATE);
    for (size_t i = 0; i < count && first + i < s.size(); ++i) {
      const float t = i / RATE;
      // Inharmonic modulator for a bell; low enough that no sideband folds over.
      const float index = 1.3f * std::exp(-t / 0.03f);
      s[first + i] += level * AttackDecay(t, 0.002f, 0.05f) * EndFade(i, count) *
                      std::sin(TWO_PI_F * freq * t + index * std::sin(TWO_PI_F * freq * 1.41f * t));
    }
  }
  AddNoiseBurst(s, 0.0f, 1.3f, 900.0f, 7000.0f, 1.5f, 0.1f, 0.35f, 0.15f, 102);
  // The blast goes off at once: a bright bell and a puff of air on the first instant.
  const Partial bell[] = {{1.0f, 1.0f, 0.3f}, {2.76f, 0.5f, 0.2f}, {5.4f, 0.3f, 0.12f}};
  AddStrike(s, 0.0f, 1046.5f, bell, 3, 0.25f, 103);
  AddNoiseBurst(s, 0.0f, 0.25f, 2500.0f, 5000.0f, 1.0f, 0.002f, 0.06f, 0.6f, 104);
  return s;
}

Samples MakeMiss() {   // a blade cutting only air: a short swish, no impact
  Samples s = Silence(0.26f);
  AddNoiseBurst(s, 0.0f, 0.26f, 700.0f, 2600.0f, 2.5f, 0.06f, 0.05f, 1.2f, 111);
  AddNoiseBurst(s, 0.02f, 0.2f, 1500.0f, 3800.0f, 4.0f, 0.05f, 0.04f, 0.5f, 112);
  return s;
}

Samples MakeBlock() {   // a blow turned aside: a dull knock with no ring
  Samples s = Silence(0.3f);
  AddThump(s, 0.0f, 240.0f, 150.0f, 0.03f, 1.0f);
  AddNoiseBurst(s, 0.0f, 0.1f, 650.0f, 400.0f, 1.0f, 0.001f, 0.02f, 1.0f, 121);
  const Partial partials[] = {{1.0f, 1.0f, 0.035f}, {1.6f, 0.6f, 0.025f}, {2.3f, 0.4f, 0.02f}};
  AddStrike(s, 0.0f, 430.0f, partials, 3, 0.2f, 122);
  return s;
}

}  // namespace

std::vector<SoundEffect> BuildSoundEffects() {
  std::vector<SoundEffect> effects = {
      {"fall", MakeFall()},          {"foot_splash", MakeSplash()},     {"hero_attack1", MakeHeroCry(false)},
      {"hero_attack2", MakeHeroCry(true)}, {"hit1", MakeHit1()},       {"hit2", MakeHit2()},
      {"hit3", MakeHit3()},          {"hit4", MakeHit4()},              {"jump", MakeJump()},
      {"knight_attack", MakeKnightCry()}, {"magic", MakeMagic()},  {"miss", MakeMiss()},
      {"block", MakeBlock()},
  };
  for (SoundEffect& effect : effects) Normalise(effect.samples, RATE, EFFECT_TARGET_RMS, EFFECT_PEAK_LIMIT);
  return effects;
}

bool GenerateSounds(const ContentContext& context) {
  for (const SoundEffect& effect : BuildSoundEffects()) {
    const std::string path = context.outputDir + "/sounds/" + effect.name + ".wav";
    if (!WriteWav16(path, EFFECT_SAMPLE_RATE, 1, ToPcm16(effect.samples))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}
