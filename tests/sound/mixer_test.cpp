// Every generated sound file loads through SDL_mixer at both of the game's
// mixer rates, as start-up and the music player load them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>

#include "tests/sound/sound_files.h"

TEST(Mixer, LoadsEveryEffectAndThemeAtBothRates) {
  ASSERT_FALSE(DataFolder().empty()) << "DUNMARROW_BIN_DIR is not set";
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
  for (int rate : {44100, 22050}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(Mix_OpenAudio(rate, AUDIO_S16LSB, 2, rate == 44100 ? 2048 : 1024), 0) << Mix_GetError();
    for (const std::string& name : EffectNames()) {
      SCOPED_TRACE(name);
      const std::string path = DataFolder() + "/sounds/" + name + ".wav";
      Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
      ASSERT_NE(chunk, nullptr) << Mix_GetError();
      // Converted to the device format: the same length in seconds, 4 bytes a frame.
      WavFile wav;
      std::string error;
      ASSERT_TRUE(ReadWav(ReadBytes(path), wav, error)) << error;
      const double expected = 4.0 * rate * wav.samples.size() / wav.sampleRate;
      EXPECT_NEAR(chunk->alen, expected, expected * 0.01 + 16);
      Mix_FreeChunk(chunk);
    }
    for (const char* name : {"menu", "ingame"}) {
      SCOPED_TRACE(name);
      const std::string path = DataFolder() + "/music/" + name + ".ogg";
      Mix_Music* music = Mix_LoadMUS(path.c_str());
      ASSERT_NE(music, nullptr) << Mix_GetError();
      EXPECT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
      Mix_FreeMusic(music);
    }
    Mix_CloseAudio();
  }
  SDL_Quit();
}
