// The frames the drawing benchmark times and the picture test compares:
// the title menu, stage starts, the busiest frame of each stage's bot play,
// every enemy of a stage converging on the hero, and the full roster.
#pragma once

#include <cstdint>

enum DrawSceneKind {
  SCENE_EMPTY,          // only the clear and the swap
  SCENE_MENU,           // the title scene under one menu page
  SCENE_STAGE_START,    // a stage at its start, hero 1 a few steps in
  SCENE_BUSIEST,        // the frame of the bot's play with the most actors near the camera
  SCENE_CONVERGING,     // that frame with every enemy of the stage walking in on the hero
  SCENE_FULL_ROSTER,    // stage 1 with every enemy slot filled around the hero
};

struct DrawScene {
  DrawSceneKind kind;
  int stage;          // 1..4; for a menu scene the menu page
  bool highDetails;
};

// "menu0", "stage1_start_high", "stage3_busiest", ...: for names and pictures.
const char* DrawSceneName(const DrawScene& scene);

// With the window open and the data folder current: the actor models, the
// shared textures, the English texts and the font. False with a message.
bool LoadDrawSceneAssets();
void FreeDrawSceneAssets();

// Plays every stage with the bot, headless, and keeps its busiest frame.
// Deterministic; needs the actor models. False when a stage cannot be read.
bool FindBusiestFrames();
// Actors near the camera in the busiest frame of a stage (after FindBusiestFrames).
int BusiestFrameActors(int stage);
int64_t BusiestFrameNumber(int stage);

// Loads and arranges the scene and the GL state for a viewport of width x
// height. The clocks stand still afterwards, so every frame drawn is the same.
bool PrepareDrawScene(const DrawScene& scene, int width, int height);
// One frame of the prepared scene, with its swap.
void DrawSceneFrame(const DrawScene& scene);
// Releases the stage or the menu scene PrepareDrawScene loaded.
void EndDrawScene();
