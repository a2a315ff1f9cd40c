// Every file the game ships, damaged: cut short and with bytes flipped, then
// handed to its loader in this process. A loader must refuse the file or give
// a result that stays inside its own arrays; the sanitizer build turns any
// read or write outside them into a failure. Cut-off binary files must be
// refused. Each intact file must still load, or the sweep proves nothing.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "assets/model.h"
#include "assets/sound_file.h"
#include "assets/texture.h"
#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "tests/hardening/damage.h"
#include "world/area.h"
#include "world/stage.h"

namespace fs = std::filesystem;

namespace {

std::string DataFolder() {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  return bin ? bin : "";
}

// Fewer cases under the sanitizers, which run the whole sweep several times slower.
int Flips() { return SanitizerBuild() ? 6 : 16; }
// The step DamagedCopies takes through its list: 2 keeps every second case, cuts included.
int Sample() { return SanitizerBuild() ? 2 : 1; }

// Owns a temporary folder for one test and removes it with everything inside. The error_code form
// of remove_all reports a failed removal without throwing, which a destructor must not do. Declare
// it before anything that needs the folder.
struct Scratch {
  std::string path;
  Scratch() {
    char pattern[] = "/tmp/dm_damage_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Gives each shipped file its own flips. The hash covers the whole path, so the same data folder
// is needed to get the same cases again.
uint32_t SeedOf(const std::string& path) { return static_cast<uint32_t>(std::hash<std::string>()(path)); }

// The counts are checked first because the loops below rely on them. A failed ASSERT leaves only
// this function, so the calling test goes on to free the model.
void ExpectModelSound(const Model& model) {
  ASSERT_GE(model.vertexCount, 0);
  ASSERT_LE(model.vertexCount, MODEL_MAX_VERTICES);
  ASSERT_GE(model.triangleCount, 0);
  ASSERT_LE(model.triangleCount, MODEL_MAX_TRIANGLES);
  for (int32_t i = 0; i < model.triangleCount; ++i)
    for (const ModelCorner& corner : model.triangles[i].corners) ASSERT_LT(corner.vertex, model.vertexCount);
  // Being volatile, the sink keeps the compiler from dropping the reads, which are the real check:
  // the sanitizer sees each one.
  volatile float sink = 0;
  for (int32_t a = 0; a < model.animationCount; ++a)
    for (int32_t f = 0; f < model.animations[a].frameCount; ++f) {
      // Three floats for each vertex, and below nine for each triangle: three corners with a
      // normal of three each. Two triangles make 18 reads per frame.
      for (int32_t i = 0; i < model.vertexCount * 3; ++i) sink = sink + model.animations[a].frames[f].positions[i];
      for (int32_t i = 0; i < model.triangleCount * 9; ++i) sink = sink + model.animations[a].frames[f].normals[i];
    }
}

TEST(Damage, ModelsAreRefusedWhenCutAndStayInBoundsWhenFlipped) {
  const auto files = FilesEndingIn(DataFolder() + "/models", ".dnm");
  ASSERT_FALSE(files.empty());
  Scratch scratch;
  const std::string damaged = scratch.path + "/m.dnm";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const auto bytes = ReadBytes(path);
    Model model;
    ASSERT_TRUE(LoadModel(path.c_str(), &model));
    FreeModel(&model);
    // Magic, counts, first triangle record.
    for (const Damage& damage : DamagedCopies(bytes, {16, 20, 24, 24 + MODEL_TRIANGLE_RECORD_SIZE}, Flips(), SeedOf(path), Sample())) {
      SCOPED_TRACE(damage.what);
      ASSERT_TRUE(WriteBytes(damaged, damage.bytes));
      const bool loaded = LoadModel(damaged.c_str(), &model);
      // True when the label starts with "cut". Flipped copies may load or be refused, since a
      // changed coordinate can still be a valid one; only what they load is checked.
      if (damage.what.rfind("cut", 0) == 0) {
        EXPECT_FALSE(loaded) << "a cut-off model loaded";
      }
      if (loaded) {
        ExpectModelSound(model);
        FreeModel(&model);
      }
    }
  }
}

void ExpectImageSound(const TextureImage& image, bool withAlpha) {
  ASSERT_GT(image.width, 0);
  ASSERT_GT(image.height, 0);
  ASSERT_NE(image.pixels, nullptr);
  ASSERT_EQ(image.components, withAlpha ? 4 : 3);
  // Rounds the row up to a multiple of 4 bytes: a width of 3 with 3 components uses 9 bytes and
  // takes 12, so row 2 starts at byte 24. The loop reads the 9 used bytes and leaves the padding
  // alone.
  const size_t row = (static_cast<size_t>(image.width) * image.components + 3) & ~static_cast<size_t>(3);
  volatile unsigned char sink = 0;
  for (int y = 0; y < image.height; ++y)
    for (size_t x = 0; x < static_cast<size_t>(image.width) * image.components; ++x) sink = sink ^ image.pixels[row * y + x];
}

TEST(Damage, BitmapsAndCompanionsAreRefusedWhenCutAndStayInBoundsWhenFlipped) {
  std::vector<std::string> colours;
  // Companions are left out here because each is tested together with its colour bitmap. The
  // length test comes first, as a path under six characters would make the start position wrap
  // round.
  for (const std::string& path : FilesEndingIn(DataFolder(), ".bmp"))
    if (path.size() < 6 || path.compare(path.size() - 6, 6, "_a.bmp") != 0) colours.push_back(path);
  ASSERT_FALSE(colours.empty());
  Scratch scratch;
  const std::string colourCopy = scratch.path + "/t.bmp", companionCopy = scratch.path + "/t_a.bmp";
  for (const std::string& path : colours) {
    SCOPED_TRACE(path);
    const std::string companion = path.substr(0, path.size() - 4) + "_a.bmp";
    const bool withAlpha = fs::exists(companion);
    const auto colour = ReadBytes(path);
    const auto alpha = withAlpha ? ReadBytes(companion) : std::vector<uint8_t>{};
    TextureImage image;
    ASSERT_TRUE(DecodeTextureImage(path.c_str(), withAlpha, &image));
    ReleaseTextureImage(&image);
    // Either file damaged, the other intact. Boundaries: file header, info header, palette.
    for (int which = 0; which < (withAlpha ? 2 : 1); ++which) {
      const auto& intact = which == 0 ? colour : alpha;
      // Adding which to the seed gives the companion other flips than its colour bitmap. The last
      // boundary is the end of a palette of 256 entries of 4 bytes.
      for (const Damage& damage : DamagedCopies(intact, {14, 18, 54, 54 + 1024}, Flips(), SeedOf(path) + which, Sample())) {
        SCOPED_TRACE((which == 0 ? "colour " : "companion ") + damage.what);
        // Both files are written again for each case. Otherwise the last damaged colour bitmap
        // would still be there when the companion's turn comes, and a refusal would say nothing
        // about the companion.
        ASSERT_TRUE(WriteBytes(colourCopy, which == 0 ? damage.bytes : colour));
        if (withAlpha) {
          ASSERT_TRUE(WriteBytes(companionCopy, which == 1 ? damage.bytes : alpha));
        }
        const bool decoded = DecodeTextureImage(colourCopy.c_str(), withAlpha, &image);
        if (damage.what.rfind("cut", 0) == 0) {
          EXPECT_FALSE(decoded) << "a cut-off bitmap decoded";
        }
        if (decoded) {
          ExpectImageSound(image, withAlpha);
          ReleaseTextureImage(&image);
        }
      }
    }
  }
}

// Stage maps name their areas below models/terrain/ of the current folder.
struct InDataCopy {
  // The member order matters. The scratch folder is made first and removed last, so the destructor
  // body has already moved back to the previous folder when the copy is deleted; previous must be
  // read before the constructor changes folder.
  Scratch scratch;
  std::string previous = fs::current_path().string();
  InDataCopy() {
    fs::create_directories(scratch.path + "/models");
    fs::copy(DataFolder() + "/models/terrain", scratch.path + "/models/terrain", fs::copy_options::recursive);
    fs::current_path(scratch.path);
  }
  ~InDataCopy() { fs::current_path(previous); }
};

TEST(Damage, StageMapsLeaveNothingBehind) {
  const auto files = FilesEndingIn(DataFolder() + "/maps", ".dnmx");
  ASSERT_FALSE(files.empty());
  InDataCopy copy;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(LoadStageLayout(path.c_str(), &stage));
    FreeStage(&stage);
    // The map cases are written under a relative name, which lands in the scratch copy because
    // InDataCopy made that the current folder.
    for (const Damage& damage : DamagedCopies(ReadBytes(path), {20, 40}, Flips() * 2, SeedOf(path), Sample())) {
      SCOPED_TRACE(damage.what);
      ASSERT_TRUE(WriteBytes("map.dnmx", damage.bytes));
      // A file that ends before its grid loads without one: that is allowed.
      if (LoadStageLayout("map.dnmx", &stage) && stage->cells) {
        volatile float sink = 0;
        // The cast makes the cell count a 64-bit product, so a large width and length from a
        // flipped header cannot overflow it.
        for (int64_t i = 0; i < static_cast<int64_t>(stage->width) * stage->length; ++i) sink = sink + stage->cells[i].height;
      }
      // Called whether or not the load succeeded. A refused map may have failed halfway, and the
      // checks below demand that neither the stage nor an entry of areas survives it.
      FreeStage(&stage);
      EXPECT_EQ(stage, nullptr);
      for (Area* area : areas) EXPECT_EQ(area, nullptr);
    }
  }
}

// Closes the file on success and failure alike; the caller keeps ownership of the area and must
// free it in both cases.
bool ReadArea(const std::string& path, Area* area, AreaPieceNames* pieces) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool read = ReadAreaText(file, area, pieces);
  std::fclose(file);
  return read;
}

