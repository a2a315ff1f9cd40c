#include "harness_net.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "actors/actor.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/replay.h"
#include "bot.h"
#include "app/step_effects.h"
#include "flow/game_state.h"
#include "netplay/rollback.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/step.h"
#include "world/stage.h"

namespace {

using Clock = std::chrono::steady_clock;

RollbackSession session;   // large: the kept records
BotState bot;
bool botReady = false;
int stageToPlay = 1;
uint32_t playSteps = 0;      // the host gives up after this many steps
uint32_t firstPlayStep = 0;  // the network step at which the stage's play began
int enemiesAtStart = 0;
bool playBegan = false;
int64_t desyncAt = -1;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The bot decides for the next step of its own hero; the host's, past the
// limit, abandons the stage with Escape twice, as a player would.
void BotTurn() {
  if (!playBegan && gameState == GAME_PLAY) {
    playBegan = true;
    firstPlayStep = session.present;
    session.playStart = firstPlayStep;   // for a partner who joins again
    enemiesAtStart = HarnessEnemiesLeft();
    BotInit(&bot, session.localPlayer);
    botReady = true;
  }
  if (!botReady) return;
  // A fault of this side's only: the two games no longer agree from here on.
  if (desyncAt >= 0 && session.present >= desyncAt && session.confirmed == session.present) {
    actors[0].life -= 1;
    desyncAt = -1;
  }
  harnessTicks = StepClockMs(game.steps);
  // The bot sees its keys as they stand on the pad, which runs the input
  // delay ahead of the record's slots.
  const int base = session.localPlayer * CONTROLS_PER_PLAYER;
  int32_t kept[CONTROLS_PER_PLAYER];
  for (int k = 0; k < CONTROLS_PER_PLAYER; ++k) {
    kept[k] = controlState[base + k];
    controlState[base + k] = session.pad.state[k];
  }
  BotDecide(&bot);
  for (int k = 0; k < CONTROLS_PER_PLAYER; ++k) controlState[base + k] = kept[k];
  if (session.localPlayer == 0 && session.present >= firstPlayStep + playSteps && session.present % 8 == 0)
    QueuePlayKey(27);
}

// Play stops at the end of the stage's fade-out, before anything of the next.
bool StageOverBefore() {
  return playBegan && (gameState == GAME_STAGE_FADE_OUT || stage == nullptr || stageNumber != stageToPlay);
}

bool WaitForLink(NetLink* link, double seconds) {
  const Clock::time_point start = Clock::now();
  NetMessage message;
  while (link->state != NET_LINK_READY && link->state != NET_LINK_FAILED && SecondsSince(start) < seconds)
    PollNetLink(link, 10, &message);
  return link->state == NET_LINK_READY;
}

// A joiner let into a game under way: where it stands arrives, is checked
// and taken, and the bot plays on from there as if it had been there all along.
bool ResumeGame(double seconds) {
  const Clock::time_point start = Clock::now();
  while (session.end == ROLLBACK_RUNNING && session.resume.state == RESUME_RECEIVING && SecondsSince(start) < seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RunRollbackFrame(&session, 0.0f);
  }
  if (session.resume.state != RESUME_ARRIVED || !TakeResumedGame(&session)) return false;
  if (session.playStart != 0 && ShowsStage(gameState)) {
    playBegan = true;
    firstPlayStep = session.playStart;
    enemiesAtStart = session.resume.enemiesLoaded;
    BotInit(&bot, session.localPlayer);
    botReady = true;
  }
  std::fprintf(stderr, "network: joined again at step %u, %u ms from the welcome to play\n", session.present,
               session.resume.tookMs);
  return true;
}

void PrintFinalLine(int number);

// The final line when the game ended as games end, else why not; the harness's exit status.
int FinalStatus(const char* unsaid) {
  if (session.end == ROLLBACK_GAME_OVER) {
    PrintFinalLine(stageToPlay);
    const bool cleared = HarnessEnemiesLeft() == 0 && (actors[0].active || actors[1].active);
    return cleared ? 0 : 2;
  }
  std::fprintf(stderr, "dunmarrow-harness: %s\n", session.failure.empty() ? unsaid : session.failure.c_str());
  return 1;
}

void PrintFinalLine(int number) {
  const float played = static_cast<float>(session.endStep - firstPlayStep) / STEPS_PER_SECOND;
  const bool cleared = HarnessEnemiesLeft() == 0 && (actors[0].active || actors[1].active);
  std::printf("stage %d: %s after %.1f s, enemies %d of %d left", number, cleared ? "cleared" : "not cleared", played,
              HarnessEnemiesLeft(), enemiesAtStart);
  for (int slot = 0; slot < 2; ++slot) {
    const Actor& h = actors[slot];
    std::printf("; hero %d %s life %d lives %d potions %d score %d x %.1f", slot + 1, h.active ? "in play" : "out",
                h.life, h.extraLives, h.potions, h.score, h.x);
  }
  std::printf("\n");
}

}  // namespace

