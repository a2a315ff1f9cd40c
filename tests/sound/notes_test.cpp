// The note data format: what a theme's author writes and the faults it catches.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/sound/notes.h"

namespace {

const char* const HEADER = "tempo 90\nbeats 3\nbars 2\n";

// A failed parse is reported with EXPECT_TRUE because gtest's ASSERT macros need a function
// returning void. The caller then goes on with whatever ParseSong left in song.
Song MustParse(const std::string& text) {
  Song song;
  std::string error;
  EXPECT_TRUE(ParseSong(text, song, error)) << error;
  return song;
}

}  // namespace

TEST(NoteData, PatternsExpandInPlace) {
  // Each track fills the 6 beats in its own way. Pattern p lasts 1 + 1/2 + 1/2 + 1 = 3 beats and
  // is played twice, the second time 12 semitones up; d also lasts 3 beats and is doubled by *2;
  // the chord is held for all 6.
  const Song song = MustParse(std::string(HEADER) +
                              "key A minor  # a comment\n"
                              "mix rms 0.2 compress 3 presence 4 reverb 0.1\n"
                              "pattern p\n  A4:1 C#5:1/2 r:1/2 Bb3:1:0.5 |\nend\n"
                              "pattern d\n  dum:1 tek:1 hit:1 |\nend\n"
                              "track lead flute volume 0.4 pan -0.5 reverb 0.3\n"
                              "  @p @p^12\nend\n"
                              "track chords lute\n  D3+F#3+A3:6\nend\n"
                              "track drums framedrum\n  @d^5*2\nend\n");
  EXPECT_DOUBLE_EQ(song.tempo, 90);
  EXPECT_EQ(song.beatsPerBar, 3);
  EXPECT_EQ(song.key, "A minor");
  EXPECT_FLOAT_EQ(song.targetRms, 0.2f);
  EXPECT_FLOAT_EQ(song.compressRatio, 3);
  EXPECT_FLOAT_EQ(song.presenceDb, 4);
  EXPECT_FLOAT_EQ(song.reverbAmount, 0.1f);
  EXPECT_NEAR(LoopSeconds(song), 4.0, 1e-9);   // 6 beats at 90 per minute
  ASSERT_EQ(song.tracks.size(), 3u);

  const NoteTrack& lead = song.tracks[0];
  EXPECT_EQ(lead.instrument, "flute");
  EXPECT_FLOAT_EQ(lead.pan, -0.5f);
  struct Expected {
    double beat, length;
    int pitch;
    float velocity;
  };
  // The second row is the first one 3 beats later and 12 semitones higher. The rest makes no event
  // but takes its time, so Bb3 starts at 1 + 1/2 + 1/2 = 2. Notes written without a third field
  // get velocity 0.8.
  const Expected notes[] = {{0, 1, 69, 0.8f},   {1, 0.5, 73, 0.8f}, {2, 1, 58, 0.5f},
                            {3, 1, 81, 0.8f},   {4, 0.5, 85, 0.8f}, {5, 1, 70, 0.5f}};
  // Fatal on a mismatch, since the loop below indexes six notes.
  ASSERT_EQ(lead.notes.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(lead.notes[i].beat, notes[i].beat);
    EXPECT_DOUBLE_EQ(lead.notes[i].length, notes[i].length);
    EXPECT_EQ(lead.notes[i].pitch, notes[i].pitch);
    EXPECT_FLOAT_EQ(lead.notes[i].velocity, notes[i].velocity);
  }
  // A chord is three notes at one time.
  ASSERT_EQ(song.tracks[1].notes.size(), 3u);
  for (const NoteEvent& note : song.tracks[1].notes) EXPECT_DOUBLE_EQ(note.beat, 0);
  EXPECT_EQ(song.tracks[1].notes[1].pitch, 54);   // F#3
  // Drum words are strokes, not pitches: a transposed pattern keeps them.
  const NoteTrack& drums = song.tracks[2];
  ASSERT_EQ(drums.notes.size(), 6u);
  EXPECT_EQ(drums.notes[0].pitch, DRUM_DUM);
  EXPECT_EQ(drums.notes[1].pitch, DRUM_TEK);
  EXPECT_EQ(drums.notes[5].pitch, DRUM_HIT);
  // The second pass of d starts at beat 3, and its hit comes 2 beats in.
  EXPECT_DOUBLE_EQ(drums.notes[5].beat, 5);
}

TEST(NoteData, FaultsNameTheirLine) {
  struct Case {
    const char* body;    // after the header
    const char* error;   // part of the message
  };
  const Case cases[] = {
      {"track a harp\n A4:3\nend\n", "line 6: track a lasts 3"},           // shorter than the loop
      {"track a harp\n A4:4 A4:4\nend\n", "lasts 8"},                        // longer than the loop
      {"track a harp\n A4:2 | A4:4\nend\n", "line 5: bar line at beat 2"},  // bar line off the bar
      {"track a kazoo\n A4:6\nend\n", "unknown instrument kazoo"},
      {"track a harp\n H4:6\nend\n", "bad pitch H4"},
      {"track a harp\n A4:0\nend\n", "bad length"},
      {"track a harp\n A4:6:2\nend\n", "bad velocity"},
      {"track a harp\n A4\nend\n", "is not PITCH:BEATS"},
      {"track a harp\n @nothing\nend\n", "unknown pattern nothing"},
      {"track a harp volume 9\n A4:6\nend\n", "bad track option volume"},
      {"track a harp\n A4:6\n", "missing end"},
      {"mix loud 1\n", "bad mix option loud"},
      {"tempo fast\n", "bad tempo"},
      {"", "no tracks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Song song;
    std::string error;
    EXPECT_FALSE(ParseSong(std::string(HEADER) + c.body, song, error));
    // A substring is enough, so the rest of a message can be reworded without touching the table.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The real themes parse, fill their loops and last a minute or more.
TEST(NoteData, ThemesParse) {
  for (const char* name : {"menu", "ingame"}) {
    SCOPED_TRACE(name);
    // Read from the source folder fixed at build time, so this test runs without
    // DUNMARROW_BIN_DIR.
    std::ifstream file(std::string(DUNMARROW_CONTENT_SOURCE) + "/sound/" + name + ".notes");
    std::stringstream text;
    text << file.rdbuf();
    Song song;
    std::string error;
    ASSERT_TRUE(ParseSong(text.str(), song, error)) << error;
    EXPECT_GE(LoopSeconds(song), 60.0);
    EXPECT_GE(song.tracks.size(), 4u);
  }
}