TEST(Damage, AreaFilesGiveWholeHeightGrids) {
  const auto files = FilesEndingIn(DataFolder() + "/models/terrain", ".dnmx");
  ASSERT_FALSE(files.empty());
  Scratch scratch;
  const std::string damaged = scratch.path + "/a.dnmx";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    {
      // The intact file gets its own area, freed at the end of this block. Each damaged case below
      // starts from a new one too, so a grid left by an earlier case cannot satisfy the checks.
      Area* area = NewArea();
      AreaPieceNames pieces[AREA_PIECES];
      EXPECT_TRUE(ReadArea(path, area, pieces));
      FreeArea(area);
    }
    for (const Damage& damage : DamagedCopies(ReadBytes(path), {20, 40}, Flips(), SeedOf(path), Sample())) {
      SCOPED_TRACE(damage.what);
      ASSERT_TRUE(WriteBytes(damaged, damage.bytes));
      Area* area = NewArea();
      AreaPieceNames pieces[AREA_PIECES];
      // A cut copy may still be read as an area, as this is a text format; the test asks only that
      // success comes with a grid of at least one by one whose every height can be read.
      if (ReadArea(damaged, area, pieces)) {
        ASSERT_NE(area->heights, nullptr);
        ASSERT_GE(area->width, 1);
        ASSERT_GE(area->length, 1);
        volatile float sink = 0;
        for (int64_t i = 0; i < static_cast<int64_t>(area->width) * area->length; ++i) sink = sink + area->heights[i];
      }
      FreeArea(area);
    }
  }
}

