// The game state machine, the lights and the music on the generated data
// folder, in a real GL window (Xvfb + Mesa) with SDL's dummy audio. Frames
// run with a fixed frame time; the frames of play are not drawn unless a
// test says so, the camera still moves.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/assets/gl_window.h"
#include "actors/actor.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "assets/texture.h"
#include "app/step_effects.h"
#include "flow/game_state.h"
#include "scene/interpolation.h"
#include "flow/menu_keys.h"
#include "flow/high_scores.h"
#include "flow/menu.h"
#include "flow/music.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "world/stage.h"
#include "sim/game_record.h"
#include "sim/pose_history.h"

namespace {

constexpr float FRAME = 0.05f;

// Everything start-up would have made before the first GameFrame. Once per
// process: closing the window unloads the GL driver.
bool OpenGame() {
  static bool opened = false;
  if (opened) return true;
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  if (!bin || chdir(bin) != 0) return false;
  if (!OpenGlWindow(640, 480, SDL_INIT_AUDIO)) return false;
  glClearColor(0, 0, 0, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glViewport(0, 0, 640, 480);
  if (!LoadTexts("texts/English.lng")) return false;
  LoadActorModels();
  ImposeFrameDurations();
  LoadSharedTextures();
  if (!LoadTexture("texts/English_font.bmp", &textureIds[FONT_TEXTURE_INDEX], true)) return false;
  if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) return false;
  Mix_AllocateChannels(16);
  LoadSounds();
  BuildFont();
  InitHeroes();
  opened = true;
  return true;
}

class GameFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DUNMARROW_BIN_DIR") || !HaveDisplay()) GTEST_SKIP() << "needs a display and the data folder";
    ASSERT_TRUE(OpenGame()) << SDL_GetError();
    char pattern[] = "/tmp/dm_flow_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    cfgPath = folder + "/Dunmarrow.cfg";
    settingsPath = &cfgPath[0];   // the high-score file goes beside it
    settings = Settings();
    difficulty = 1;
    SeedGameRandom(&game.random, 7);
    ResetControls();
    gameState = GAME_START;
    gameStateTime = 0.0f;
    stageNumber = 0;
    paused = quitRequested = false;
    playTime = 0.0f;
    drawFrames = false;
    frameDelta = FRAME;
  }
  void TearDown() override {
    FreeMenuScene();
    FreeStage(&stage);
    FreeMusic();
    settingsPath = nullptr;
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  static void Frames(int count) {
    for (int f = 0; f < count; ++f) {
      GameFrame();
      PromoteControls();
    }
  }
  // Frames until the state changes; the number of frames it took, or -1 after limit.
  static int FramesUntilStateChanges(int limit = 400) {
    const int32_t from = gameState;
    for (int f = 1; f <= limit; ++f) {
      GameFrame();
      PromoteControls();
      if (gameState != from) return f;
    }
    return -1;
  }
  // From the program's first frame to the first frame of stage 1.
  static void StartGame() {
    Frames(1);
    ASSERT_GT(FramesUntilStateChanges(), 0);
    ASSERT_EQ(gameState, GAME_MENU);
    HandleMenuKey(SDLK_F1);
    HandleMenuKey(SDLK_RETURN);
    ASSERT_EQ(gameState, GAME_MENU_FADE_OUT);
    ASSERT_GT(FramesUntilStateChanges(), 0);
    ASSERT_EQ(gameState, GAME_STAGE_FADE_IN);
  }
  static void ToPlay() {
    ASSERT_GT(FramesUntilStateChanges(), 0);
    ASSERT_EQ(gameState, GAME_PLAY);
  }
  static void RemoveEnemies() {
    for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) actors[i].active = false;
  }
  static int MusicVolume() { return Mix_VolumeMusic(-1); }

  std::string folder, cfgPath;
};

