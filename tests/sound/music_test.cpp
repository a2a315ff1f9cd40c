// The two themes: decoded Ogg files, the seam of the loop, loudness, and the
// renderer's wrap-around on a small song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "content/generator/content.h"
#include "content/sound/music.h"
#include "content/sound/notes.h"
#include "tests/sound/sound_files.h"

namespace {

double Rms(const DecodedMusic& m) {
  double sum = 0;
  for (size_t i = 0; i < m.left.size(); ++i) sum += 0.5 * (double(m.left[i]) * m.left[i] + double(m.right[i]) * m.right[i]);
  return std::sqrt(sum / m.left.size());
}

// The second difference where the end runs into the start, against the
// 99.9th percentile of the same measure over the whole loop: a cut-off tail
// at the seam stands far above what the music's own note onsets do.
void ExpectSeamless(const std::vector<float>& x, const std::string& what) {
  const size_t n = x.size();
  auto second = [&](size_t i) {   // circular second difference at i
    return std::fabs(x[(i + n - 1) % n] - 2 * x[i] + x[(i + 1) % n]);
  };
  std::vector<float> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = second(i);
  const size_t rank = n - n / 1000;
  std::nth_element(all.begin(), all.begin() + rank, all.end());
  const float typical = all[rank];
  float atSeam = 0;
  for (size_t k = 0; k < 4; ++k) atSeam = std::max({atSeam, second(k), second(n - 1 - k)});
  EXPECT_LE(atSeam, typical) << what << ": the loop's end does not run into its start";
  // No step in level either: the last and first 50 ms carry similar energy.
  const size_t w = 2205;
  double head = 0, tail = 0;
  for (size_t i = 0; i < w; ++i) {
    head += double(x[i]) * x[i];
    tail += double(x[n - 1 - i]) * x[n - 1 - i];
  }
  EXPECT_LT(std::fabs(ToDb(std::sqrt(head / w)) - ToDb(std::sqrt(tail / w))), 6.0) << what;
}

}  // namespace

TEST(MusicFiles, ThemesLastAMinuteAndLoopWithoutASeam) {
  ASSERT_FALSE(DataFolder().empty()) << "DUNMARROW_BIN_DIR is not set";
  struct Case {
    const char* name;
    double minDb, maxDb;   // whole-loop RMS
  };
  // The in-game theme plays at 0.15 volume and must be mastered loud.
  const Case cases[] = {{"menu", -26.0, -15.0}, {"ingame", -13.0, -10.0}};
  double rms[2] = {0, 0};
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(cases[c].name);
    DecodedMusic music;
    std::string error;
    ASSERT_TRUE(DecodeOgg(DataFolder() + "/music/" + cases[c].name + ".ogg", music, error)) << error;
    EXPECT_EQ(music.channels, 2);
    EXPECT_EQ(music.sampleRate, 44100);
    EXPECT_GE(music.left.size(), 60u * 44100u);
    rms[c] = Rms(music);
    EXPECT_GE(ToDb(rms[c]), cases[c].minDb);
    EXPECT_LE(ToDb(rms[c]), cases[c].maxDb);
    size_t clipped = 0;
    for (size_t i = 0; i < music.left.size(); ++i)
      clipped += std::fabs(music.left[i]) >= 0.999f || std::fabs(music.right[i]) >= 0.999f;
    EXPECT_EQ(clipped, 0u);
    ExpectSeamless(music.left, "left");
    ExpectSeamless(music.right, "right");
  }
  EXPECT_GE(ToDb(rms[1]) - ToDb(rms[0]), 3.0) << "the in-game theme should be mastered louder than the menu's";
}

// A harp note struck on the last beat rings on past the loop's end; its tail
// must come back at the start instead of being cut off.
TEST(MusicRender, TailsWrapAroundTheLoop) {
  Song song;
  std::string error;
  ASSERT_TRUE(ParseSong("tempo 120\nbeats 4\nbars 1\nmix rms 0.1 reverb 0\n"
                        "track t harp volume 0.5 reverb 0\n r:3 A3:1\nend\n",
                        song, error))
      << error;
  const StereoLoop loop = RenderSong(song, 22050);
  ASSERT_EQ(loop.left.size(), 44100u);   // two seconds
  double head = 0, quiet = 0;
  for (size_t i = 0; i < 2205; ++i) head += double(loop.left[i]) * loop.left[i];
  // Shortly before the note starts (beat 3, played a few ms early or late) the
  // tail has died away.
  const size_t quietStart = 33075 - 441 - 2205;
  for (size_t i = 0; i < 2205; ++i) quiet += double(loop.left[quietStart + i]) * loop.left[quietStart + i];
  EXPECT_GT(head, 100 * quiet) << "the note's tail is missing from the start, or never dies away";
  ExpectSeamless(loop.left, "fixture");
}

TEST(MusicGeneration, SameSourcesGiveSameBytes) {
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / ("dm_sound_music_" + std::to_string(::getpid()));
  const std::string first = (scratch / "a").string(), second = (scratch / "b").string();
  ASSERT_TRUE(GenerateMusic(ContentContext{DUNMARROW_CONTENT_SOURCE, first}));
  ASSERT_TRUE(GenerateMusic(ContentContext{DUNMARROW_CONTENT_SOURCE, second}));
  for (const char* name : {"menu", "ingame"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> a = ReadBytes(first + "/music/" + name + ".ogg");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadBytes(second + "/music/" + name + ".ogg"));
    if (!DataFolder().empty()) {
      EXPECT_EQ(a, ReadBytes(DataFolder() + "/music/" + std::string(name) + ".ogg")) << "stale data folder";
    }
  }
  fs::remove_all(scratch);
}