TEST(Damage, LanguageFilesLoadWholeOrNotAtAll) {
  const auto files = FilesEndingIn(DataFolder() + "/texts", ".lng");
  ASSERT_FALSE(files.empty());
  Scratch scratch;
  const std::string damaged = scratch.path + "/x.lng";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(LoadTexts(path.c_str()));
    FreeTexts();
    // No boundaries are given, since a language file is read as lines of text. A cut may or may
    // not cost an entry, so the test accepts either result and checks that it is complete.
    for (const Damage& damage : DamagedCopies(ReadBytes(path), {}, Flips(), SeedOf(path), Sample())) {
      SCOPED_TRACE(damage.what);
      ASSERT_TRUE(WriteBytes(damaged, damage.bytes));
      const bool loaded = LoadTexts(damaged.c_str());
      EXPECT_EQ(loaded, textsLoaded);
      for (int i = 0; i < TEXT_COUNT; ++i) {
        if (loaded) {
          ASSERT_NE(texts[i], nullptr);
          // Strictly less, which leaves room for the closing zero within the line size.
          EXPECT_LT(std::strlen(texts[i]), static_cast<size_t>(TEXT_LINE_SIZE));
        } else {
          EXPECT_EQ(texts[i], nullptr);
        }
      }
      // Also called after a refused load, so the next case starts with nothing loaded.
      FreeTexts();
    }
  }
}