TEST_F(GameFlow, MenuFadesInForJustOverASecondWithItsMusic) {
  Frames(1);
  EXPECT_EQ(gameState, GAME_MENU_FADE_IN);
  EXPECT_EQ(menuPage, MENU_PAGE_MAIN);
  EXPECT_FLOAT_EQ(menuPageFade, 1.0f);
  EXPECT_NE(menuScene, nullptr);
  EXPECT_NE(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(MusicVolume(), 76);
  EXPECT_FLOAT_EQ(fadeLevel, 0.0f);

  // The level follows the clock, and the frame whose clock passes 1 s shows full brightness.
  float lastClock = 0.0f;
  int frames = 0;
  while (gameState == GAME_MENU_FADE_IN && frames < 100) {
    lastClock = gameStateTime;
    Frames(1);
    ++frames;
    if (gameState == GAME_MENU_FADE_IN) {
      EXPECT_FLOAT_EQ(fadeLevel, gameStateTime);
    }
  }
  EXPECT_EQ(gameState, GAME_MENU);
  EXPECT_LE(lastClock, 1.0f);
  EXPECT_GT(gameStateTime, 1.0f);
  EXPECT_FLOAT_EQ(fadeLevel, 1.0f);
  EXPECT_GE(frames, 20);
  EXPECT_LE(frames, 21);
  // The menu waits; the clock stops at 4 s.
  Frames(100);
  EXPECT_EQ(gameState, GAME_MENU);
  EXPECT_GE(gameStateTime, 4.0f);
  EXPECT_LT(gameStateTime, 4.0f + FRAME);
  EXPECT_FLOAT_EQ(playTime, 0.0f);
}

TEST_F(GameFlow, NewGameLoadsStageOneWithThePlayProjectionLightsAndMusic) {
  for (int players : {1, 2}) {
    SCOPED_TRACE(players);
    gameState = GAME_START;
    settings.numplayers = players;
    ASSERT_NO_FATAL_FAILURE(StartGame());
    EXPECT_EQ(menuScene, nullptr);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stageNumber, 1);
    EXPECT_FALSE(paused);
    EXPECT_TRUE(actors[0].active);
    EXPECT_EQ(actors[1].active, players == 2);
    float furthest = actors[0].x;
    if (players == 2) furthest = std::max(furthest, actors[1].x);
    // 8 past the heroes at the start, and already one step on after the first
    // frame: the heroes stand within 2 of it and stage 1's first raiders wait beyond 12.
    EXPECT_FLOAT_EQ(scrollLimit, 8.0f * std::floor(furthest / 8.0f) + 8.0f + 8.0f);
    EXPECT_EQ(actors[0].life, HERO_LIFE);
    EXPECT_EQ(MusicVolume(), 19);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_FLOAT_EQ(fadeLevel, 0.0f);
    EXPECT_GE(cameraX, 8.0f);   // starts where the stage clamp holds it
    // The actors moved once before the camera: the heroes still stand where
    // stage 1 starts them, mid-screen, not pulled back to a camera at 0.
    for (int slot = 0; slot < players; ++slot) EXPECT_FLOAT_EQ(actors[slot].x, 7.5f) << "hero " << slot + 1;

    // 30 degrees over 4:3: f = 1 / tan(15 degrees).
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const float f = 1.0f / std::tan(15.0f * static_cast<float>(M_PI) / 180.0f);
    EXPECT_NEAR(projection[0], f * 0.75f, 1e-4f);
    EXPECT_NEAR(projection[5], f, 1e-4f);
    EXPECT_NEAR(projection[10], (27.0f + 6.0f) / (6.0f - 27.0f), 1e-4f);
    EXPECT_NEAR(projection[14], 2.0f * 27.0f * 6.0f / (6.0f - 27.0f), 1e-4f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));   // day stage: no lamps
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    GLfloat direction[4] = {};
    glGetLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
    EXPECT_FLOAT_EQ(direction[0], 0.2f);
    EXPECT_FLOAT_EQ(direction[1], -1.0f);

    // Abandon it for the next round.
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    HandleMenuKey(SDLK_ESCAPE);
    HandleMenuKey(SDLK_ESCAPE);
    ASSERT_GT(FramesUntilStateChanges(), 0);
    ASSERT_EQ(gameState, GAME_MENU_FADE_IN);
    LeaveMenu();
  }
}

