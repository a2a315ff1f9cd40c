#include "app/startup.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <GL/gl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "actors/actor.h"
#include "app/controls.h"
#include "app/errors.h"
#include "app/frame_timer.h"
#include "app/joysticks.h"
#include "app/pace.h"
#include "app/screenshot.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "assets/texture.h"
#include "flow/game_state.h"
#include "flow/music.h"
#include "flow/options_page.h"
#include "flow/high_scores.h"
#include "flow/menu.h"
#include "platform/core/file_read.h"
#include "platform/core/paths.h"
#include "platform/game/system.h"
#include "platform/game/termination.h"
#include "scene/screen_area.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "sim/game_record.h"
#include "sim/random.h"
#include "world/stage.h"

SDL_Joystick* joystick = nullptr;
SDL_Surface* videoSurface = nullptr;
bool refreshFixEnabled = false;
int desktopRefreshRate = 0;

#ifndef DUNMARROW_DATA_FROM_BIN
#define DUNMARROW_DATA_FROM_BIN "../share/dunmarrow"
#endif

bool runningInstalled = false;

static bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every asset path is relative to the data folder, which start-up makes the
// current folder. An installed game keeps it under the data directory, found
// relative to where the program was installed to; a build or a relocated tree
// keeps it beside the program. The executable's real path finds both from any
// start folder and through symbolic links; the program's first argument is the
// fallback when /proc is not there.
// Where the data was looked for, for the message when it is nowhere.
static std::vector<std::string> dataFoldersSearched;

static void EnterProgramFolder(int argc, char** argv) {
  std::string folder = ExecutableFolder();
  if (!folder.empty()) {
    const std::string installed = folder + "/" + DUNMARROW_DATA_FROM_BIN;
    dataFoldersSearched = {folder, std::filesystem::path(installed).lexically_normal().string()};
    if (!IsFolder(folder + "/texts") && IsFolder(installed + "/texts") && chdir(installed.c_str()) == 0) {
      runningInstalled = true;
      return;
    }
    if (chdir(folder.c_str()) == 0) return;
  }
  if (argc < 1 || !argv[0]) return;
  char* path = argv[0];
  char* cut = nullptr;
  for (char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') cut = p;
  }
  if (!cut || cut == path) return;
  char separator = *cut;
  *cut = '\0';
  dataFoldersSearched.push_back(path);
  if (chdir(path) != 0) {
    // Nothing to report: the asset loads that follow fail with their own messages.
  }
  *cut = separator;
}

void SetRunGlState() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // At start-up no texture is bound yet, so these touch only the default
  // texture; a later caller sets what every texture has anyway.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
}

static void SetOpenGlState() {
  SetRunGlState();
  SetScreenViewport(videoSurface->w, videoSurface->h);
  // The window stays black while the assets load.
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapBuffers();
  glClear(GL_COLOR_BUFFER_BIT);
  // Every texture uploaded from here on has its colours scaled by gamma.
  glPixelTransferf(GL_RED_SCALE, settings.gamma);
  glPixelTransferf(GL_GREEN_SCALE, settings.gamma);
  glPixelTransferf(GL_BLUE_SCALE, settings.gamma);
}

// The actor models are read on a thread while SDL starts and the window
// opens: the two take about as long, and neither needs the other. The reader
// touches only the files and actorModels.
static std::thread modelReader;
static bool modelsPending = false;     // read, or being read, and not yet taken in
static int modelReadFailure = -1;      // its answer

static void StartReadingActorModels() {
  modelsPending = true;
  try {
    modelReader = std::thread([] { modelReadFailure = ReadActorModels(); });
  } catch (const std::system_error&) {
    modelReadFailure = ReadActorModels();   // no thread to be had: read them here
  }
}

static void WaitForActorModels() {
  if (modelReader.joinable()) modelReader.join();
}

// A closed terminal ends the game as SIGTERM does, through SDL's handler:
// the game saves on its way out.
static void TerminateOnHangUp(int) { raise(SIGTERM); }

// SDL falls back to drivers that cannot give an OpenGL window (text-mode ones
// that take over the terminal, too); unless the user chose a driver, only X
// is tried, and a missing display is said plainly.
static void StartVideo() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen && *chosen) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) FatalErrorF(texts[TEXT_SDL_INIT_FAILED], SDL_GetError());
    return;
  }
  // X, or Wayland where an SDL built on a newer library (sdl12-compat) has it.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool x11 = display && *display;
  if (!x11 && !(wayland && *wayland)) {
    FatalError("No display found: DISPLAY is not set. Dunmarrow needs an X display with OpenGL.");
  }
  setenv("SDL_VIDEODRIVER", x11 ? "x11" : "wayland", 1);
  const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
  unsetenv("SDL_VIDEODRIVER");
  if (!started) {
    const std::string why = SDL_GetError();
    FatalErrorF2(x11 ? "No display found: the X display \"%s\" cannot be opened (%s)."
                     : "No display found: the Wayland display \"%s\" cannot be used (%s).",
                 x11 ? display : wayland, why.c_str());
  }
}