TEST(Damage, SettingsFileKeepsEveryFieldInItsRule) {
  Scratch scratch;
  const std::string written = scratch.path + "/Dunmarrow.cfg", damaged = scratch.path + "/d.cfg";
  settings = Settings{};
  settings.numplayers = 2;
  ASSERT_TRUE(SaveSettings(written.c_str()));
  const auto bytes = ReadBytes(written);
  ASSERT_FALSE(bytes.empty());
  // The seed is a fixed number because the file lies in a scratch folder with a random name:
  // SeedOf would give other flips on every run.
  for (const Damage& damage : DamagedCopies(bytes, {}, Flips() * 2, 7, Sample())) {
    SCOPED_TRACE(damage.what);
    ASSERT_TRUE(WriteBytes(damaged, damage.bytes));
    // Back to the defaults before each load, so a field the damaged file does not set cannot keep
    // a value from the case before.
    settings = Settings{};
    // Damage is no reason to refuse settings: even the copy cut to nothing must load, with each
    // field inside its range.
    EXPECT_TRUE(LoadSettings(damaged.c_str()));
    // Looks for the closing zero within the array's own size; strlen would run past the end if
    // there were none.
    EXPECT_NE(std::memchr(settings.language, '\0', sizeof settings.language), nullptr);
    EXPECT_TRUE(settings.numplayers == 1 || settings.numplayers == 2);
    EXPECT_TRUE(settings.assignjoy >= 0 && settings.assignjoy <= 2);
  }
  // The settings are global, so later tests in this process get the defaults back.
  settings = Settings{};
}

TEST(Damage, HighScoreFileFillsTheTablesOrKeepsTheDefaults) {
  Scratch scratch;
  std::string settingsName = scratch.path + "/Dunmarrow.cfg";
  char* previous = settingsPath;
  // Points into settingsName, which must stay alive until the previous pointer is put back at the
  // end of the test.
  settingsPath = &settingsName[0];
  SetDefaultHighScores();
  InsertHighScore(1, 4321, "2026-05-06 07:08:09");
  InsertHighScore(2, 999, "2026-05-06 07:08:10");
  std::vector<uint8_t> bytes(HIGH_SCORE_FILE_SIZE);
  EncodeHighScores(bytes.data());
  playTime = 0.0f;
  // A fixed seed again, as the path changes with each run. The first boundary ends exactly on a
  // whole row; 4 and 8 cut inside or between the first row's fields.
  for (const Damage& damage : DamagedCopies(bytes, {sizeof(HighScoreRecord), 4, 8}, Flips(), 11, Sample())) {
    SCOPED_TRACE(damage.what);
    ASSERT_TRUE(WriteBytes(HighScorePath(), damage.bytes));
    ReadAndRecordHighScores(CurrentGameScore(game));
    // A row cut in part keeps its default; rows read whole are the file's.
    const size_t whole = damage.bytes.size() / sizeof(HighScoreRecord);
    // Division rounds down, so a file of two and a half records has two whole rows and row 2
    // onwards must hold defaults: 1600, 1400, 1200 and so on down the table. This also means that
    // scores read in the case before must be gone.
    for (int row = 0; row < HIGH_SCORE_COUNT; ++row) {
      EXPECT_LE(std::strlen(highScores[0][row].date), static_cast<size_t>(HIGH_SCORE_DATE_LENGTH));
      if (static_cast<size_t>(row) >= whole) {
        EXPECT_EQ(highScores[0][row].score, 1600 - 200 * row) << row;
      }
    }
  }
  settingsPath = previous;
}