TEST_F(GameFlow, OpeningPhaseRunsOnTheFadeInClockAndSpaceEndsItThenPauses) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  // The actors already move while the stage fades in.
  Frames(5);
  EXPECT_FLOAT_EQ(fadeLevel, gameStateTime);
  EXPECT_NEAR(playTime, 6 * FRAME, 1e-4f);
  ASSERT_NO_FATAL_FAILURE(ToPlay());
  EXPECT_FLOAT_EQ(fadeLevel, 1.0f);
  EXPECT_GT(gameStateTime, 1.0f);   // not reset: the title phase runs on
  Frames(10);
  EXPECT_LT(gameStateTime, 4.0f);
  EXPECT_FLOAT_EQ(fadeLevel, 1.0f);

  HandleMenuKey(SDLK_SPACE);   // ends the opening phase
  EXPECT_FLOAT_EQ(gameStateTime, 4.0f);
  EXPECT_FALSE(paused);
  HandleMenuKey(SDLK_SPACE);   // now it pauses
  ASSERT_TRUE(paused);
  const float playedBefore = playTime;
  const float heroClock = actors[0].stateTime;
  Frames(20);
  EXPECT_EQ(gameState, GAME_PLAY);
  EXPECT_FLOAT_EQ(playTime, playedBefore);
  EXPECT_FLOAT_EQ(actors[0].stateTime, heroClock);
  HandleMenuKey(SDLK_SPACE);
  EXPECT_FALSE(paused);
  Frames(2);
  EXPECT_NEAR(playTime, playedBefore + 2 * FRAME, 1e-4f);
  EXPECT_GT(actors[0].stateTime, heroClock);
}

TEST_F(GameFlow, EscapeTwiceAbandonsTheGameToTheHighScorePage) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(ToPlay());
  HandleMenuKey(SDLK_ESCAPE);
  EXPECT_TRUE(quitRequested);
  Frames(1);
  EXPECT_EQ(gameState, GAME_PLAY);
  HandleMenuKey(SDLK_ESCAPE);
  ASSERT_EQ(gameState, GAME_STAGE_FADE_OUT);
  Frames(1);
  EXPECT_NEAR(fadeLevel, 1.0f - FRAME, 1e-5f);
  ASSERT_GT(FramesUntilStateChanges(), 0);
  EXPECT_EQ(gameState, GAME_MENU_FADE_IN);
  EXPECT_EQ(menuPage, MENU_PAGE_HIGH_SCORES);
  EXPECT_FALSE(quitRequested);
  EXPECT_EQ(stage, nullptr);
  EXPECT_NE(menuScene, nullptr);
  EXPECT_EQ(MusicVolume(), 76);
  EXPECT_GT(playTime, 0.0f);
}

TEST_F(GameFlow, ClearedStagesFollowEachOtherAndTheLastShowsTheCompletedPage) {
  settings.numplayers = 1;
  ASSERT_NO_FATAL_FAILURE(StartGame());
  for (int number = 1; number <= LAST_STAGE; ++number) {
    SCOPED_TRACE(number);
    ASSERT_EQ(stageNumber, number);
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    // Lamps only on the night stages, and only for the hero who is there.
    EXPECT_EQ(glIsEnabled(GL_LIGHT2) == GL_TRUE, number > 2);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    RemoveEnemies();
    Frames(1);
    ASSERT_EQ(gameState, GAME_STAGE_FADE_OUT);
    ASSERT_GT(FramesUntilStateChanges(), 0);
    if (number < LAST_STAGE) {
      EXPECT_EQ(gameState, GAME_STAGE_FADE_IN);
      EXPECT_NE(stage, nullptr);
      EXPECT_EQ(menuScene, nullptr);
      EXPECT_EQ(MusicVolume(), 19);   // the in-game music goes on
    }
  }
  EXPECT_EQ(gameState, GAME_MENU_FADE_IN);
  EXPECT_EQ(menuPage, MENU_PAGE_COMPLETED);
  EXPECT_EQ(stage, nullptr);
  EXPECT_EQ(MusicVolume(), 76);
}