namespace {

// For the benches: what went each way since play began, a second.
void PrintTraffic(const NetLink& link, Clock::time_point since) {
  uint64_t sent = 0, received = 0;
  NetLinkTraffic(link, &sent, &received);
  const double seconds = SecondsSince(since);
  if (seconds <= 0.0) return;
  std::fprintf(stderr, "traffic: %.0f bytes a second out, %.0f in, over %.1f s\n", sent / seconds, received / seconds,
               seconds);
}

// A watcher: the game arrives, then it is run on the players' confirmed
// inputs until the host says where play went to; the players' final line ends it.
int WatchGame(NetLink* link, const HarnessNetOptions& net, const HarnessOptions& options) {
  BeginWatching(&session, link);
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  const auto frame = std::chrono::duration<double>(options.frameSeconds);
  bool stalled = false;
  bool took = false;
  while (session.end == ROLLBACK_RUNNING) {
    std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(frame));
    if (!stalled && net.stallAt >= 0.0f && SecondsSince(start) >= net.stallAt) {
      // A watcher whose machine stops for a while: nothing read, nothing said.
      stalled = true;
      std::this_thread::sleep_for(std::chrono::duration<double>(net.stallFor));
    }
    const Clock::time_point now = Clock::now();
    RunWatchFrame(&session, static_cast<float>(std::chrono::duration<double>(now - last).count()));
    last = now;
    if (session.resume.state == RESUME_ARRIVED) {
      if (!TakeResumedGame(&session)) break;
      took = true;
      if (session.playStart != 0 && ShowsStage(gameState)) {
        playBegan = true;
        firstPlayStep = session.playStart;
        enemiesAtStart = session.resume.enemiesLoaded;
      }
      std::fprintf(stderr, "network: watching from step %u, %u ms from the welcome to the game\n", session.present,
                   session.resume.tookMs);
    }
    if (!took && session.resume.state == RESUME_RECEIVING && SecondsSince(start) > 30.0) break;
  }
  PrintTraffic(*link, start);
  const int status = FinalStatus("the game to watch never arrived");
  std::fprintf(stderr, "watching: %u steps, %llu run at once to catch up, trailed at most %u steps\n", session.present,
               static_cast<unsigned long long>(session.stepsCaughtUp), session.mostTrailed);
  SaveRecording();
  CloseNetLink(link);
  HarnessFreeStage();
  HarnessFreeActorModels();
  return status;
}

}  // namespace