// Opens SDL audio on the dummy driver, so the tests need no sound card. The variable must be set
// before SDL_Init, which picks the driver. The mixer is closed only if it was opened, and before
// SDL itself shuts down.
struct Audio {
  bool open = false;
  Audio() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    open = SDL_Init(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) == 0;
  }
  ~Audio() {
    if (open) Mix_CloseAudio();
    SDL_Quit();
  }
};

TEST(Damage, SoundEffectsAreRefusedWhenCutAndDecodeOrFailWhenFlipped) {
  const auto files = FilesEndingIn(DataFolder() + "/sounds", ".wav");
  ASSERT_FALSE(files.empty());
  Audio audio;
  ASSERT_TRUE(audio.open) << SDL_GetError();
  Scratch scratch;
  const std::string damaged = scratch.path + "/s.wav";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Mix_Chunk* chunk = LoadCheckedWav(path.c_str());
    ASSERT_NE(chunk, nullptr) << SDL_GetError();
    Mix_FreeChunk(chunk);
    // RIFF header, format chunk, data chunk header.
    for (const Damage& damage : DamagedCopies(ReadBytes(path), {12, 20, 36, 44}, Flips(), SeedOf(path), Sample())) {
      SCOPED_TRACE(damage.what);
      ASSERT_TRUE(WriteBytes(damaged, damage.bytes));
      chunk = LoadCheckedWav(damaged.c_str());
      if (damage.what.rfind("cut", 0) == 0) {
        EXPECT_EQ(chunk, nullptr) << "a cut-off sound loaded";
      }
      if (chunk) {
        volatile uint8_t sink = 0;
        // alen counts bytes, not samples, so this reads the whole decoded buffer.
        for (uint32_t i = 0; i < chunk->alen; ++i) sink = sink ^ chunk->abuf[i];
        Mix_FreeChunk(chunk);
      } else {
        // A refusal has to leave a message for the caller to report.
        EXPECT_STRNE(SDL_GetError(), "");
      }
    }
  }
}

TEST(Damage, MusicStreamsOpenOrFail) {
  const auto files = FilesEndingIn(DataFolder() + "/music", ".ogg");
  ASSERT_FALSE(files.empty());
  Audio audio;
  ASSERT_TRUE(audio.open) << SDL_GetError();
  Scratch scratch;
  const std::string damaged = scratch.path + "/m.ogg";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    Mix_FreeMusic(music);
    // Ogg page header, the identification and comment headers.
    for (const Damage& damage : DamagedCopies(ReadBytes(path), {27, 58, 200}, Flips(), SeedOf(path), Sample() * 2)) {
      SCOPED_TRACE(damage.what);
      ASSERT_TRUE(WriteBytes(damaged, damage.bytes));
      // Even a cut stream may open, because a player can start on the pages that are there; so
      // neither result is a failure here.
      music = Mix_LoadMUS(damaged.c_str());
      if (music) {
        // Decode a little of it: the mixer reads on as it plays.
        Mix_PlayMusic(music, 0);
        // The mixer decodes on its audio thread, so without a wait the halt could come before
        // anything was read. Every case that opens costs at least these 30 milliseconds.
        SDL_Delay(30);
        Mix_HaltMusic();
        Mix_FreeMusic(music);
      }
    }
  }
}

}  // namespace
