// The game state machine that drives every frame.
#pragma once

#include <cstdint>

#include "flow/menu_page.h"
#include "sim/step_input.h"

enum GameState {
  GAME_START = 0,
  GAME_MENU_FADE_IN = 1,
  GAME_MENU = 2,
  GAME_MENU_FADE_OUT = 3,
  GAME_STAGE_FADE_IN = 4,
  GAME_PLAY = 5,
  GAME_STAGE_FADE_OUT = 6,
  GAME_QUIT_FADE_OUT = 7,
};

constexpr int LAST_STAGE = 4;


// Whole run.
// The state machine's fields of play are fields of the game record.
extern int32_t& gameState;
extern float& gameStateTime;    // seconds since the last state change; stops growing at 4.0
extern int32_t& stageNumber;    // 1..LAST_STAGE
extern bool& paused;
extern bool& quitRequested;
extern float& playTime;         // seconds of unpaused play in the current game

// True in the game. False lets a run without a window drive the machine: the
// camera still moves with the stage, but no frame is drawn or presented.
extern bool drawFrames;
// The stage a new game starts on: 1, except for a replay recorded from a later one.
extern int32_t& firstStage;

// Whether the next step may reach beyond the game record: end a fade that
// starts or ends a game or loads or frees a stage, or act in the menu. Such a
// step is never run on a guess of a network partner's input.
bool NextStepReachesBeyondTheRecord();
// The stage whose map the next step starts (a new game's first, or the one
// after a cleared stage), 0 for none: the frame loads it before that step,
// which puts its heroes and enemies into the record.
int StageTheNextStepLoads();
// A game cut short from outside play (a network game whose partner has
// gone): the stage freed, then the main menu, or the start state when no menu
// follows a game.
void CutGameShort(bool menuAfterGame, StepEvents* events);
// One step of the state machine and of play; what it does outside the game
// record goes into stepEvents.
void GameStep(const PlayWorld& world);
// Whether the state shows a stage (its fade-in, play, its fade-out) rather than the menu.
bool ShowsStage(int32_t state);
// True while a stage fades out when the game ends with it (abandoned, lost,
// or the last stage cleared) rather than going on to the next stage.
bool FadeEndsGame();

// The view of play, set when a new game starts and kept through its stages:
// the perspective projection and the two world lights.
void SetPlayProjection();
void SetWorldLights();
// The heroes' lamps: lit for the active heroes on the night stages (above 2),
// as StepLamp values; lamps of heroes no longer playing are left as they are.
void HeroLampsFor(int32_t lamps[2]);
void ApplyHeroLamps(const int32_t lamps[2]);
// The lamp of the hero in slot goes out; the other hero's goes to full
// brightness at the fade level.
void ApplyHeroLampLost(int slot, float level);
