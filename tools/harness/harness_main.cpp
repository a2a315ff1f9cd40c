// dunmarrow-harness: plays stages with the bot, headless, and reports how it went.
#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "actors/actor.h"
#include "bot.h"
#include "harness.h"
#include "harness_net.h"
#include "net/net_link.h"
#include "harness_replay.h"
#include "platform/core/paths.h"
#include "scene/camera.h"
#include "sim/step.h"

namespace {

// The switches meant for tests are left out of this text. A new option that takes a value also
// needs an entry in VALUE_OPTIONS and a branch in main.
void PrintHelp() {
  std::printf(
      "Usage: dunmarrow-harness [options]\n"
      "Plays stages of Dunmarrow with a bot, without a window or sound, and\n"
      "prints for each stage whether it was cleared.\n\n"
      "  --data DIR      data folder (default: the program's folder)\n"
      "  --stage N       play only stage N (default: stages 1 to 4 in turn)\n"
      "  --players N     1 or 2 heroes, each played by a bot (default 1)\n"
      "  --difficulty N  0 easy, 1 normal, 2 hard (default 1)\n"
      "  --seconds S     give up a stage after S seconds of play (default 600)\n"
      "  --seed N        random seed (default 1)\n"
      "  --frame S       seconds per frame of the loop, at most 0.05 (default 0.02);\n"
      "                  play runs in steps of 1/60 s whatever the frame\n"
      "  --jitter        frames vary at random between half and 1.5 times --frame\n"
      "  --idle          the heroes press nothing; report whether a blow reached them\n"
      "  --trace         print the heroes and the camera once a second of play\n"
      "  --record FILE   play one game through the game's own state machine, from\n"
      "                  --stage N (default 1) until that stage is over, and write\n"
      "                  its replay to FILE\n"
      "  --replay FILE   play a replay back and check every checkpoint; exit 3 when\n"
      "                  it diverges, naming the frame\n"
      "  --host PORT     host a network game on PORT (0: a free port, printed as\n"
      "                  \"hosting on port N\"); this bot plays hero 1 of --stage N\n"
      "                  (default 1), waiting --seconds for a partner, then giving\n"
      "                  the stage up after --seconds of play\n"
      "  --join H:PORT   join the network game hosted at H:PORT; this bot plays\n"
      "                  hero 2, and --seconds is the wait for the host\n"
      "  --watch H:PORT  watch the network game in play at H:PORT; prints the\n"
      "                  players' final line\n"
      "  --rejoin-wait S host: how long a partner lost in play may take to join\n"
      "                  again (default 60; 0: the game ends with him)\n"
      "  --delay N       host: steps of input delay (default 2, at most 8), or auto:\n"
      "                  chosen from the round trip at the handshake\n"
      "  --help          this text\n\n"
      "Exit status: 0 every stage played was cleared, 2 one was not, 1 an error;\n"
      "with --replay: 0 every checkpoint matched, 3 it diverged, 1 a bad file;\n"
      "with --idle: 0 no hero was hit in the seconds played, 2 one was, 1 an error;\n"
      "with --host or --join: 0 the stage was cleared, 2 not, 1 no game (nobody\n"
      "joined, nobody to join, refused, the partner lost, or the games disagreed).\n");
}

// Accepts a decimal number only when it fills the whole text: "12" passes, "12x" and "" fail. On
// failure *out keeps its old value.
bool ParseInt(const char* text, int* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0') return false;
  *out = static_cast<int>(value);
  return true;
}

// Prints one line for the current step, with the time taken from the step clock rather than from
// real time.
void PrintTrace(int numPlayers) {
  std::printf("  t %6.1f  camera %6.2f limit %5.1f  enemies %d", harnessTicks / 1000.0, cameraX, scrollLimit,
              HarnessEnemiesLeft());
  for (int slot = 0; slot < numPlayers; ++slot) {
    const Actor& h = actors[slot];
    std::printf("  | hero %d x %6.2f y %5.2f z %5.2f state %2d life %4d", slot + 1, h.x, h.y, h.z, h.state, h.life);
  }
  // The living enemy nearest to the first hero in play: what a stuck game is stuck on.
  const Actor& lead = actors[actors[0].active ? 0 : 1];
  // Distance is the sum of the x and y gaps, ignoring height: an enemy 5 and 1 away (6) beats one
  // 3 and 4 away (7). On a tie the lower slot stays, since only a smaller sum replaces it.
  const Actor* nearest = nullptr;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    const Actor& e = actors[i];
    if (!e.active || e.life <= 0) continue;
    if (nearest == nullptr || std::fabs(e.x - lead.x) + std::fabs(e.y - lead.y) <
                                  std::fabs(nearest->x - lead.x) + std::fabs(nearest->y - lead.y))
      nearest = &e;
  }
  // With no living enemy the line simply ends after the heroes.
  if (nearest != nullptr)
    std::printf("  | enemy %d kind %d x %6.2f y %5.2f z %5.2f state %2d facing %d life %4d target %d",
                static_cast<int>(nearest - actors), nearest->kind, nearest->x, nearest->y, nearest->z, nearest->state,
                nearest->facing, nearest->life, nearest->target);
  std::printf("\n");
}

