/*
 * Parses the text of a song into a Song, one line at a time. Outside a block the first word of a
 * line sets a song value or opens a pattern or track; inside one, lines are body tokens until
 * "end". Body tokens append notes at a running position in beats, and a pattern reference copies
 * in the stored notes, so the finished tracks hold plain notes only. The first failure stops the
 * parse, and its message carries the line number.
 */
#include "content/sound/notes.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

struct Pattern {
  std::vector<NoteEvent> notes;   // beats from the pattern's start
  // Kept apart from the notes because a rest at the end counts towards the length but leaves no
  // note.
  double length = 0;              // beats
};

struct Parser {
  Song* song;
  std::map<std::string, Pattern> patterns;
  int line = 0;
  std::string error;

  // Returns false so that a caller can record the message and give up in one statement.
  bool Fail(const std::string& message) {
    error = "line " + std::to_string(line) + ": " + message;
    return false;
  }
};

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  // Splits at the first slash and parses both sides by the same rules, so "1/3" gives an
  // exact-as-possible triplet and "3/4/2" means 3/(4/2) = 1.5. An empty side or a zero denominator
  // fails.
  const size_t slash = text.find('/');
  char* end = nullptr;
  if (slash != std::string::npos) {
    const std::string a = text.substr(0, slash), b = text.substr(slash + 1);
    double numerator = 0, denominator = 0;
    if (!ParseNumber(a, numerator) || !ParseNumber(b, denominator) || denominator == 0) return false;
    value = numerator / denominator;
    return true;
  }
  value = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "1.5x" fails, as do the "inf" and "nan" that strtod
  // accepts.
  return end && *end == '\0' && std::isfinite(value);
}

bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol clamps a number too big for long to the ends of its range, so this check rejects
  // overflow too.
  if (!end || *end != '\0' || v < -100000 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

// One pitch word: a drum word or a note name such as "C4", "F#3", "Bb5".
bool ParsePitch(const std::string& word, int& pitch, bool& drum) {
  drum = false;
  static const std::map<std::string, int> drums = {
      {"dum", DRUM_DUM}, {"tek", DRUM_TEK}, {"ka", DRUM_KA}, {"shake", DRUM_SHAKE}, {"hit", DRUM_HIT}};
  const auto found = drums.find(word);
  if (found != drums.end()) {
    pitch = found->second;
    drum = true;
    return true;
  }
  if (word.size() < 2) return false;
  // Semitones above C, because octave numbers change at C and not at A.
  static const int steps[] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G
  const char letter = word[0];
  if (letter < 'A' || letter > 'G') return false;
  int semitone = steps[letter - 'A'];
  size_t at = 1;
  while (at < word.size() && (word[at] == '#' || word[at] == 'b')) semitone += word[at++] == '#' ? 1 : -1;
  int octave = 0;
  if (!ParseInt(word.substr(at), octave) || octave < 0 || octave > 8) return false;
  // C4 is 60 and A4 is 69, as PitchToHz expects. "F#3" gives 12 * 4 + 6 = 54, and "Cb4" gives 59,
  // the same key as B3.
  pitch = 12 * (octave + 1) + semitone;
  return true;
}

// Appends one body token to notes at position; advances position.
bool ParseBodyToken(Parser& p, const std::string& token, std::vector<NoteEvent>& notes, double& position,
                    double beatsPerBar) {
  if (token == "|") {
    // A bar line adds nothing; it only checks the count. Sums of thirds may land just under a bar,
    // where fmod gives almost beatsPerBar instead of 0, so both ends are accepted. Inside a
    // pattern, bars count from the pattern's start.
    const double inBar = std::fmod(position, beatsPerBar);
    if (std::fabs(inBar) > 1e-6 && std::fabs(inBar - beatsPerBar) > 1e-6)
      return p.Fail("bar line at beat " + std::to_string(position) + ", not on a bar");
    return true;
  }
  if (token[0] == '@') {
    std::string name = token.substr(1);
    int transpose = 0, repeat = 1;
    // The repeat is cut off before the transposition, so the order is fixed: "@riff^-2*4" plays
    // riff four times, two semitones down, while "@riff*4^-2" is a bad repeat.
    const size_t star = name.find('*');
    if (star != std::string::npos) {
      if (!ParseInt(name.substr(star + 1), repeat) || repeat < 1 || repeat > 64)
        return p.Fail("bad repeat in " + token);
      name = name.substr(0, star);
    }
    const size_t caret = name.find('^');
    if (caret != std::string::npos) {
      if (!ParseInt(name.substr(caret + 1), transpose) || std::abs(transpose) > 48)
        return p.Fail("bad transposition in " + token);
      name = name.substr(0, caret);
    }
    // A pattern is stored only at its "end", so it must be complete before it is used. It may
    // refer to earlier patterns, whose notes are copied in.
    const auto found = p.patterns.find(name);
    if (found == p.patterns.end()) return p.Fail("unknown pattern " + name);
    for (int r = 0; r < repeat; ++r) {
      // Each note is a copy, which leaves the stored pattern unshifted for the next repeat or use.
      for (NoteEvent note : found->second.notes) {
        note.beat += position;
        // Drums keep their words' numbers; only pitched notes move.
        if (!note.drum) note.pitch += transpose;
        notes.push_back(note);
      }
      position += found->second.length;
    }
    return true;
  }
  std::vector<std::string> fields;
  std::stringstream split(token);
  // Splits PITCH:BEATS:VELOCITY. getline yields no empty last field, so "C4:1:" has two fields and
  // keeps the default velocity.
  for (std::string field; std::getline(split, field, ':');) fields.push_back(field);
  if (fields.size() < 2 || fields.size() > 3) return p.Fail("note " + token + " is not PITCH:BEATS[:VELOCITY]");
  double length = 0, velocity = 0.8;
  if (!ParseNumber(fields[1], length) || length <= 0 || length > 4096) return p.Fail("bad length in " + token);
  if (fields.size() == 3 && (!ParseNumber(fields[2], velocity) || velocity < 0 || velocity > 1))
    return p.Fail("bad velocity in " + token);
  // A rest adds no note, but its length still moves the position below.
  if (fields[0] != "r") {
    std::stringstream chord(fields[0]);
    // The notes of a chord share one start and length, and the position moves once: "C4+E4+G4:2"
    // adds three notes and advances two beats.
    for (std::string word; std::getline(chord, word, '+');) {
      NoteEvent note;
      if (!ParsePitch(word, note.pitch, note.drum)) return p.Fail("bad pitch " + word + " in " + token);
      note.beat = position;
      note.length = length;
      note.velocity = static_cast<float>(velocity);
      notes.push_back(note);
    }
  }
  position += length;
  return true;
}

bool ParseTrackHeader(Parser& p, std::istringstream& words, NoteTrack& track) {
  // Must match the names in FindInstrument. A name accepted here but unknown there would render as
  // silence.
  static const char* instruments[] = {"harp", "lute", "strings", "bass", "flute", "framedrum", "tambourine"};
  if (!(words >> track.name >> track.instrument)) return p.Fail("track needs a name and an instrument");
  bool known = false;
  for (const char* name : instruments) known = known || track.instrument == name;
  if (!known) return p.Fail("unknown instrument " + track.instrument);
  for (std::string key, value; words >> key;) {
    double number = 0;
    if (!(words >> value) || !ParseNumber(value, number)) return p.Fail("track option " + key + " needs a number");
    // An option out of range drops through to the last branch and is reported like an unknown one.
    if (key == "volume" && number >= 0 && number <= 4) {
      track.volume = static_cast<float>(number);
    } else if (key == "pan" && number >= -1 && number <= 1) {
      track.pan = static_cast<float>(number);
    } else if (key == "reverb" && number >= 0 && number <= 1) {
      track.reverb = static_cast<float>(number);
    } else {
      return p.Fail("bad track option " + key + " " + value);
    }
  }
  return true;
}

bool ParseMix(Parser& p, std::istringstream& words) {
  Song& song = *p.song;
  for (std::string key, value; words >> key;) {
    double number = 0;
    if (!(words >> value) || !ParseNumber(value, number)) return p.Fail("mix option " + key + " needs a number");
    // An rms of 0 is refused because the final gain is scaled from it and the song would be
    // silent. A compress of 1 and a presence of 0 switch those stages off.
    if (key == "rms" && number > 0 && number < 1) {
      song.targetRms = static_cast<float>(number);
    } else if (key == "compress" && number >= 1 && number <= 20) {
      song.compressRatio = static_cast<float>(number);
    } else if (key == "presence" && number >= 0 && number <= 12) {
      song.presenceDb = static_cast<float>(number);
    } else if (key == "reverb" && number >= 0 && number <= 1) {
      song.reverbAmount = static_cast<float>(number);
    } else {
      return p.Fail("bad mix option " + key + " " + value);
    }
  }
  return true;
}

// A comment starts with '#' at the start of a word; '#' inside a word is a sharp.
std::string StripComment(const std::string& line) {
  // In "F#3:1 # low", the first '#' follows a letter and stays; the second follows a space and
  // starts the comment.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

}  // namespace

// Replaces whatever song held. After a failure song is only partly filled and must not be used;
// after success error is empty.
bool ParseSong(const std::string& text, Song& song, std::string& error) {
  song = Song{};
  Parser p{&song, {}, 0, {}};
  enum class Block { NONE, PATTERN, TRACK } block = Block::NONE;
  std::string patternName;
  Pattern pattern;
  NoteTrack track;
  double position = 0;
  std::istringstream lines(text);
  bool ok = true;
  for (std::string raw; ok && std::getline(lines, raw);) {
    // Counted before blank and comment lines are skipped, so messages match the line numbers of
    // the text.
    ++p.line;
    std::istringstream words(StripComment(raw));
    std::string first;
    if (!(words >> first)) continue;
    if (block != Block::NONE) {
      if (first == "end") {
        if (block == Block::PATTERN) {
          pattern.length = position;
          p.patterns[patternName] = pattern;
        } else {
          // Every track must fill the loop exactly, for example 8 bars of 4 beats = 32 beats. The
          // tolerance absorbs rounding from fractions such as 1/3.
          const double expected = static_cast<double>(song.bars) * song.beatsPerBar;
          if (std::fabs(position - expected) > 1e-6) {
            ok = p.Fail("track " + track.name + " lasts " + std::to_string(position) + " beats, the loop " +
                        std::to_string(expected));
            break;
          }
          song.tracks.push_back(track);
        }
        block = Block::NONE;
        continue;
      }
      std::vector<NoteEvent>& target = block == Block::PATTERN ? pattern.notes : track.notes;
      // The first word was already read to look for "end", so it is parsed before the next one is
      // fetched.
      for (std::string token = first; ok; ) {
        ok = ParseBodyToken(p, token, target, position, song.beatsPerBar);
        if (!(words >> token)) break;
      }
      continue;
    }
    double number = 0;
    std::string value;
    if (first == "tempo") {
      if (!(words >> value) || !ParseNumber(value, number) || number < 20 || number > 400) ok = p.Fail("bad tempo");
      song.tempo = number;
    } else if (first == "beats") {
      int beats = 0;
      if (!(words >> value) || !ParseInt(value, beats) || beats < 1 || beats > 16) ok = p.Fail("bad beats");
      song.beatsPerBar = beats;
    } else if (first == "bars") {
      int bars = 0;
      if (!(words >> value) || !ParseInt(value, bars) || bars < 1 || bars > 1000) ok = p.Fail("bad bars");
      song.bars = bars;
    } else if (first == "key") {
      std::getline(words, song.key);
      // This first is a position and hides the word of the same name. Trimming '\r' is needed
      // because getline, unlike >>, keeps it from Windows line endings. A blank key becomes empty,
      // without calling substr on npos.
      const size_t first = song.key.find_first_not_of(" \t");
      const size_t last = song.key.find_last_not_of(" \t\r");
      song.key = first == std::string::npos ? "" : song.key.substr(first, last - first + 1);
    } else if (first == "mix") {
      ok = ParseMix(p, words);
    } else if (first == "pattern") {
      if (!(words >> patternName)) {
        ok = p.Fail("pattern needs a name");
      } else {
        pattern = Pattern{};
        position = 0;
        block = Block::PATTERN;
      }
    } else if (first == "track") {
      // A bars line cannot set 0, so 0 means none has been read; the length check at the track's
      // "end" depends on it.
      if (song.bars == 0) {
        ok = p.Fail("bars must come before the first track");
      } else {
        track = NoteTrack{};
        position = 0;
        ok = ParseTrackHeader(p, words, track);
        block = Block::TRACK;
      }
    } else {
      ok = p.Fail("unknown word " + first);
    }
  }
  // Text that stops inside a block would otherwise lose that pattern or track without notice.
  if (ok && block != Block::NONE) ok = p.Fail("missing end");
  if (ok && song.tracks.empty()) ok = p.Fail("no tracks");
  error = p.error;
  return ok;
}

// Beats in the loop times seconds per beat: 8 bars of 4 at tempo 120 last 16 s. ParseSong accepts
// no tempo line below 20, which keeps the divisor above zero.
double LoopSeconds(const Song& song) { return song.bars * song.beatsPerBar * 60.0 / song.tempo; }
