#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <vector>

#include "actors/actor_sound.h"
#include "scene/camera.h"

namespace {

TEST(SoundPanningTest, SidesFollowTheDistanceFromTheCamera) {
  struct { float x; int left, right; } cases[] = {
      {20.0f, 255, 255}, {24.0f, 127, 255}, {16.0f, 255, 127}, {30.0f, 0, 255}, {10.0f, 255, 0},
      {20.02f, 255, 255},   // less than one pan step
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    uint8_t left = 1, right = 1;
    PanningFor(c.x, 20.0f, &left, &right);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST(SoundPlaybackTest, SixteenChannelsPlayAndTheSeventeenthIsDropped) {
  // Nothing happens before the audio device is open.
  std::vector<int16_t> silence(44100 * 2 * 5, 0);   // five seconds of stereo
  Mix_Chunk sample{0, reinterpret_cast<Uint8*>(silence.data()),
                   static_cast<Uint32>(silence.size() * sizeof(int16_t)), MIX_MAX_VOLUME};
  Mix_Chunk* chunk = &sample;
  PlaySoundAt(chunk, 20.0f, 0.0f, 0.0f);
  PlaySoundAt(nullptr, 20.0f, 0.0f, 0.0f);

  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();   // the tests run with the dummy driver
  ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  Mix_AllocateChannels(16);
  EXPECT_EQ(Mix_Playing(-1), 0);
  cameraX = 20.0f;
  for (int i = 0; i < 16; ++i) PlaySoundAt(chunk, 20.0f + i, 0.0f, 0.0f);
  EXPECT_EQ(Mix_Playing(-1), 16);
  PlaySoundAt(chunk, 20.0f, 0.0f, 0.0f);   // every channel busy: dropped without harm
  EXPECT_EQ(Mix_Playing(-1), 16);
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
