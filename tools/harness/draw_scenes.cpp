// Scenes for the drawing benchmark and the picture test, built from the real
// assets, stages and the bot's play.
#include "draw_scenes.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "actors/actor.h"
#include "app/step_effects.h"
#include "app/frame_timer.h"
#include "app/screenshot.h"
#include "app/shared_assets.h"
#include "app/startup.h"
#include "assets/font.h"
#include "bench_roster.h"
#include "bot.h"
#include "flow/game_state.h"
#include "flow/menu.h"
#include "harness.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "sim/step_input.h"
#include "world/stage.h"
#include "world/terrain_query.h"

namespace {

// Builds repeatable scenes in the game's own globals (actors, camera, stage, settings) and draws
// them one frame at a time. LoadDrawSceneAssets comes first; FindBusiestFrames then lets the bot
// play the stages and keeps a snapshot of each, which the busiest and converging scenes need.
// PrepareDrawScene clears away the scene before, sets up the new one and, for menu and stages,
// stops the clock, so that DrawSceneFrame can be called again and again. EndDrawScene drops the
// menu or stage but leaves assets and snapshots for the next scene.
constexpr int STAGE_COUNT = 4;
constexpr float BOT_SECONDS = 300.0f;          // a stage not cleared by then is left
constexpr float NEAR_CAMERA_BEHIND = 12.0f;    // units behind the look-at point still in view
constexpr float NEAR_CAMERA_AHEAD = 9.0f;
constexpr float STAGE_START_HERO_X = 8.5f;

// The camera, scroll limit and state time are kept beside the actors, because the roster alone
// would not give the same view back.
struct Snapshot {
  bool found = false;
  Actor roster[ACTOR_COUNT];
  Actor startRoster[ACTOR_COUNT];   // the stage's own enemies as it began
  float cameraX = 0, cameraY = 0, scrollLimit = 0, gameStateTime = 0;
  int actorsNear = 0;
  int64_t frame = 0;
};
// Stage n is at index n - 1.
Snapshot snapshots[STAGE_COUNT];

bool assetsLoaded = false;
bool menuLoaded = false;

// Counts the hero too, and bodies without life as long as they are active. With cameraX at 20, an
// actor counts when its x lies strictly between 8 and 29.
int ActorsNearCamera() {
  int count = 0;
  for (const Actor& a : actors)
    count += a.active && a.x > cameraX - NEAR_CAMERA_BEHIND && a.x < cameraX + NEAR_CAMERA_AHEAD ? 1 : 0;
  return count;
}

// What start-up and a stage start leave for a frame of play.
void PlayGlState(int width, int height) {
  SetRunGlState();
  // glClear leaves the depth buffer alone while depth writes are off, so they must be on before a
  // frame begins.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glViewport(0, 0, width, height);
  glMateriali(GL_FRONT, GL_SHININESS, 128);
  // These two colours are OpenGL's own defaults, set back in case a scene before changed the
  // material.
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glColor4f(1, 1, 1, 1);
  SetPlayProjection();
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
}

// The camera as play leaves it once it has caught up; then the clocks stop.
void SettleAndFreeze() {
  // 300 updates of 0.02 make six seconds for the camera to catch up; a delta of 0 afterwards holds
  // whatever moves by frameDelta.
  frameDelta = 0.02f;
  for (int i = 0; i < 300; ++i) UpdateCamera();
  frameDelta = 0.0f;
}

bool LoadStageNumber(int number) {
  char path[64];
  std::snprintf(path, sizeof path, "maps/stage%d.dnmx", number);
  // EndDrawScene has often freed the stage just before, so FreeStage must accept one that is
  // already gone.
  FreeStage(&stage);
  if (!LoadStage(path, &stage)) {
    std::fprintf(stderr, "cannot load %s\n", path);
    return false;
  }
  stageNumber = number;
  return true;
}

// Every enemy the stage began with, walking in on hero 1 from the cells around him.
void Converge(const Snapshot& shot) {
  const Actor& hero = actors[0];
  std::vector<int> slots;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    // Enemies beaten by the busiest frame come back here, while the hero stays as the snapshot has
    // him.
    actors[i] = shot.startRoster[i];
    if (actors[i].active) slots.push_back(i);
  }
  std::vector<std::pair<float, float>> spots;
  // A grid of 13 by 9 cell centres without the hero's own cell: at most 116 spots, fewer near the
  // stage's edges.
  for (int dx = -6; dx <= 6; ++dx) {
    for (int dy = -4; dy <= 4; ++dy) {
      const float x = std::floor(hero.x) + dx + 0.5f, y = std::floor(hero.y) + dy + 0.5f;
      if ((dx == 0 && dy == 0) || x < 1 || y < 1 || x > stage->length - 1 || y > stage->width - 1) continue;
      const float ground = GroundHeight(stage, x, y);
      if (ground > 4.6f && ground < 20.0f) spots.push_back({x, y});
    }
  }
  // Nearest cells first: the crowd closes in.
  std::sort(spots.begin(), spots.end(), [&hero](const auto& a, const auto& b) {
    return std::hypot(a.first - hero.x, a.second - hero.y) < std::hypot(b.first - hero.x, b.second - hero.y);
  });
  // More enemies than spots wrap round and share: with 10 spots, k = 10 takes spot 0 again. The
  // test for empty spots also keeps the remainder below from dividing by zero.
  for (size_t k = 0; k < slots.size() && !spots.empty(); ++k) {
    Actor& enemy = actors[slots[k]];
    const auto& spot = spots[k % spots.size()];
    enemy.x = spot.first;
    enemy.y = spot.second;
    enemy.z = enemy.previousZ = FootprintGround(stage, enemy.x, enemy.y, enemy.radius);
    // x goes first, so angle 0 points toward larger y and facings count in eighths of a turn
    // toward larger x. A hero straight toward smaller x gives -2, which the added 8 turns into 6.
    const float angle = std::atan2(hero.x - enemy.x, hero.y - enemy.y);
    enemy.facing = (static_cast<int>(std::lround(angle / 0.785398f)) % 8 + 8) % 8;
    // A different value for each k keeps any two enemies from entering the walk alike.
    SetState(&enemy, STATE_WALK, 0.07f * static_cast<float>(k));
  }
}

}  // namespace

