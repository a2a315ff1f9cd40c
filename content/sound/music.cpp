// The two music themes: note data under content/sound rendered with the
// instruments, a small hall, presence and a compressor, then Ogg Vorbis.
#include "content/sound/music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "content/generator/content.h"
#include "content/generator/parallel.h"
#include "content/sound/instruments.h"
#include "content/sound/ogg_writer.h"
#include "content/sound/synth.h"
#include "content/writers/writers.h"

namespace {

// Adds source, starting at sample start, into the loop with wrap-around.
void AddWrapped(std::vector<float>& loop, const Samples& source, size_t start, float gain) {
  const size_t n = loop.size();
  size_t at = start % n;
  for (float x : source) {
    loop[at] += x * gain;
    if (++at == n) at = 0;
  }
}

// Feedback comb with damping in the loop, as in the classic hall designs.
struct Comb {
  std::vector<float> line;
  size_t at = 0;
  float feedback = 0.84f;
  float damp = 0.25f;
  float filtered = 0;
};
float Process(Comb& c, float x) {
  const float out = c.line[c.at];
  c.filtered = out * (1 - c.damp) + c.filtered * c.damp;
  c.line[c.at] = x + c.filtered * c.feedback;
  if (++c.at == c.line.size()) c.at = 0;
  return out;
}
struct Allpass {
  std::vector<float> line;
  size_t at = 0;
};
float Process(Allpass& a, float x) {
  const float delayed = a.line[a.at];
  const float out = delayed - x;
  a.line[a.at] = x + delayed * 0.5f;
  if (++a.at == a.line.size()) a.at = 0;
  return out;
}

// A stereo hall on the send; run twice round the loop so its tail from the
// end of the loop is already in the start when the second pass is kept.
void AddHall(const std::vector<float>& send, float amount, float rate, std::vector<float>& left,
             std::vector<float>& right) {
  const int combMs[2][4] = {{29, 33, 37, 41}, {30, 34, 38, 43}};
  const float allpassMs[2][2] = {{5.0f, 1.7f}, {5.3f, 1.9f}};
  std::vector<float>* outs[2] = {&left, &right};
  const size_t n = send.size();
  // The two sides share only the send, which they read.
  ForEachOnAllCores(2, [&](size_t side) {
    Comb combs[4];
    Allpass allpasses[2];
    for (int k = 0; k < 4; ++k) combs[k].line.assign(static_cast<size_t>(combMs[side][k] * 1.37f * rate / 1000), 0.0f);
    for (int k = 0; k < 2; ++k) allpasses[k].line.assign(static_cast<size_t>(allpassMs[side][k] * rate / 1000), 0.0f);
    for (size_t i = 0; i < 2 * n; ++i) {
      const float x = send[i % n];
      float y = 0;
      for (Comb& c : combs) y += Process(c, x);
      for (Allpass& a : allpasses) y = Process(a, y);
      if (i >= n) (*outs[side])[i - n] += y * amount * 0.25f;
    }
  });
}

// Biquad over a loop, warmed on the loop's last second so the start sees the end.
void FilterLoop(std::vector<float>& loop, Biquad filter, float rate) {
  const size_t n = loop.size();
  const size_t warm = std::min(n, static_cast<size_t>(rate));
  for (size_t i = n - warm; i < n; ++i) Filter(filter, loop[i]);
  for (float& x : loop) x = Filter(filter, x);
}

// Feed-forward compressor on the louder channel, threshold at the loop's own
// RMS; the follower runs once round the loop before its gains are used.
void CompressLoop(std::vector<float>& left, std::vector<float>& right, float ratio, float rate) {
  if (ratio <= 1) return;
  const size_t n = left.size();
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += 0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i]);
  const float threshold = static_cast<float>(std::sqrt(sum / n)) * 1.2f;
  if (threshold <= 0) return;
  const float attack = 1 - std::exp(-1 / (0.008f * rate));
  const float release = 1 - std::exp(-1 / (0.15f * rate));
  float envelope = 0;
  for (size_t i = 0; i < 2 * n; ++i) {
    const size_t k = i % n;
    const float level = std::max(std::fabs(left[k]), std::fabs(right[k]));
    envelope += (level > envelope ? attack : release) * (level - envelope);
    if (i < n) continue;
    const float over = envelope / threshold;
    if (over > 1) {
      const float gain = std::pow(over, 1 / ratio - 1);
      left[k] *= gain;
      right[k] *= gain;
    }
  }
}

