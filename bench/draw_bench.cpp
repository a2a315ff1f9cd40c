// One drawn frame of play (terrain, actors, shadows, blasts, overlay, swap)
// in a real window, beside an empty frame of only a clear and a swap.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "app/screenshot.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "bench_roster.h"
#include "flow/game_state.h"
#include "harness.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "settings/settings.h"
#include "world/stage.h"
#include "world/terrain_query.h"

namespace {

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;

// What start-up and a stage start leave for a frame of play.
void PlayGlState() {
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
  glMateriali(GL_FRONT, GL_SHININESS, 128);
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, 4.0 / 3.0, 6.0, 27.0);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
}

enum Scene { STAGE_START, CROWD_IN_VIEW };

bool Prepare(Scene scene) {
  HarnessBegin(HarnessOptions{});
  HarnessNewGame();
  if (!LoadStage("maps/stage1.dnmx", &stage)) return false;
  stageNumber = 1;
  HarnessStartStage();
  // The hero a few steps in, where the camera shows him, as in play.
  Actor& hero = actors[0];
  hero.x = 8.5f;
  hero.z = hero.previousZ = FootprintGround(stage, hero.x, hero.y, hero.radius);
  if (scene == CROWD_IN_VIEW) FillRoster(ROSTER_AROUND_HERO);
  PlayGlState();
  SetFadeLevel(1.0f);
  return true;
}

// With DUNMARROW_BENCH_PICTURE=<prefix>, the first frame of each scene is
// written to <prefix>_<name>.bmp, to see what was measured.
void SavePicture(const char* name) {
  const char* prefix = std::getenv("DUNMARROW_BENCH_PICTURE");
  if (!prefix || !*prefix) return;
  std::vector<unsigned char> rgb(WINDOW_WIDTH * WINDOW_HEIGHT * 3);
  // Swapped already: Mesa under Xvfb keeps the frame in the back buffer (its
  // front buffer reads black); other drivers may leave anything there.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glReadBuffer(GL_BACK);
  SDL_Surface* surface =
      SDL_CreateRGBSurface(SDL_SWSURFACE, WINDOW_WIDTH, WINDOW_HEIGHT, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!surface) return;
  for (int y = 0; y < WINDOW_HEIGHT; ++y)   // GL rows run bottom-up
    std::memcpy(static_cast<unsigned char*>(surface->pixels) + y * surface->pitch,
                &rgb[static_cast<size_t>(WINDOW_HEIGHT - 1 - y) * WINDOW_WIDTH * 3], WINDOW_WIDTH * 3);
  const std::string path = std::string(prefix) + "_" + name + ".bmp";
  if (SDL_SaveBMP(surface, path.c_str()) != 0) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  SDL_FreeSurface(surface);
}

void BM_EmptyFrame(benchmark::State& state) {
  PlayGlState();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapFrameBuffers();
  }
}

void BM_StageFrame(benchmark::State& state) {
  settings.highdetails = state.range(1) != 0;
  if (!Prepare(static_cast<Scene>(state.range(0)))) {
    state.SkipWithError("cannot load maps/stage1.dnmx");
    FreeStage(&stage);
    return;
  }
  // One frame first, so that the camera has moved to the heroes.
  DrawStageFrame();
  char name[48];
  std::snprintf(name, sizeof name, "scene%d_high%d", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SavePicture(name);
  int drawn = 0;
  for (const Actor& actor : actors)
    drawn += actor.active && (actor.x < cameraX + OPAQUE_DRAW_AHEAD || ActorTranslucent(actor)) ? 1 : 0;
  for (auto _ : state) DrawStageFrame();
  state.counters["actors"] = drawn;
  FreeStage(&stage);
}

}  // namespace

// Wall time: the software renderer draws on threads of its own.
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StageFrame)
    ->ArgNames({"scene", "highdetails"})
    ->Args({STAGE_START, 1})
    ->Args({STAGE_START, 0})
    ->Args({CROWD_IN_VIEW, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!EnterDataFolder()) {
    std::fprintf(stderr, "cannot enter the data folder\n");
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (!SDL_SetVideoMode(WINDOW_WIDTH, WINDOW_HEIGHT, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
    return 1;
  }
  if (!HarnessLoadActorModels()) return 1;
  LoadSharedTextures();   // a missing texture ends the program with its message
  BuildFont();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeFont();
  FreeSharedTextures();
  HarnessFreeActorModels();
  // The window stays open until the process ends: closing it unloads the GL
  // driver, whose own small leaks would then show without a module to name.
  return 0;
}