TEST_F(GameFlow, TwoHeroesOnANightStageCarryBothLamps) {
  settings.numplayers = 2;
  ASSERT_NO_FATAL_FAILURE(StartGame());
  for (int number = 1; number < 3; ++number) {
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    RemoveEnemies();
    ASSERT_GT(FramesUntilStateChanges(), 0);   // fade-out
    ASSERT_GT(FramesUntilStateChanges(), 0);   // next stage
  }
  ASSERT_EQ(stageNumber, 3);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
  ASSERT_NO_FATAL_FAILURE(ToPlay());
  GLfloat diffuse[4] = {};
  for (GLenum lamp : {GL_LIGHT2, GL_LIGHT3}) {
    glGetLightfv(lamp, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.5f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.0f);
    EXPECT_FLOAT_EQ(diffuse[3], 1.0f);
  }
}

TEST_F(GameFlow, EndOfStageTellsALostOrAbandonedGameFromAClearedStage) {
  struct EndCase {
    const char* name;
    bool quitRequest, heroesGone, enemiesGone;
    int32_t wantState;   // after the fade-out
  };
  const EndCase cases[] = {
      {"lost: no hero left", false, true, false, GAME_MENU_FADE_IN},
      {"heroes and enemies gone in one frame: lost", false, true, true, GAME_MENU_FADE_IN},
      {"first Escape, then the last enemy gone: abandoned", true, false, true, GAME_MENU_FADE_IN},
      {"cleared", false, false, true, GAME_STAGE_FADE_IN},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    gameState = GAME_START;
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    if (c.quitRequest) HandleMenuKey(SDLK_ESCAPE);
    if (c.heroesGone) actors[0].active = actors[1].active = false;
    if (c.enemiesGone) RemoveEnemies();
    Frames(1);
    ASSERT_EQ(gameState, GAME_STAGE_FADE_OUT);
    ASSERT_GT(FramesUntilStateChanges(), 0);
    EXPECT_EQ(gameState, c.wantState);
    EXPECT_FALSE(quitRequested);
    if (c.wantState == GAME_MENU_FADE_IN) {
      EXPECT_EQ(menuPage, MENU_PAGE_HIGH_SCORES);
      EXPECT_EQ(stage, nullptr);
      EXPECT_EQ(stageNumber, 1);
    } else {
      EXPECT_EQ(stageNumber, 2);
      EXPECT_NE(stage, nullptr);
    }
    // Back to the program's first frame for the next case.
    FreeStage(&stage);
    LeaveMenu();
  }
}

