// The game state machine: the menu, a game's stages with their fades, the
// return to the menu and the fade before the program ends.
#include "flow/game_state.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actors/actor.h"
#include "actors/behaviour.h"
#include "app/controls.h"
#include "app/errors.h"
#include "app/frame_timer.h"
#include "app/replay.h"
#include "app/step_effects.h"
#include "flow/high_scores.h"
#include "flow/menu.h"
#include "flow/music.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "scene/hud.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "sim/game_record.h"
#include "sim/random.h"
#include "sim/step_input.h"
#include "world/stage.h"

int32_t& gameState = game.flow.gameState;
float& gameStateTime = game.flow.gameStateTime;
int32_t& stageNumber = game.flow.stageNumber;
bool& paused = game.flow.paused;
bool& quitRequested = game.flow.quitRequested;
float& playTime = game.flow.playTime;

bool drawFrames = true;
int32_t& firstStage = game.flow.firstStage;

constexpr float FADE_SECONDS = 1.0f;
constexpr float STATE_CLOCK_STOP = 4.0f;
// A stage starts with the camera where its first frame's clamp to the stage
// puts it: the actors move before the camera does, and against a camera at 0
// a hero placed past x 4 would be pulled back to the left edge of the screen.
constexpr float STAGE_START_CAMERA_X = 8.0f;

bool FadeEndsGame() {
  return quitRequested || (!actors[0].active && !actors[1].active) || stageNumber == LAST_STAGE;
}

namespace {

void ChangeState(int32_t state) {
  gameState = state;
  gameStateTime = 0.0f;
}

// The score goes with the menu's entry: the tables take it in as the title
// scene comes up.
void ShowMenu(int page, StepEvents* events) {
  events->menuEntered = true;
  events->menuPage = page;
  events->score = CurrentGameScore(game);
  ChangeState(GAME_MENU_FADE_IN);
  events->music = STEP_MUSIC_MENU;
}

}  // namespace

void SetPlayProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, 4.0 / 3.0, 6.0, 27.0);
  glMatrixMode(GL_MODELVIEW);
}

void SetWorldLights() {
  const GLfloat position0[] = {-20.0f, 100.0f, -20.0f, 0.0f};
  const GLfloat direction0[] = {0.2f, -1.0f, 0.0f};
  const GLfloat position1[] = {0.0f, 100.0f, 100.0f, 0.0f};
  const GLfloat direction1[] = {0.0f, 1.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction0);
  glLightfv(GL_LIGHT1, GL_POSITION, position1);
  glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction1);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
}

// Each hero carries a lamp, lit on the night stages only.
void HeroLampsFor(int32_t lamps[2]) {
  for (int slot = 0; slot < 2; ++slot) {
    if (!actors[slot].active)
      lamps[slot] = STEP_LAMP_UNCHANGED;   // a lost hero's lamp went out already
    else
      lamps[slot] = stageNumber > 2 ? STEP_LAMP_ON : STEP_LAMP_OFF;
  }
}

void ApplyHeroLamps(const int32_t lamps[2]) {
  const GLenum lights[2] = {GL_LIGHT2, GL_LIGHT3};
  for (int slot = 0; slot < 2; ++slot) {
    if (lamps[slot] == STEP_LAMP_ON) glEnable(lights[slot]);
    if (lamps[slot] == STEP_LAMP_OFF) glDisable(lights[slot]);
  }
}

void ApplyHeroLampLost(int slot, float level) {
  const GLfloat full[4] = {level, level, 0.0f, 1.0f};
  glDisable(slot == 0 ? GL_LIGHT2 : GL_LIGHT3);
  glLightfv(slot == 0 ? GL_LIGHT3 : GL_LIGHT2, GL_DIFFUSE, full);
}