void Master(const Song& song, float rate, std::vector<float>& left, std::vector<float>& right) {
  if (song.presenceDb > 0) {
    FilterLoop(left, MakePeak(3000.0f, 0.8f, song.presenceDb, rate), rate);
    FilterLoop(right, MakePeak(3000.0f, 0.8f, song.presenceDb, rate), rate);
  }
  CompressLoop(left, right, song.compressRatio, rate);
  const size_t n = left.size();
  double meanLeft = 0, meanRight = 0;
  for (size_t i = 0; i < n; ++i) {
    meanLeft += left[i];
    meanRight += right[i];
  }
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    left[i] -= static_cast<float>(meanLeft / n);
    right[i] -= static_cast<float>(meanRight / n);
    sum += 0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i]);
  }
  const float rms = static_cast<float>(std::sqrt(sum / n));
  const float gain = rms > 0 ? song.targetRms / rms : 1.0f;
  // Soft knee limiter: memoryless, so it cannot open a seam.
  const float knee = 0.7f * MUSIC_PEAK_LIMIT;
  const float room = MUSIC_PEAK_LIMIT - knee;
  for (std::vector<float>* channel : {&left, &right}) {
    for (float& x : *channel) {
      x *= gain;
      const float a = std::fabs(x);
      if (a > knee) x = std::copysign(knee + room * std::tanh((a - knee) / room), x);
    }
  }
}

}  // namespace

StereoLoop RenderSong(const Song& song, int sampleRate) {
  const float rate = static_cast<float>(sampleRate);
  const size_t n = static_cast<size_t>(std::llround(LoopSeconds(song) * rate));
  StereoLoop loop;
  loop.left.assign(n, 0.0f);
  loop.right.assign(n, 0.0f);
  std::vector<float> send(n, 0.0f);
  const double secondsPerBeat = 60.0 / song.tempo;
  // Every note is rendered on its own, so the notes are rendered on all cores;
  // they are mixed in one thread in the order of the file, so the sums, and
  // the bytes of the song, are the same as one thread's.
  struct Placed {
    size_t track, note;
    Samples sound;
    size_t start = 0;
  };
  std::vector<Placed> placed;
  for (size_t t = 0; t < song.tracks.size(); ++t)
    for (size_t k = 0; k < song.tracks[t].notes.size(); ++k) placed.push_back({t, k, {}, 0});
  auto render = [&](Placed& item) {
    const NoteTrack& track = song.tracks[item.track];
    const int instrument = FindInstrument(track.instrument);
    const NoteEvent& note = track.notes[item.note];
    const uint32_t seed = static_cast<uint32_t>(item.track * 100003u + item.note * 7919u + 17u);
    // A player is never exact: small, repeatable variations in touch, and for
    // the melodic instruments in timing; bass and drums stay on the grid.
    NoiseSource feel = MakeNoise(seed ^ 0x5bd1e995u);
    const float velocity = std::min(1.0f, note.velocity * (1.0f + 0.07f * NextNoise(feel)));
    const bool loose = instrument != INSTRUMENT_BASS && instrument != INSTRUMENT_FRAME_DRUM &&
                       instrument != INSTRUMENT_TAMBOURINE;
    const long shift = loose ? std::lround(0.004f * rate * NextNoise(feel)) : 0;
    item.sound = RenderNote(instrument, note.pitch, velocity,
                            static_cast<float>(note.length * secondsPerBeat), rate, seed);
    const long onset = std::lround(note.beat * secondsPerBeat * rate) + shift;
    item.start = static_cast<size_t>((onset % static_cast<long>(n) + static_cast<long>(n)) % static_cast<long>(n));
  };
  // Batches bound the memory held by rendered notes waiting to be mixed.
  const size_t BATCH = 512;
  for (size_t first = 0; first < placed.size(); first += BATCH) {
    const size_t last = std::min(placed.size(), first + BATCH);
    ForEachOnAllCores(last - first, [&](size_t i) { render(placed[first + i]); });
    for (size_t i = first; i < last; ++i) {
      const NoteTrack& track = song.tracks[placed[i].track];
      const float angle = (track.pan + 1.0f) * PI_F / 4.0f;   // equal-power pan
      const float gainLeft = std::cos(angle) * track.volume * 1.41421f;
      const float gainRight = std::sin(angle) * track.volume * 1.41421f;
      AddWrapped(loop.left, placed[i].sound, placed[i].start, gainLeft);
      AddWrapped(loop.right, placed[i].sound, placed[i].start, gainRight);
      AddWrapped(send, placed[i].sound, placed[i].start, track.volume * track.reverb);
      Samples().swap(placed[i].sound);
    }
  }
  AddHall(send, song.reverbAmount, rate, loop.left, loop.right);
  Master(song, rate, loop.left, loop.right);
  return loop;
}

bool RenderNotesFile(const std::string& path, StereoLoop& loop, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  Song song;
  if (!ParseSong(text.str(), song, error)) {
    error = path + ": " + error;
    return false;
  }
  loop = RenderSong(song, MUSIC_SAMPLE_RATE);
  return true;
}

bool GenerateSong(const ContentContext& context, const std::string& name) {
  StereoLoop loop;
  std::string error;
  if (!RenderNotesFile(context.sourceDir + "/sound/" + name + ".notes", loop, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::vector<uint8_t> bytes;
  const std::string path = context.outputDir + "/music/" + name + ".ogg";
  if (!EncodeOggVorbis(loop.left, loop.right, MUSIC_SAMPLE_RATE, MUSIC_QUALITY, bytes) ||
      !WriteFileBytes(path, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool GenerateMusic(const ContentContext& context) {
  for (const char* name : MUSIC_SONGS)
    if (!GenerateSong(context, name)) return false;
  return true;
}
