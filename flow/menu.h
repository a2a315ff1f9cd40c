// The title scene and the six menu pages drawn over it.
#pragma once

#include "assets/model.h"
#include "scene/hud.h"

constexpr int MENU_TEXTURE_COUNT = 9;
constexpr int MENU_PAGE_COUNT = 6;

enum MenuTextureSlot {
  MENU_TEXTURE_GROUND = 0,
  MENU_TEXTURE_WATER = 1,
  MENU_TEXTURE_BOTTLE = 2,
  MENU_TEXTURE_GRASS = 3,
  MENU_TEXTURE_BACKGROUND = 4,
  MENU_TEXTURE_TITLE_LEFT = 5,
  MENU_TEXTURE_TITLE_RIGHT = 6,
  MENU_TEXTURE_TEAM_LOGO = 7,
  MENU_TEXTURE_LOGO = 8,
};

// Lives from LoadMenuScene to FreeMenuScene.
struct MenuScene {
  float waterTime;    // seconds, wraps at 15
  float swayAngle;    // radians, wraps at 2 pi
  Model ground;
  Model water;
  Model bottleLeft;
  Model bottleRight;
  Model grassLeft;
  Model grassCenter;
  Model grassRight;
  unsigned int textures[MENU_TEXTURE_COUNT];   // by MenuTextureSlot
};

extern MenuScene* menuScene;   // null when no scene is loaded
extern float menuPulseTime;    // seconds, wraps at 8; makes the main page pulse

extern const char* const MENU_MODEL_FILES[7];
extern const char* const MENU_TEXTURE_FILES[MENU_TEXTURE_COUNT];

// Fatal on any failure; sets the menu projection and lights.
void LoadMenuScene();
void FreeMenuScene();
struct GameScore;

// The menu's entry and exit: the high-score tables (with the score of the game
// that ended, when it counts) plus the title scene.
void EnterMenu(const GameScore& score);
void LeaveMenu();
// Advances the clocks, draws scene, pages and frame rate, and presents.
void DrawMenuFrame();
void DrawMenuScene();
// page 0..5 (others draw nothing), alpha 0..1.
void DrawMenuPage(int page, float alpha);

// ---- GL-free halves, for the drawing above and for tests ----
// The main page's brightness: a triangle wave 0.5..1 over 8 seconds.
float MenuPulse(float pulseTime);
// Which pages the cross-fade draws for a fade f: up to two (page, alpha) pairs.
struct MenuPageDraw {
  int page;
  float alpha;
};
int MenuPagesForFade(float fade, int previousPage, int page, MenuPageDraw out[2]);
// The texts of a page, appended to list.
void BuildMenuPage(int page, float alpha, OverlayList* list);