namespace {
const bool startupTraced = [] {
  const char* trace = std::getenv("DUNMARROW_STARTUP_TRACE");
  return trace && *trace;
}();
std::chrono::steady_clock::time_point startupBegan;
}  // namespace

void StartupMark(const char* step) {
  if (!startupTraced) return;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startupBegan).count();
  std::fprintf(stderr, "start-up: %7.1f ms  %s\n", ms, step);
}

void StartUp(int argc, char** argv) {
  startupBegan = std::chrono::steady_clock::now();
  EnterProgramFolder(argc, argv);

  // A save past the file-size limit then fails with its message instead of killing the game.
  signal(SIGXFSZ, SIG_IGN);

  ChooseScreenshotFolder(runningInstalled);

  settingsPath = FindSettingsPath();
  if (settingsPath) LoadSettings(settingsPath);   // a missing file keeps the defaults
  // No folder or an unreadable file: said once, before the window opens.
  if (!settingsProblem.empty()) ShowErrorF("%s", settingsProblem.c_str());
  if (!settingsWarnings.empty()) ShowErrorF("%s", settingsWarnings.c_str());
  StartupMark("settings read");

  for (unsigned int& id : textureIds) id = 0;

  std::atexit(ShutDown);
  // From here a signal ends the game through ShutDown, which saves; between
  // the steps below, as after every fatal error, it may.
  CatchTermination();

  char textsPath[64 + SETTINGS_LANGUAGE_SIZE];
  std::snprintf(textsPath, sizeof textsPath, "texts/%s.lng", settings.language);
  // The texts are not there to supply this message; the language setting
  // usually picks the file, so the message says where it is set.
  if (!LoadTexts(textsPath) && !IsFolder("texts")) {
    // Not a language missing: the whole data folder is.
    std::string searched;
    for (const std::string& folder : dataFoldersSearched) searched += (searched.empty() ? "" : ", ") + folder;
    FatalErrorF("The game's data is missing: no folder \"texts\" was found in %s. Reinstall the game's data "
                "(the package dunmarrow-data) or build the content beside the program.",
                searched.empty() ? "the current folder" : searched.c_str());
  }
  if (!textsLoaded) {
    // The reason follows the path ("texts/English.lng: a FIFO, not a regular file").
    FatalErrorF2("Couldn't load texts from %s. The language is the \"language\" setting in %s; "
                 "dunmarrow-config changes it.",
                 textsProblem.empty() ? textsPath : textsProblem.c_str(), settingsPath ? settingsPath : "the settings file");
  }

  // SDL applies the screen-saver switch when its video starts.
  RequestScreenSaverOff();
  StartVideo();
  EndIfTerminated();
  StartupMark("texts read, SDL video started");
  StartReadingActorModels();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK) < 0) {
    FatalErrorF(texts[TEXT_SDL_INIT_FAILED], SDL_GetError());
  }
  struct sigaction hangUp;
  std::memset(&hangUp, 0, sizeof hangUp);
  hangUp.sa_handler = TerminateOnHangUp;
  sigemptyset(&hangUp.sa_mask);
  sigaction(SIGHUP, &hangUp, nullptr);

  SDL_WM_SetCaption("Dunmarrow", nullptr);
  SDL_ShowCursor(SDL_DISABLE);

  // Through the header check every bitmap passes; a missing or damaged icon is only left out.
  SDL_Surface* icon = DecodeCheckedBitmap("textures/icons/icon32.bmp");
  if (icon) {
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
  }

  SDL_JoystickEventState(SDL_ENABLE);
  OpenJoysticks();   // every one SDL sees; none is nothing to report
  StartupMark("audio and joystick subsystems, icon, joysticks");

  int depth = settings.screenbpp;
  if (depth == 0) depth = SDL_GetVideoInfo()->vfmt->BitsPerPixel;

  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // One swap a refresh: the display then sets the pace, instead of the game
  // drawing as fast as the cores allow. Off, the driver's default stays.
  if (settings.vsync) SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);

  // The refresh-rate guard is for a Windows display driver quirk; refreshFixEnabled stays false here.

  Uint32 flags = SDL_OPENGL | (settings.fullscreen ? SDL_FULLSCREEN : 0);
  videoSurface = SDL_SetVideoMode(settings.screenx, settings.screeny, depth, flags);
  if (!videoSurface) {
    char numbers[3][16];
    std::snprintf(numbers[0], sizeof numbers[0], "%d", static_cast<int>(settings.screenx));
    std::snprintf(numbers[1], sizeof numbers[1], "%d", static_cast<int>(settings.screeny));
    std::snprintf(numbers[2], sizeof numbers[2], "%d", depth);
    const char* arguments[] = {numbers[0], numbers[1], numbers[2], SDL_GetError()};
    char message[1024];
    FormatErrorText(message, sizeof message, texts[TEXT_VIDEO_MODE_FAILED], arguments, 4);
    FatalError(message);
  }
  NoteSwapControl();
  StartupMark("window open (SDL_SetVideoMode)");
  if (refreshFixEnabled) RestoreRefreshRate(static_cast<unsigned int>(desktopRefreshRate));

  SetOpenGlState();
  StartupMark("GL state, black frame");

  WaitForActorModels();
  EndIfTerminated();   // the reader stops early when asked; its models are freed then
  modelsPending = false;
  FinishActorModels(modelReadFailure);   // sets modelsLoaded, or ends with the failed file's message
  ImposeFrameDurations();
  StartupMark("actor models (read on a thread beside the window) taken in");
  LoadSharedTextures();
  EndIfTerminated();
  StartupMark("shared textures");

  int rate = settings.sound44khz ? 44100 : 22050;
  int chunkSize = settings.sound44khz ? 2048 : 1024;
  if (Mix_OpenAudio(rate, AUDIO_S16LSB, 2, chunkSize) == -1) {
    FatalErrorF(texts[TEXT_AUDIO_OPEN_FAILED], SDL_GetError());
  }
  Mix_AllocateChannels(16);
  StartupMark("audio device open");
  ApplySoundVolume();
  LoadSounds();
  EndIfTerminated();
  StartupMark("sounds");

  BuildFont();
  StartupMark("font");
  SeedGameRandom(&game.random, static_cast<uint32_t>(std::time(nullptr)));

  glMateriali(GL_FRONT, GL_SHININESS, 128);
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);

  InitHeroes();

  ResetControls();
  ResetFrameTimer();
  StartupMark("start-up done");
  // The screen saver has been off since SDL's video started (RequestScreenSaverOff above).
}

