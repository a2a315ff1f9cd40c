// The effects as the game reads them: format, length, loudness, clean ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "content/generator/content.h"
#include "tests/sound/sound_files.h"

namespace {

struct Measures {
  double seconds = 0;
  double peakDb = 0;
  double loudnessDb = 0;   // RMS of the loudest 100 ms
  double dc = 0;           // mean, as a fraction of full scale
};

// Needs at least one sample, since the mean divides by the count. Seconds are samples over rate,
// which holds for one channel.
Measures Measure(const WavFile& wav) {
  Measures m;
  const std::vector<int16_t>& s = wav.samples;
  m.seconds = static_cast<double>(s.size()) / wav.sampleRate;
  int peak = 0;
  double sum = 0;
  for (int16_t x : s) {
    // Widened to int, -32768 has the magnitude 32768, which an int16_t cannot hold.
    peak = std::max(peak, std::abs(static_cast<int>(x)));
    sum += x;
  }
  m.peakDb = ToDb(peak / 32768.0);
  m.dc = sum / s.size() / 32768.0;
  // 2205 samples at 22050 Hz, 4410 at 44100 Hz.
  const size_t window = static_cast<size_t>(0.1 * wav.sampleRate);
  double energy = 0, best = 0;
  // A running sum: each sample's square is added and the one that leaves the window is taken off,
  // so one pass covers every position. The squares are whole numbers small enough for a double to
  // hold exactly, so no rounding error builds up. A sound shorter than the window is still divided
  // by the full window, as if silence followed.
  for (size_t i = 0; i < s.size(); ++i) {
    energy += double(s[i]) * s[i];
    if (i >= window) energy -= double(s[i - window]) * s[i - window];
    best = std::max(best, energy);
  }
  m.loudnessDb = ToDb(std::sqrt(best / window) / 32768.0);
  return m;
}

// Records the failure itself, so a caller only decides whether to go on or stop.
bool LoadEffect(const std::string& name, WavFile& wav) {
  std::string error;
  const std::string path = DataFolder() + "/sounds/" + name + ".wav";
  if (!ReadWav(ReadBytes(path), wav, error)) {
    ADD_FAILURE() << path << ": " << error;
    return false;
  }
  return true;
}

}  // namespace

TEST(EffectFiles, EachIsShortCleanAndLoudnessMatched) {
  ASSERT_FALSE(DataFolder().empty()) << "DUNMARROW_BIN_DIR is not set";
  // Starting values at the far ends: no level exceeds 0 dB at full scale, so the first effect
  // measured replaces both.
  double quietest = 0, loudest = -200;
  for (const std::string& name : EffectNames()) {
    SCOPED_TRACE(name);
    WavFile wav;
    // Going on lets one bad file be reported without hiding the rest.
    if (!LoadEffect(name, wav)) continue;
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_TRUE(wav.sampleRate == 22050 || wav.sampleRate == 44100) << wav.sampleRate;
    // Fatal, because Measure divides by the sample count and front() and back() need a sample.
    ASSERT_FALSE(wav.samples.empty());
    const Measures m = Measure(wav);
    EXPECT_GE(m.seconds, 0.1);
    EXPECT_LE(m.seconds, 1.5);
    EXPECT_LE(m.peakDb, -1.0) << "peak must stay below -1 dBFS";
    EXPECT_GE(m.peakDb, -10.0) << "far too quiet";
    EXPECT_GE(m.loudnessDb, -17.0);
    EXPECT_LE(m.loudnessDb, -11.0);
    EXPECT_LT(std::fabs(m.dc), 0.002) << "DC offset";
    // Faded ends: no click when the mixer starts or stops the sample.
    EXPECT_LE(std::abs(wav.samples.front()), 32);
    EXPECT_LE(std::abs(wav.samples.back()), 32);
    EXPECT_LE(std::abs(wav.samples[1] - wav.samples[0]), 64);
    EXPECT_LE(std::abs(wav.samples[wav.samples.size() - 1] - wav.samples[wav.samples.size() - 2]), 64);
    quietest = std::min(quietest, m.loudnessDb);
    loudest = std::max(loudest, m.loudnessDb);
  }
  // Tighter than the limits above, which leave 6 dB between -17 and -11: effects that pass one by
  // one can still fail together.
  EXPECT_LE(loudest - quietest, 3.0) << "one effect would drown the others";
}

// A blow that lands must be heard as well as the others; the leap's heavy hit
// once peaked 6 dB under the lightest one.
TEST(EffectFiles, TheFourHitsPeakWithinThreeDecibelsOfEachOther) {
  double lowest = 0, highest = -200;
  for (const char* name : {"hit1", "hit2", "hit3", "hit4"}) {
    WavFile wav;
    ASSERT_TRUE(LoadEffect(name, wav)) << name;
    const double peak = Measure(wav).peakDb;
    lowest = std::min(lowest, peak);
    highest = std::max(highest, peak);
  }
  EXPECT_LE(highest - lowest, 3.0);
}

// Two table entries built from the same recipe would play the same sound.
TEST(EffectFiles, NoTwoEffectsAreAlike) {
  std::vector<WavFile> waves(EffectNames().size());
  for (size_t i = 0; i < waves.size(); ++i) ASSERT_TRUE(LoadEffect(EffectNames()[i], waves[i]));
  for (size_t a = 0; a < waves.size(); ++a) {
    for (size_t b = a + 1; b < waves.size(); ++b) {
      // Compared from the first sample over the shorter length, so a copy with a longer tail is
      // still caught.
      const size_t n = std::min(waves[a].samples.size(), waves[b].samples.size());
      double ab = 0, aa = 0, bb = 0;
      for (size_t i = 0; i < n; ++i) {
        const double x = waves[a].samples[i], y = waves[b].samples[i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
      }
      // Normalised correlation: near 0 for unrelated waves and about 1 for the same wave at
      // another volume. If b is twice a, ab is 2aa and bb is 4aa, so the ratio is 2 / 2 = 1. fabs
      // catches an inverted copy, and the + 1 avoids dividing by zero on silence.
      EXPECT_LT(std::fabs(ab) / std::sqrt(aa * bb + 1), 0.8) << EffectNames()[a] << " and " << EffectNames()[b];
    }
  }
}

TEST(EffectGeneration, SameSourcesGiveSameBytes) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path scratch = fs::temp_directory_path() / ("dm_sound_effects_" + std::to_string(::getpid()));
  const std::string first = (scratch / "a").string(), second = (scratch / "b").string();
  ASSERT_TRUE(GenerateSounds(ContentContext{DUNMARROW_CONTENT_SOURCE, first}));
  ASSERT_TRUE(GenerateSounds(ContentContext{DUNMARROW_CONTENT_SOURCE, second}));
  for (const std::string& name : EffectNames()) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> a = ReadBytes(first + "/sounds/" + name + ".wav");
    // Two empty results would compare equal, so the first has to hold something.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadBytes(second + "/sounds/" + name + ".wav"));
    // With a data folder set, its files must also match what the present sources generate.
    if (!DataFolder().empty()) {
      EXPECT_EQ(a, ReadBytes(DataFolder() + "/sounds/" + name + ".wav")) << "stale data folder";
    }
  }
  fs::remove_all(scratch);
}