namespace {


// After LoadStage has placed the heroes: the first scroll limit past the
// furthest hero, and the lamps.
void SetUpStageStart() {
  double furthest = 0.0;
  bool any = false;
  for (int slot = 0; slot < 2; ++slot) {
    if (!actors[slot].active) continue;
    const double x = actors[slot].x;
    if (!any || x > furthest) furthest = x;
    any = true;
  }
  scrollLimit = static_cast<float>(8.0 * std::floor(furthest / 8.0) + 8.0);
  HeroLampsFor(stepEvents.lamps);
}

// The fade of the world lights: the step's last one is what the frame sets.
void Fade(float level) {
  stepEvents.fadeSet = true;
  stepEvents.fadeLevel = level;
}

// A fresh roster: what a game leaves in the slots must not reach the next one.
void ResetRoster() {
  for (Actor& actor : actors) actor = Actor{};
  InitHeroes();
}

// The game is over: the record as it ended is told to the recorder. False
// when no menu follows (a playback, a run without a window).
bool GameEnds(const PlayWorld& world) {
  stepEvents.gameEnded = true;
  stepEvents.endHash = HashGameRecord(game);
  return !world.source.recorded && world.menuAfterGame;
}

void StartNewGame(const PlayWorld& world) {
  // The generator is seeded before anything of the game is set: with the
  // recorded seed in a playback, else with a number drawn from it (start-up
  // seeded it from the clock, a test with its own seed).
  const uint32_t seed = world.source.recorded ? world.source.seed : static_cast<uint32_t>(NextGameRandom(&game.random));
  SeedGameRandom(&game.random, seed);
  ResetRoster();
  stepEvents.gameStarted = true;
  stepEvents.seed = seed;
  stepEvents.menuLeft = true;
  stepEvents.playViewSet = true;
  ChangeState(GAME_STAGE_FADE_IN);
  playTime = 0.0f;
  // What the last game's end left (its quit prompt's clock, that it was
  // abandoned) is not this game's: a playback starts from a record where they
  // stand at 0, the hash covers them, and an abandoned game's score counts
  // only the damage dealt.
  game.flow.quitRequestTime = 0.0f;
  game.flow.gameAbandoned = false;
  ResetHeroesForGame(difficulty);
  stageNumber = firstStage;
  cameraX = STAGE_START_CAMERA_X;
  paused = false;
  PlaceStageActors(*world.stage);   // loaded before the step by the frame
  actors[0].active = true;
  actors[1].active = game.flow.players == 2;
  SetUpStageStart();
  stepEvents.music = STEP_MUSIC_GAME;
}

void EndStage(const PlayWorld& world) {
  game.flow.gameAbandoned = quitRequested;
  if (quitRequested || (!actors[0].active && !actors[1].active)) {
    // Abandoned or lost.
    quitRequested = false;
    stepEvents.stageFreed = true;
    if (GameEnds(world))
      ShowMenu(MENU_PAGE_HIGH_SCORES, &stepEvents);
    else
      ChangeState(GAME_START);   // a playback's end: no menu, no stage
    return;
  }
  if (stageNumber == LAST_STAGE) {
    stepEvents.stageFreed = true;
    if (GameEnds(world))
      ShowMenu(MENU_PAGE_COMPLETED, &stepEvents);
    else
      ChangeState(GAME_START);
    return;
  }
  // The music, the pause flag and the heroes' records carry over; the frame
  // loaded the next stage in place of this one before the step.
  ++stageNumber;
  PlaceStageActors(*world.stage);
  SetUpStageStart();
  cameraX = STAGE_START_CAMERA_X;
  ChangeState(GAME_STAGE_FADE_IN);
}

bool StageOver() {
  if (!actors[0].active && !actors[1].active) return true;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    if (actors[i].active) return false;
  }
  return true;
}

}  // namespace

bool ShowsStage(int32_t state) {
  return state == GAME_STAGE_FADE_IN || state == GAME_PLAY || state == GAME_STAGE_FADE_OUT;
}

void GameStep(const PlayWorld& world) {
  // The clock stops at the first value at or above 4 s.
  if (gameStateTime < STATE_CLOCK_STOP) gameStateTime += frameDelta;

  // At most one timed transition, chosen by the state the frame began in.
  switch (gameState) {
    case GAME_START:
      ShowMenu(MENU_PAGE_MAIN, &stepEvents);
      break;
    case GAME_MENU_FADE_IN:
      if (gameStateTime > FADE_SECONDS) {
        gameState = GAME_MENU;
        Fade(1.0f);
      }
      break;
    case GAME_QUIT_FADE_OUT:
      if (gameStateTime > FADE_SECONDS) stepEvents.quit = true;
      break;
    case GAME_MENU_FADE_OUT:
      if (gameStateTime > FADE_SECONDS) StartNewGame(world);
      break;
    case GAME_STAGE_FADE_IN:
      // The clock runs on: the stage title phase of play is timed by it.
      if (gameStateTime > FADE_SECONDS) {
        gameState = GAME_PLAY;
        Fade(1.0f);
      }
      break;
    case GAME_STAGE_FADE_OUT:
      if (gameStateTime > FADE_SECONDS) EndStage(world);
      break;
    default:
      break;
  }

  // A lost game and a cleared stage fade out alike; the end of the fade tells them apart.
  if (gameState == GAME_PLAY && StageOver()) ChangeState(GAME_STAGE_FADE_OUT);

  switch (gameState) {
    case GAME_MENU_FADE_IN:
    case GAME_STAGE_FADE_IN:
      Fade(gameStateTime);
      break;
    case GAME_MENU_FADE_OUT:
    case GAME_STAGE_FADE_OUT:
    case GAME_QUIT_FADE_OUT:
      Fade(1.0f - gameStateTime);
      break;
    default:
      break;
  }

  if (ShowsStage(gameState)) {
    if (!paused) {
      UpdateActors();
      playTime += frameDelta;
    }
    UpdateCamera();
    AdvanceQuitPrompt(game.flow);
  }
}

void CutGameShort(bool menuAfterGame, StepEvents* events) {
  events->stageFreed = true;
  paused = false;
  quitRequested = false;
  if (menuAfterGame)
    ShowMenu(MENU_PAGE_MAIN, events);
  else
    ChangeState(GAME_START);
}

int StageTheNextStepLoads() {
  float time = gameStateTime;
  if (time < STATE_CLOCK_STOP) time += frameDelta;
  if (time <= FADE_SECONDS) return 0;
  if (gameState == GAME_MENU_FADE_OUT) return firstStage;
  if (gameState == GAME_STAGE_FADE_OUT && !FadeEndsGame()) return stageNumber + 1;
  return 0;
}

bool NextStepReachesBeyondTheRecord() {
  switch (gameState) {
    case GAME_STAGE_FADE_IN:   // into play: the fade and the lamps, set again by any step after
    case GAME_PLAY:
      return false;
    case GAME_STAGE_FADE_OUT:
    case GAME_MENU_FADE_OUT: {
      // The step's own clock: it ends the fade exactly when this says so.
      float time = gameStateTime;
      if (time < STATE_CLOCK_STOP) time += frameDelta;
      return time > FADE_SECONDS;
    }
    default:
      return true;
  }
}