const char* DrawSceneName(const DrawScene& scene) {
  // Shared by all calls: copy the name before asking for another, or both pointers show the later
  // one.
  static char name[48];
  switch (scene.kind) {
    case SCENE_EMPTY:
      return "empty";
    case SCENE_MENU:
      std::snprintf(name, sizeof name, "menu%d%s", scene.stage, scene.highDetails ? "" : "_low");
      break;
    case SCENE_STAGE_START:
      std::snprintf(name, sizeof name, "stage%d_start_%s", scene.stage, scene.highDetails ? "high" : "low");
      break;
    case SCENE_BUSIEST:
      std::snprintf(name, sizeof name, "stage%d_busiest", scene.stage);
      break;
    case SCENE_CONVERGING:
      std::snprintf(name, sizeof name, "stage%d_converging", scene.stage);
      break;
    case SCENE_FULL_ROSTER:
      return "full_roster";
  }
  return name;
}

// The flag is set only at the end, so a failed load can be tried again and a second call after
// success does nothing.
bool LoadDrawSceneAssets() {
  if (assetsLoaded) return true;
  if (!LoadTexts("texts/English.lng")) {
    std::fprintf(stderr, "cannot load texts/English.lng\n");
    return false;
  }
  HarnessBegin(HarnessOptions{});
  if (!HarnessLoadActorModels()) return false;
  LoadSharedTextures();   // a missing texture ends the program with its message
  BuildFont();
  assetsLoaded = true;
  return true;
}

void FreeDrawSceneAssets() {
  if (!assetsLoaded) return;
  // The scene goes before the assets, which are then freed in the reverse order of loading.
  EndDrawScene();
  FreeFont();
  FreeSharedTextures();
  HarnessFreeActorModels();
  assetsLoaded = false;
}