int HarnessNetworkGame(const HarnessOptions& options, const HarnessNetOptions& net) {
  HarnessOptions local = options;
  local.numPlayers = 2;
  HarnessBegin(local);
  if (!HarnessLoadActorModels()) return 1;
  drawFrames = false;
  headlessGame = true;
  settings.enablemusic = false;

  NetIdentity self;
  std::string error;
  if (!OwnNetIdentity(".", &self, &error)) {
    std::fprintf(stderr, "dunmarrow-harness: %s\n", error.c_str());
    return 1;
  }
  if (!net.version.empty()) SetNetVersion(&self, net.version);
  NetLink link{};
  if (net.host) {
    NetGameSetup setup{};
    setup.seed = options.seed;
    setup.difficulty = static_cast<uint8_t>(options.difficulty);
    setup.firstStage = static_cast<uint8_t>(net.stage);
    setup.inputDelay = static_cast<uint8_t>(net.inputDelay);
    if (!OpenNetHost(&link, self, setup, "", net.port, &error)) {
      std::fprintf(stderr, "dunmarrow-harness: %s\n", error.c_str());
      return 1;
    }
    link.rejoinLimitMs = net.rejoinWaitMs;
    std::printf("hosting on port %u\n", NetLinkPort(link));
    std::fflush(stdout);
    if (!WaitForLink(&link, net.seconds)) {
      std::fprintf(stderr, "dunmarrow-harness: %s\n",
                   link.state == NET_LINK_FAILED ? link.failure.c_str() : "nobody joined within the time given");
      if (!link.refused.empty()) std::fprintf(stderr, "dunmarrow-harness: turned away: %s\n", link.refused.c_str());
      CloseNetLink(&link);
      return 1;
    }
  } else {
    std::string host;
    uint16_t port = NET_DEFAULT_PORT;
    if (!ParseNetAddress(net.address, &host, &port, &error) ||
        !(net.watch ? OpenNetWatch(&link, self, host, port, &error) : OpenNetJoin(&link, self, host, port, &error))) {
      std::fprintf(stderr, "dunmarrow-harness: %s\n", error.c_str());
      return 1;
    }
    if (!WaitForLink(&link, net.seconds)) {
      std::fprintf(stderr, "dunmarrow-harness: %s\n",
                   link.state == NET_LINK_FAILED ? link.failure.c_str() : "nobody answered within the time given");
      CloseNetLink(&link);
      return 1;
    }
  }

  if (link.autoDelay)
    std::printf("%s\n", SayInEnglish(Saying(NET_SAY_DELAY_CHOSEN, std::to_string(link.setup.inputDelay),
                                             std::to_string(link.delayRoundTripMs)))
                           .c_str());
  stageToPlay = link.setup.firstStage;
  desyncAt = net.desyncAt;
  playSteps = static_cast<uint32_t>(net.seconds * STEPS_PER_SECOND);
  replayMode = REPLAY_RECORD;
  recordingPath = net.recordFile;
  BeginNetworkGameRecord(link.setup);
  if (net.watch) return WatchGame(&link, net, options);
  if (!net.host && link.setup.joinKind == NET_JOIN_AGAIN) {
    BeginRollbackAgain(&session, &link, 1, link.setup.inputDelay);
    if (!ResumeGame(30.0)) {
      std::fprintf(stderr, "dunmarrow-harness: %s\n",
                   session.failure.empty() ? "the game under way never arrived" : session.failure.c_str());
      CloseNetLink(&link);
      HarnessFreeStage();
      HarnessFreeActorModels();
      return 1;
    }
  } else {
    BeginRollback(&session, &link, net.host ? 0 : 1, link.setup.inputDelay);
  }

  // Frames of real time, as the game's loop runs them.
  const Clock::time_point playFrom = Clock::now();
  Clock::time_point last = playFrom;
  const auto frame = std::chrono::duration<double>(options.frameSeconds);
  bool saidWaiting = false;
  while (session.end == ROLLBACK_RUNNING) {
    uint32_t left = 0;
    if (RollbackWaitsForPartner(session, &left) && !saidWaiting) {
      std::fprintf(stderr, "network: the partner is lost at step %u; waiting %u s for him to join again\n",
                   session.present, left);
      saidWaiting = true;
    }
    if (saidWaiting && session.resume.state == RESUME_NONE && !RollbackWaitsForPartner(session)) {
      std::fprintf(stderr, "network: the partner joined again at step %u, %u ms from his return to play\n",
                   session.present, session.resume.tookMs);
      saidWaiting = false;
    }
    std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(frame));
    const Clock::time_point now = Clock::now();
    BeginRollbackFrame(&session, static_cast<float>(std::chrono::duration<double>(now - last).count()));
    while (RollbackStepDue(session)) {
      if (RollbackAtSharedPoint(session) && StageOverBefore()) {
        StopRollback(&session);
        break;
      }
      if (RollbackNeedsLocalInput(session)) BotTurn();
      if (!RunRollbackStep(&session)) break;
    }
    EndRollbackFrame(&session);
    last = now;
  }
  // Our last inputs must reach the partner before we go, or it would wait for them.
  const Clock::time_point ended = Clock::now();
  while (session.end == ROLLBACK_GAME_OVER && !RollbackDelivered(session) && SecondsSince(ended) < 3.0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RunRollbackFrame(&session, 0.0f);
  }
  PrintTraffic(link, playFrom);
  LeaveRollback(&session);
  EndRollback(&session);
  const int status = FinalStatus("the game ended without a word");
  std::fprintf(stderr, "network: %u steps, %llu rollbacks, %llu steps run again (longest %u), %llu waits, %u hashes matched\n",
               session.present, static_cast<unsigned long long>(session.stats.rollbacks),
               static_cast<unsigned long long>(session.stats.stepsRerun), session.stats.longestRerun,
               static_cast<unsigned long long>(session.stats.framesWaited), session.hashesMatched);
  if (net.host)
    std::fprintf(stderr, "watchers: most behind %u steps\n", WatchersMostBehind(session));
  SaveRecording();
  CloseNetLink(&link);
  HarnessFreeStage();
  HarnessFreeActorModels();
  return status;
}