void ShutDown() {
  // A start-up that ended before the models were taken in still frees them.
  WaitForActorModels();
  if (modelsPending && modelReadFailure < 0) modelsLoaded = true;
  modelsPending = false;
  RestoreScreenSaverRequest();   // SDL_Quit below brings the server's saver settings back
  if (gameState == GAME_MENU_FADE_IN || gameState == GAME_MENU || gameState == GAME_MENU_FADE_OUT ||
      gameState == GAME_QUIT_FADE_OUT) {
    LeaveMenu();   // stores the high scores of a game just played and frees the title scene
  } else if (gameState == GAME_STAGE_FADE_OUT && FadeEndsGame()) {
    // Closed while an abandoned or finished game fades out: its score counts.
    ReadAndRecordHighScores(CurrentGameScore(game));
    StoreHighScores();
  }
  FreeFont();
  Mix_HaltChannel(-1);   // every channel stops before any chunk is freed
  FreeSounds();
  FreeMusic();
  Mix_CloseAudio();
  FreeStage(&stage);   // nothing when no stage is loaded
  FreeSharedTextures();
  FreeActorModels();
  // A kept (unreadable) file was reported at start-up and is left alone.
  std::string saveProblem;
  bool unguarded = false;
  const bool settingsSaved = settingsPath && !settingsKept && SaveSettingsMerged(settingsPath, &saveProblem, nullptr, &unguarded);
  // Written after the bounded wait gave the lock up: a program that holds it may write over them.
  if (settingsSaved && unguarded)
    std::fprintf(stderr, "Dunmarrow: the settings were saved to %s without the lock.\n", settingsPath);
  if (settingsPath && !settingsKept && !settingsSaved) {
    // The reason follows the path; it usually starts with the path again.
    const std::string prefix = std::string(settingsPath) + ": ";
    if (saveProblem.compare(0, prefix.size(), prefix) == 0) saveProblem.erase(0, prefix.size());
    const std::string named = std::string(settingsPath) + (saveProblem.empty() ? "" : ": " + saveProblem);
    // After a failed text load there is no translated message to show.
    ShowErrorF(textsLoaded ? texts[TEXT_SETTINGS_SAVE_FAILED] : "Couldn't save the settings to %s.", named.c_str());
  }
  std::free(settingsPath);
  settingsPath = nullptr;
  FreeTexts();
  CloseJoysticks();
  SDL_Quit();
}

void RestoreRefreshRate(unsigned int frequency) {
  // Only the Windows display driver needs the guard; elsewhere the mode's rate is left alone.
  (void)frequency;
}