bool FindBusiestFrames() {
  for (int number = 1; number <= STAGE_COUNT; ++number) {
    Snapshot& shot = snapshots[number - 1];
    HarnessBegin(HarnessOptions{});
    HarnessNewGame();
    if (!HarnessLoadStage(number)) return false;
    // Taken before the first step, while no enemy has moved or fallen.
    std::copy(actors, actors + ACTOR_COUNT, shot.startRoster);
    BotState bot;
    BotInit(&bot, 0);
    // The limit counts steps, not real time, so a slow machine cuts the play at the same point as
    // a fast one.
    const int64_t lastStep = static_cast<int64_t>(BOT_SECONDS * STEPS_PER_SECOND);
    shot.found = false;
    // Below any real count, so the first step is recorded even with nobody near.
    shot.actorsNear = -1;
    while (!HarnessStageOver() && harnessSteps < lastStep) {
      BotDecide(&bot);
      HarnessStep();
      const int near = ActorsNearCamera();
      // Strictly more, so the earliest of equal frames stays: counts of 5, 7, 7 keep the second.
      if (near > shot.actorsNear) {
        shot.actorsNear = near;
        shot.frame = harnessSteps;
        std::copy(actors, actors + ACTOR_COUNT, shot.roster);
        shot.cameraX = cameraX;
        shot.cameraY = cameraY;
        shot.scrollLimit = scrollLimit;
        shot.gameStateTime = gameStateTime;
        shot.found = true;
      }
    }
    HarnessFreeStage();
  }
  return true;
}

// stage must be 1 to STAGE_COUNT, as nothing checks it; before FindBusiestFrames has run the
// answer is 0.
int BusiestFrameActors(int stage) { return snapshots[stage - 1].actorsNear; }
int64_t BusiestFrameNumber(int stage) { return snapshots[stage - 1].frame; }

bool PrepareDrawScene(const DrawScene& scene, int width, int height) {
  EndDrawScene();
  HarnessBegin(HarnessOptions{});
  settings.highdetails = scene.highDetails;
  showFps = false;
  fadeLevel = 1.0f;
  switch (scene.kind) {
    case SCENE_EMPTY:
      PlayGlState(width, height);
      return true;
    case SCENE_MENU:
      PlayGlState(width, height);
      gameState = GAME_MENU;
      LoadMenuScene();   // its projection and lights
      // Tells EndDrawScene that there is a menu to free.
      menuLoaded = true;
      menuPage = previousMenuPage = scene.stage;
      menuPageFade = 1.0f;
      menuPulseTime = 2.0f;
      frameDelta = 0.0f;
      return true;
    case SCENE_STAGE_START:
    case SCENE_FULL_ROSTER: {
      // The full roster stands on stage 1 whatever scene.stage says.
      const int number = scene.kind == SCENE_FULL_ROSTER ? 1 : scene.stage;
      HarnessNewGame();
      if (!LoadStageNumber(number)) return false;
      HarnessStartStage();
      Actor& hero = actors[0];
      hero.x = STAGE_START_HERO_X;
      // The hero was just moved along x, so his height must be taken anew from the ground there,
      // before the roster is placed around him.
      hero.z = hero.previousZ = FootprintGround(stage, hero.x, hero.y, hero.radius);
      if (scene.kind == SCENE_FULL_ROSTER) FillRoster(ROSTER_AROUND_HERO);
      PlayGlState(width, height);
      SetHeroLamps();
      SetFadeLevel(1.0f);
      SettleAndFreeze();
      return true;
    }
    case SCENE_BUSIEST:
    case SCENE_CONVERGING: {
      const Snapshot& shot = snapshots[scene.stage - 1];
      // Fails without a snapshot, so FindBusiestFrames must have run. The map itself is loaded
      // afresh; the snapshot does not hold it.
      if (!shot.found || !LoadStageNumber(scene.stage)) return false;
      gameState = GAME_PLAY;
      std::copy(shot.roster, shot.roster + ACTOR_COUNT, actors);
      cameraX = shot.cameraX;
      cameraY = shot.cameraY;
      scrollLimit = shot.scrollLimit;
      gameStateTime = shot.gameStateTime;
      // Needs both the loaded stage, for ground heights, and the hero back in slot 0.
      if (scene.kind == SCENE_CONVERGING) Converge(shot);
      PlayGlState(width, height);
      SetHeroLamps();
      SetFadeLevel(1.0f);
      frameDelta = 0.0f;   // the camera stays where the bot's play left it
      return true;
    }
  }
  return false;
}

void DrawSceneFrame(const DrawScene& scene) {
  switch (scene.kind) {
    case SCENE_EMPTY:
      // A bare clear and swap, which shows what a frame costs before anything is drawn.
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      SwapFrameBuffers();
      break;
    case SCENE_MENU:
      DrawMenuFrame();
      break;
    default:
      DrawStageFrame();
      break;
  }
}

void EndDrawScene() {
  if (menuLoaded) FreeMenuScene();
  // Cleared so that a second call does not free the menu twice.
  menuLoaded = false;
  FreeStage(&stage);
}