TEST_F(GameFlow, DrawnFramesRaiseNoGlError) {
  drawFrames = true;
  while (glGetError() != GL_NO_ERROR) {
  }
  settings.numplayers = 2;
  ASSERT_NO_FATAL_FAILURE(StartGame());   // menu frames drawn too
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  Frames(40);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  settings.highdetails = false;
  Frames(5);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

char NO_SETTINGS[] = "/nonexistent/Dunmarrow.cfg";

// Runs in a child: the end of the quit fade ends the process.
void QuitFromTheMenu() {
  if (!OpenGame()) std::exit(3);
  settingsPath = NO_SETTINGS;   // no high-score file is read or written
  drawFrames = false;
  frameDelta = FRAME;
  GameFrame();
  for (int f = 0; f < 30; ++f) GameFrame();   // to the main page
  HandleMenuKey(SDLK_ESCAPE);
  if (gameState != GAME_QUIT_FADE_OUT) std::exit(4);
  for (int f = 0; f < 19; ++f) GameFrame();   // 0.95 s: not yet over
  std::fprintf(stderr, "still running at %g\n", gameStateTime);
  for (int f = 0; f < 100; ++f) GameFrame();
  std::exit(5);
}

// Runs in a child: stage 1 missing from the data folder.
void StartWithoutStageFile() {
  if (!OpenGame()) std::exit(3);
  settingsPath = NO_SETTINGS;   // no high-score file is read or written
  drawFrames = false;
  frameDelta = FRAME;
  for (int f = 0; f < 30; ++f) GameFrame();
  char pattern[] = "/tmp/dm_flow_empty_XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::exit(3);
  rmdir(pattern);
  gameState = GAME_MENU_FADE_OUT;
  gameStateTime = 0.0f;
  for (int f = 0; f < 100; ++f) GameFrame();
  std::exit(5);
}

TEST(GameFlowExit, QuitFadeEndsTheProgramWithCodeZero) {
  if (!std::getenv("DUNMARROW_BIN_DIR") || !HaveDisplay()) GTEST_SKIP() << "needs a display and the data folder";
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(QuitFromTheMenu(), ::testing::ExitedWithCode(0), "still running at 0\\.9");
}

TEST(GameFlowExit, MissingStageFileIsFatalWithItsPath) {
  if (!std::getenv("DUNMARROW_BIN_DIR") || !HaveDisplay()) GTEST_SKIP() << "needs a display and the data folder";
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(StartWithoutStageFile(), ::testing::ExitedWithCode(1), "maps/stage1\\.dnmx");
}

// ---- lights ----

TEST_F(GameFlow, FadeLevelSetsDayAndNightLightColours) {
  struct LightCase {
    const char* name;
    int stage;
    int32_t state;
    bool bothHeroes;
    float level;
    GLenum light;
    float ambient[4], diffuse[4];
  };
  const LightCase cases[] = {
      {"black at 0", 1, GAME_PLAY, false, 0.0f, GL_LIGHT0, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"black at 0 at night", 3, GAME_PLAY, true, 0.0f, GL_LIGHT1, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"lamp black at 0", 3, GAME_PLAY, true, 0.0f, GL_LIGHT2, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"day", 2, GAME_PLAY, true, 1.0f, GL_LIGHT1, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
      {"day half way", 1, GAME_STAGE_FADE_IN, false, 0.5f, GL_LIGHT0, {0.25f, 0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.25f, 1}},
      {"night", 3, GAME_STAGE_FADE_OUT, false, 1.0f, GL_LIGHT0, {0.5f, 0.1f, 0.25f, 1}, {0.1f, 0.15f, 0.35f, 1}},
      {"the menu is lit by day after a night stage", 4, GAME_MENU, false, 1.0f, GL_LIGHT0, {0.5f, 0.5f, 0.5f, 1},
       {0.5f, 0.5f, 0.5f, 1}},
      {"one lamp at full", 3, GAME_PLAY, false, 1.0f, GL_LIGHT2, {0, 0, 0, 1}, {1, 1, 0, 1}},
      {"two lamps halved", 3, GAME_PLAY, true, 1.0f, GL_LIGHT3, {0, 0, 0, 1}, {0.5f, 0.5f, 0, 1}},
      {"two lamps halved and faded", 4, GAME_STAGE_FADE_IN, true, 0.5f, GL_LIGHT2, {0, 0, 0, 1}, {0.25f, 0.25f, 0, 1}},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Something else in the lights first, so that a colour left unset shows.
    const GLfloat stale[] = {0.9f, 0.8f, 0.7f, 0.6f};
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3}) {
      glLightfv(light, GL_AMBIENT, stale);
      glLightfv(light, GL_DIFFUSE, stale);
    }
    stageNumber = c.stage;
    gameState = c.state;
    actors[0].active = true;
    actors[1].active = c.bothHeroes;
    SetFadeLevel(c.level);
    EXPECT_FLOAT_EQ(fadeLevel, c.level);
    GLfloat ambient[4], diffuse[4];
    glGetLightfv(c.light, GL_AMBIENT, ambient);
    glGetLightfv(c.light, GL_DIFFUSE, diffuse);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(ambient[k], c.ambient[k], 1e-6f) << "ambient " << k;
      EXPECT_NEAR(diffuse[k], c.diffuse[k], 1e-6f) << "diffuse " << k;
    }
  }
}

