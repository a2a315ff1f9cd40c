// Plays the stages in a loop with the bot, drawn in a real window as the game
// draws them, until the time is up:
//
//   dunmarrow-soak SECONDS [PLAYERS] [--save-settings]
//
// Prints one line per stage played and, at the end, the frames drawn and the
// GL errors seen (glGetError after every frame). Exit 0 when no GL error
// came, 2 when one did. The game's own start-up opens the window and loads
// everything; its exit handler frees it, so a leak checker at exit sees the
// game's whole lifetime. It reads the user's settings as the game does but
// writes them back only with --save-settings.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "actors/behaviour.h"
#include "app/step_effects.h"
#include "app/startup.h"
#include "bot.h"
#include "flow/game_state.h"
#include "harness.h"
#include "sim/step_input.h"
#include "scene/frame.h"
#include "settings/settings.h"
#include "world/stage.h"

namespace {

constexpr int LAST_SOAK_STAGE = 4;
constexpr int MAX_STAGE_STEPS = STEPS_PER_SECOND * 240;   // a stage the bot cannot finish ends after 4 minutes of play

long glErrors = 0;
long framesDrawn = 0;

void CheckGl() {
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    if (glErrors < 20) std::fprintf(stderr, "soak: GL error 0x%x at frame %ld\n", error, framesDrawn);
    ++glErrors;
  }
}

// The window stays responsive and a close request ends the soak early.
bool PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_QUIT) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  const char* numbers[2] = {nullptr, nullptr};
  int numberCount = 0;
  bool saveSettings = false;
  bool help = false;
  bool wrong = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      help = true;
    } else if (std::strcmp(argv[i], "--save-settings") == 0) {
      saveSettings = true;
    } else if (argv[i][0] != '-' && numberCount < 2) {
      numbers[numberCount++] = argv[i];
    } else {
      wrong = true;
    }
  }
  if (help || wrong || numberCount == 0) {
    std::fprintf(help ? stdout : stderr,
                 "usage: dunmarrow-soak SECONDS [PLAYERS] [--save-settings]\n"
                 "Plays the stages with the bot in a real window for SECONDS, PLAYERS 1 or 2\n"
                 "(default 1), checking for GL errors after every frame. The game's settings\n"
                 "are read but written back only with --save-settings.\n");
    return help ? 0 : 1;
  }
  const double seconds = std::atof(numbers[0]);
  const int players = numbers[1] && std::atoi(numbers[1]) == 2 ? 2 : 1;
  char* gameArguments[] = {argv[0], nullptr};
  StartUp(1, gameArguments);
  if (!saveSettings) {
    // The game's exit handler saves only to a path it has.
    std::free(settingsPath);
    settingsPath = nullptr;
  }
  CheckGl();

  HarnessOptions options;
  options.numPlayers = players;
  HarnessBegin(options);
  headlessLights = false;   // a real context: the lamps are GL lights
  SetPlayProjection();
  SetWorldLights();
  const Uint32 start = SDL_GetTicks();
  int stagesPlayed = 0;
  bool open = true;
  HarnessNewGame();
  for (int number = 1; open && (SDL_GetTicks() - start) / 1000.0 < seconds; number = number % LAST_SOAK_STAGE + 1) {
    FreeStage(&stage);
    if (!LoadStage(("maps/stage" + std::to_string(number) + ".dnmx").c_str(), &stage)) {
      std::fprintf(stderr, "soak: stage %d did not load\n", number);
      return 1;
    }
    stageNumber = number;
    HarnessStartStage();
    SetHeroLamps();
    SetFadeLevel(1.0f);   // the game fades in over the stage's first second; here it is lit at once
    BotState bots[2];
    BotInit(&bots[0], 0);
    BotInit(&bots[1], 1);
    const int64_t first = harnessSteps;
    while (open && !HarnessStageOver() && harnessSteps - first < MAX_STAGE_STEPS &&
           (SDL_GetTicks() - start) / 1000.0 < seconds) {
      open = PumpEvents();
      for (int slot = 0; slot < players; ++slot) BotDecide(&bots[slot]);
      HarnessStep();
      DrawStageFrame();
      ++framesDrawn;
      CheckGl();
    }
    const bool heroesLeft = actors[0].active || actors[1].active;
    std::printf("soak: stage %d, %lld frames, %d enemies left%s\n", number,
                static_cast<long long>(harnessSteps - first), HarnessEnemiesLeft(), heroesLeft ? "" : ", heroes beaten");
    std::fflush(stdout);
    ++stagesPlayed;
    if (!heroesLeft) HarnessNewGame();
  }
  FreeStage(&stage);
  std::printf("soak: %d stages, %ld frames drawn, %ld GL errors\n", stagesPlayed, framesDrawn, glErrors);
  std::fflush(stdout);
  return glErrors == 0 ? 0 : 2;   // through exit: the game's handler frees everything
}