// HarnessPlayIdle passes its callback nothing but the step, so the number of players comes from
// harnessOptions. Steps count from 1, so the first line appears after a full second of play.
void TraceIdleStep(int64_t step) {
  if (step % STEPS_PER_SECOND == 0) PrintTrace(harnessOptions.numPlayers);
}

// One stage with the heroes standing still; false when a blow reached one of them.
bool PlayIdleStage(int number, float seconds, int numPlayers, bool trace) {
  // The whole run is over before anything is printed here, so trace lines come out ahead of the
  // stage's summary.
  const IdleRun run = HarnessPlayIdle(seconds, trace ? TraceIdleStep : nullptr);
  bool unhurt = true;
  std::printf("stage %d: idle for %.1f s", number, run.seconds);
  for (int slot = 0; slot < numPlayers; ++slot) {
    const Actor& h = actors[slot];
    std::printf("; hero %d life %d of %d", slot + 1, h.life, run.startLife[slot]);
    if (run.blows[slot] > 0) {
      std::printf(", hit first at %.2f s", run.firstBlow[slot]);
      unhurt = false;
    } else {
      std::printf(", never hit");
    }
  }
  std::printf("\n");
  return unhurt;
}

}  // namespace

// Reads the options, enters the data folder, then hands over to one mode: replay, network,
// recording or local play, tested in that order. A replay file therefore wins over the network
// options, and a network game takes the record file along with it. Only local play goes on to the
// stage loop below.
int main(int argc, char** argv) {
  HarnessOptions options;
  std::string data;
  // 0 means no stage was asked for: local play then runs stages 1 to 4, while network and
  // recording modes start at stage 1.
  int onlyStage = 0;
  float seconds = 600.0f;
  bool trace = false;
  std::string recordFile, replayFile;
  bool idle = false;
  HarnessNetOptions net;
  bool network = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Null for the last argument, which is how a missing value is noticed further down.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    int number = 0;
    if (std::strcmp(arg, "--help") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(arg, "--trace") == 0) {
      trace = true;
      continue;
    }
    if (std::strcmp(arg, "--idle") == 0) {
      idle = true;
      continue;
    }
    if (std::strcmp(arg, "--jitter") == 0) {
      options.jitter = true;
      continue;
    }
    static const char* const VALUE_OPTIONS[] = {"--data", "--record", "--replay", "--host", "--join", "--delay",
                                                "--desync-at", "--claim-version", "--stage", "--players",
                                                "--difficulty", "--seed", "--seconds", "--frame", "--rejoin-wait",
                                                "--watch", "--stall-at", "--stall-for"};
    // Checking the name first separates an unknown option from a known one with a bad value, which
    // gets its own message at the end of the chain.
    if (std::none_of(std::begin(VALUE_OPTIONS), std::end(VALUE_OPTIONS),
                     [arg](const char* known) { return std::strcmp(arg, known) == 0; })) {
      std::fprintf(stderr, "dunmarrow-harness: unknown option %s (see --help)\n", arg);
      return 1;
    }
    if (value == nullptr) {
      std::fprintf(stderr, "dunmarrow-harness: %s needs a value (see --help)\n", arg);
      return 1;
    }
    // Steps over the value, so the loop does not read it as an option of its own. The switches
    // above take no value and continue before reaching this.
    ++i;
    // Each branch tests the name and the range together, so a value out of range matches no branch
    // and falls to the final else: "--stage 5" ends as a bad option.
    if (std::strcmp(arg, "--data") == 0) {
      data = value;
    } else if (std::strcmp(arg, "--record") == 0) {
      recordFile = value;
    } else if (std::strcmp(arg, "--replay") == 0) {
      replayFile = value;
    } else if (std::strcmp(arg, "--host") == 0 && ParseInt(value, &number) && number >= 0 && number <= 65535) {
      network = true;
      net.host = true;
      net.port = static_cast<uint16_t>(number);
    } else if (std::strcmp(arg, "--join") == 0) {
      network = true;
      net.address = value;
    } else if (std::strcmp(arg, "--delay") == 0 && std::strcmp(value, "auto") == 0) {
      // The word is tested before the number, because ParseInt would refuse "auto".
      net.inputDelay = NET_INPUT_DELAY_AUTO;
    } else if (std::strcmp(arg, "--delay") == 0 && ParseInt(value, &number) && number >= 0 && number <= 8) {
      net.inputDelay = static_cast<uint32_t>(number);
    } else if (std::strcmp(arg, "--desync-at") == 0 && ParseInt(value, &number) && number >= 0) {
      net.desyncAt = number;   // tests: a fault that makes this side's game differ
    } else if (std::strcmp(arg, "--watch") == 0) {
      network = true;
      net.watch = true;
      net.address = value;
    } else if (std::strcmp(arg, "--stall-at") == 0 && std::atof(value) >= 0.0) {
      net.stallAt = static_cast<float>(std::atof(value));   // tests: a watcher that stops for a while
    } else if (std::strcmp(arg, "--stall-for") == 0 && std::atof(value) > 0.0) {
      net.stallFor = static_cast<float>(std::atof(value));
    } else if (std::strcmp(arg, "--rejoin-wait") == 0 && ParseInt(value, &number) && number >= 0 && number <= 600) {
      // Given in seconds and kept in milliseconds; the limit of 600 makes 600000 at most.
      net.rejoinWaitMs = static_cast<uint32_t>(number) * 1000u;
    } else if (std::strcmp(arg, "--claim-version") == 0) {
      net.version = value;   // tests: a game of another version
    } else if (std::strcmp(arg, "--stage") == 0 && ParseInt(value, &number) && number >= 1 && number <= 4) {
      onlyStage = number;
    } else if (std::strcmp(arg, "--players") == 0 && ParseInt(value, &number) && (number == 1 || number == 2)) {
      options.numPlayers = number;
    } else if (std::strcmp(arg, "--difficulty") == 0 && ParseInt(value, &number) && number >= 0 && number <= 2) {
      options.difficulty = number;
    } else if (std::strcmp(arg, "--seed") == 0 && ParseInt(value, &number)) {
      // A negative number is accepted and wraps round: -1 becomes the largest unsigned value.
      options.seed = static_cast<unsigned>(number);
    } else if (std::strcmp(arg, "--seconds") == 0 && std::atof(value) > 0.0) {
      // atof gives 0 for text that is not a number, so asking for more than 0 turns such text away
      // too.
      seconds = static_cast<float>(std::atof(value));
    } else if (std::strcmp(arg, "--frame") == 0 && std::atof(value) > 0.0 && std::atof(value) <= 0.05) {
      options.frameSeconds = static_cast<float>(std::atof(value));
    } else {
      std::fprintf(stderr, "dunmarrow-harness: bad option %s %s (see --help)\n", arg, value);
      return 1;
    }
  }
  // Relative to where the harness was started, not to the data folder.
  char* here = getcwd(nullptr, 0);
  // With a null buffer getcwd allocates the text itself, so it is copied here and then freed.
  const std::string start = here ? here : ".";
  std::free(here);
  for (std::string* file : {&recordFile, &replayFile}) {
    // An empty name means the option was not given and must stay empty, since the modes below are
    // chosen by that. Absolute paths are kept; "run.rep" started from /tmp becomes "/tmp/run.rep".
    if (!file->empty() && (*file)[0] != '/') *file = start + "/" + *file;
  }
  if (data.empty()) data = ExecutableFolder();
  // Model and stage files are opened by relative paths such as "maps/stage1.dnmx", so the folder
  // must be entered before any mode starts.
  if (chdir(data.c_str()) != 0) {
    std::fprintf(stderr, "dunmarrow-harness: cannot enter %s\n", data.c_str());
    return 1;
  }

  // A replay gets nothing but its file: the seed, players and difficulty from the command line are
  // not passed on.
  if (!replayFile.empty()) return HarnessPlayReplay(replayFile);
  if (network) {
    net.stage = onlyStage ? onlyStage : 1;
    net.seconds = seconds;
    net.recordFile = recordFile;
    return HarnessNetworkGame(options, net);
  }
  if (!recordFile.empty()) return HarnessRecordGame(options, onlyStage ? onlyStage : 1, seconds, recordFile);

  // Comes first because HarnessNewGame and HarnessStartStage read the difficulty and the number of
  // players from harnessOptions, which this call fills.
  HarnessBegin(options);
  if (!HarnessLoadActorModels()) return 1;
  // Called once, ahead of the loop: the heroes are not reset between stages here.
  HarnessNewGame();
  int status = 0;
  // With --stage both bounds are that stage, so the loop runs once.
  for (int number = onlyStage ? onlyStage : 1; number <= (onlyStage ? onlyStage : 4); ++number) {
    if (!HarnessLoadStage(number)) {
      // Leaves the loop instead of returning, so the models are still freed below.
      status = 1;
      break;
    }
    if (idle) {
      // An idle run carries on to the next stage after a blow, and status stays 2; a bot run stops
      // at the first stage it does not clear.
      if (!PlayIdleStage(number, seconds, options.numPlayers, trace)) status = 2;
      continue;
    }
    BotState bots[2];
    BotInit(&bots[0], 0);
    BotInit(&bots[1], 1);
    // Taken before play, because the count falls as enemies leave their slots and the report needs
    // the starting number.
    const int enemies = HarnessEnemiesLeft();
    // harnessSteps keeps counting from stage to stage, so each stage measures from its own start.
    // The default 600 seconds allows 36000 steps.
    const int64_t firstStep = harnessSteps;
    const int64_t lastStep = firstStep + static_cast<int64_t>(seconds * STEPS_PER_SECOND);
    // Frames owe steps as the game's loop does; the bot decides before every step.
    double owed = 0.0;
    while (!HarnessStageOver() && harnessSteps < lastStep) {
      // One frame can owe several steps, three at 0.05 s, so both end conditions are tested again
      // before each of them; otherwise play could run past the end of the stage or the limit.
      for (int steps = HarnessStepsOwed(&owed); steps > 0 && !HarnessStageOver() && harnessSteps < lastStep; --steps) {
        // Both bots decide whatever the number of players, and before the step, so that the step
        // acts on the keys they have just set.
        for (BotState& bot : bots) BotDecide(&bot);
        HarnessStep();
        if (trace && (harnessSteps - firstStep) % STEPS_PER_SECOND == 0) PrintTrace(options.numPlayers);
      }
    }
    const float played = static_cast<float>(harnessSteps - firstStep) / STEPS_PER_SECOND;
    // Play also ends when both heroes are out, so having no enemies left is not enough: a hero
    // must still be active. Running out of time with enemies standing counts as not cleared.
    const bool cleared = HarnessEnemiesLeft() == 0 && (actors[0].active || actors[1].active);
    std::printf("stage %d: %s after %.1f s, enemies %d of %d left", number, cleared ? "cleared" : "not cleared",
                played, HarnessEnemiesLeft(), enemies);
    for (int slot = 0; slot < options.numPlayers; ++slot) {
      const Actor& h = actors[slot];
      std::printf("; hero %d %s life %d lives %d potions %d score %d x %.1f", slot + 1,
                  h.active ? "in play" : "out", h.life, h.extraLives, h.potions, h.score, h.x);
    }
    std::printf("\n");
    if (!cleared) {
      status = 2;
      break;
    }
  }
  // Every way out of the loop arrives here, so the stage and models are released after a failure
  // as well.
  HarnessFreeStage();
  HarnessFreeActorModels();
  return status;
}