// ---- music ----

TEST_F(GameFlow, EveryPlayMusicRestartsTheStream) {
  EXPECT_TRUE(PlayMusic(MENU_MUSIC_FILE, MENU_MUSIC_VOLUME));
  ASSERT_NE(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(MusicVolume(), 76);
  // Stopped behind its back: the same file again must start it anew, not leave it be.
  Mix_HaltMusic();
  ASSERT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_TRUE(PlayMusic(MENU_MUSIC_FILE, GAME_MUSIC_VOLUME));
  EXPECT_NE(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(MusicVolume(), 19);
  EXPECT_TRUE(PlayMusic(GAME_MUSIC_FILE, 1.0f));
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(MusicVolume(), 128);
  FreeMusic();
  EXPECT_EQ(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  FreeMusic();   // nothing left to free
  EXPECT_EQ(currentMusic, nullptr);
}

TEST_F(GameFlow, MusicSwitchedOffLoadsNothingAndLeavesThePlayingStreamAlone) {
  settings.enablemusic = false;
  EXPECT_TRUE(PlayMusic("music/no_such_file.ogg", MENU_MUSIC_VOLUME));
  EXPECT_EQ(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 0);

  settings.enablemusic = true;
  ASSERT_TRUE(PlayMusic(MENU_MUSIC_FILE, MENU_MUSIC_VOLUME));
  _Mix_Music* playing = currentMusic;
  settings.enablemusic = false;
  EXPECT_TRUE(PlayMusic(GAME_MUSIC_FILE, GAME_MUSIC_VOLUME));
  EXPECT_EQ(currentMusic, playing);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(MusicVolume(), 76);

  // A whole menu visit and game start without music loads none.
  FreeMusic();
  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_EQ(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

void PlayMissingMusic() {
  if (!OpenGame()) std::exit(3);
  settings.enablemusic = true;
  PlayMusic("music/no_such_file.ogg", MENU_MUSIC_VOLUME);
  std::exit(5);
}

TEST(GameFlowExit, MissingMusicFileIsFatalWithItsPath) {
  if (!std::getenv("DUNMARROW_BIN_DIR") || !HaveDisplay()) GTEST_SKIP() << "needs a display and the data folder";
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(PlayMissingMusic(), ::testing::ExitedWithCode(1), "music/no_such_file\\.ogg");
}

// Drawing blends the poses between the last two steps for the picture only:
// whatever it draws (the menu, play, a paused game) and at any blend, the
// record is the same to the byte afterwards.
TEST_F(GameFlow, DrawingABlendedFrameLeavesTheRecordAsItWas) {
  drawFrames = true;
  const auto step = [] {
    KeepPreviousPoses();
    stepEvents = StepEvents{};
    LoadStageForNextStep();
    GameStep();
    PlayStepEvents(stepEvents, STEP_EVENTS_ALL);
    PromoteControls();
  };
  const auto expectUntouched = [](const char* where) {
    for (float blend : {0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << where << ", blend " << blend);
      const GameRecord before = game;
      DrawBlendedFrame(blend);
      EXPECT_EQ(std::memcmp(&before, &game, sizeof game), 0);
      EXPECT_EQ(HashGameRecord(game), HashGameRecord(before));
    }
  };
  Frames(1);
  ASSERT_GT(FramesUntilStateChanges(), 0);
  ASSERT_EQ(gameState, GAME_MENU);
  step();
  expectUntouched("menu");

  HandleMenuKey(SDLK_F1);
  HandleMenuKey(SDLK_RETURN);
  ASSERT_GT(FramesUntilStateChanges(), 0);
  ASSERT_NO_FATAL_FAILURE(ToPlay());
  controlState[CONTROL_RIGHT] = 2;   // the hero walks: his pose differs between the steps
  step();
  ASSERT_TRUE(previousPoses.kept);
  ASSERT_NE(previousPoses.actors[0].x, actors[0].x);
  expectUntouched("play");

  paused = true;
  step();
  expectUntouched("paused");
}

}  // namespace
