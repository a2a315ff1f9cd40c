#include "netplay/net_game.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

#include "app/step_effects.h"
#include "app/controls.h"
#include "flow/game_state.h"
#include "flow/menu.h"
#include "flow/menu_page.h"
#include "flow/music.h"
#include "net/lan_discovery.h"
#include "net/net_link.h"
#include "netplay/net_text.h"
#include "netplay/rollback.h"
#include "scene/frame.h"
#include "settings/player_keys.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/step.h"

static_assert(NET_INPUT_DELAY_MAX == MAX_NET_DELAY && NET_INPUT_DELAY_LIMIT == MAX_NET_DELAY,
              "the setting's range is the session's");

namespace {

constexpr double LINGER_SECONDS = 3.0;   // an ended game's last inputs on their way

NetGamePhase phase = NET_GAME_NONE;
NetLink netLink;
RollbackSession session;   // large: the kept records
DiscoveryAnswerer answerer = {-1, 0, {}};
bool lingering = false;     // the game is over here; the partner may still need our last inputs
uint32_t lingerStartMs = 0;
int32_t ownPlayers = 1;     // the player's own setting, put back when the network game ends
bool playersOwed = false;   // a network game's two-player table still shows: the setting comes back after it
NetSaying status;    // what a network game asked for waits for
NetSaying message;   // why the last one ended or could not start
bool exitHandlerSet = false;
uint32_t figuresAtMs = 0;         // when the rolled-back figure was last taken
uint64_t rerunAtFigures = 0;      // the session's steps run again then
uint64_t rerunLastSecond = 0;

uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000u + now.tv_nsec / 1000000u);
}

void CloseAll() {
  CloseNetLink(&netLink);
  CloseDiscoveryAnswerer(&answerer);
  phase = NET_GAME_NONE;
  lingering = false;
}

void GivePlayersBack() {
  settings.numplayers = ownPlayers;
  playersOwed = false;
}

void FinishSession() {
  LeaveRollback(&session);
  EndRollback(&session);
  CloseAll();
}

// Leaving the program in a network game (Alt+F4, a signal's exit): the
// partner is told, and the settings keep the player's own number of players.
void AtExit() {
  if (phase == NET_GAME_PLAYING) GivePlayersBack();
  if (phase == NET_GAME_PLAYING || lingering) FinishSession();
  if (playersOwed) GivePlayersBack();
  CloseAll();
}

// The high-score page after a network game shows the two-player table, as
// any two-player game's does: the player's own number of players comes back
// once the menu has left it.
void GivePlayersBackAfterTheTable() {
  if (!playersOwed || gameState != GAME_MENU) return;
  if (menuPage != MENU_PAGE_HIGH_SCORES && menuPage != MENU_PAGE_COMPLETED) GivePlayersBack();
}

void StartPlay() {
  if (playersOwed) GivePlayersBack();
  ownPlayers = settings.numplayers;
  BeginNetworkGameRecord(netLink.setup);
  if (netLink.watching)
    BeginWatching(&session, &netLink);
  else if (!netLink.isHost && netLink.setup.joinKind == NET_JOIN_AGAIN)
    BeginRollbackAgain(&session, &netLink, 1, netLink.setup.inputDelay);
  else
    BeginRollback(&session, &netLink, netLink.isHost ? 0 : 1, netLink.setup.inputDelay);
  CloseDiscoveryAnswerer(&answerer);   // the game is no longer open to join
  phase = NET_GAME_PLAYING;
  status = NetSaying{};
  figuresAtMs = 0;
}

// Joined again: the game that arrived goes on here, with its stage in
// view as a game's start would set it up.
void EnterResumedGame() {
  if (!TakeResumedGame(&session)) return;
  if (!ShowsStage(gameState)) return;
  LeaveMenu();
  SetPlayProjection();
  SetWorldLights();
  SetHeroLamps();
  PlayMusic(GAME_MUSIC_FILE, GAME_MUSIC_VOLUME);
  const float fade = gameState == GAME_STAGE_FADE_IN    ? gameStateTime
                     : gameState == GAME_STAGE_FADE_OUT ? 1.0f - gameStateTime
                                                        : 1.0f;
  SetFadeLevel(fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade);
}

// The network game ends here and now: the menu comes back saying why.
void EndFromOutside(const NetSaying& why) {
  message = why;
  EndRollback(&session);
  EndGameFromOutside();
  GivePlayersBack();
  FinishSession();
}

// An error of the asking, in the game's language for the window.
bool Refuse(const NetSaying& why, std::string* error) {
  *error = NetSayingText(why);
  return false;
}

}  // namespace

bool AskForNetworkGame(const NetRequest& request, std::string* error) {
  if (phase != NET_GAME_NONE || lingering) return Refuse(Saying(NET_SAY_UNDER_WAY), error);
  NetIdentity self;
  if (!OwnNetIdentity(".", &self, error)) return false;
  if (request.host) {
    NetGameSetup setup{};
    setup.seed = static_cast<uint32_t>(std::time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16);
    setup.difficulty = static_cast<uint8_t>(difficulty);
    setup.firstStage = 1;
    setup.inputDelay = settings.extra.netdelay == NET_DELAY_AUTO ? NET_INPUT_DELAY_AUTO
                                                                 : static_cast<uint8_t>(settings.extra.netdelay);
    const uint16_t port = request.port ? request.port : NET_DEFAULT_PORT;
    NetSaying said;
    if (!OpenNetHost(&netLink, self, setup, "", port, error, &said)) return Refuse(said, error);
    // Found on the local network too; a second host on this machine simply is not.
    char name[64] = "";
    gethostname(name, sizeof name - 1);
    DiscoveryAnswer answer{};
    answer.protocol = NET_PROTOCOL;
    answer.gamePort = NetLinkPort(netLink);
    std::snprintf(answer.version, sizeof answer.version, "%s", self.version);
    std::snprintf(answer.name, sizeof answer.name, "%s", DiscoveryName(name).c_str());
    std::string ignored;
    OpenDiscoveryAnswerer(&answerer, "", NET_DISCOVERY_PORT, answer, &ignored);
    status = Saying(NET_SAY_WAITING, std::to_string(NetLinkPort(netLink)));
  } else {
    std::string host;
    uint16_t port = NET_DEFAULT_PORT;
    NetSaying said;
    if (!ParseNetAddress(request.address, &host, &port, error, &said)) return Refuse(said, error);
    const bool opened = request.watch ? OpenNetWatch(&netLink, self, host, port, error, &said)
                                      : OpenNetJoin(&netLink, self, host, port, error, &said);
    if (!opened) return Refuse(said, error);
    status = Saying(request.watch ? NET_SAY_WATCHING : NET_SAY_JOINING, request.address);
  }
  if (!exitHandlerSet) {
    std::atexit(AtExit);
    exitHandlerSet = true;
  }
  message = NetSaying{};
  phase = NET_GAME_WAITING;
  return true;
}

void CancelNetworkGame() {
  if (phase == NET_GAME_PLAYING && session.watching) {
    EndFromOutside(NetSaying{});
    return;
  }
  if (phase == NET_GAME_PLAYING && RollbackWaitsForPartner(session)) {
    EndFromOutside(netLink.lostSaid);
    return;
  }
  if (phase != NET_GAME_WAITING) return;
  CloseAll();
  status = NetSaying{};
}

bool NetworkGameEndsOnEscape() {
  return phase == NET_GAME_PLAYING && (session.watching || RollbackWaitsForPartner(session));
}

std::vector<std::string> NetworkGameNotice(size_t columns) {
  if (phase != NET_GAME_PLAYING) return {};
  uint32_t secondsLeft = 0;
  NetSaying notice;
  if (RollbackWaitsForPartner(session, &secondsLeft))
    notice = Saying(NET_SAY_AWAITING_RETURN, std::to_string(2 - session.localPlayer), std::to_string(secondsLeft));
  else if (session.resume.state == RESUME_SENDING)
    notice = Saying(NET_SAY_RETURNING, std::to_string(2 - session.localPlayer));
  else if (RollbackResuming(session))
    notice = Saying(NET_SAY_JOINING_AGAIN);
  else
    return {};
  return WrapNetLine(NetSayingText(notice), columns);
}

NetGamePhase NetworkGamePhase() { return phase; }
std::string NetworkGameStatus() {
  if (phase != NET_GAME_WAITING) return std::string();
  if (netLink.state == NET_LINK_LOOKING_UP) return NetSayingText(Saying(NET_SAY_LOOKING_UP, netLink.lookup.name));
  return NetSayingText(status);
}
std::string NetworkGameMessage() { return NetSayingText(message); }
void ClearNetworkGameMessage() { message = NetSaying{}; }

bool RunNetworkFrame(float frameSeconds) {
  GivePlayersBackAfterTheTable();
  if (lingering) {
    PumpRollback(&session);
    RunRollbackFrame(&session, 0.0f);
    if (RollbackDelivered(session) || NowMs() - lingerStartMs > LINGER_SECONDS * 1000) FinishSession();
    return false;
  }
  if (phase == NET_GAME_WAITING) {
    AnswerDiscoveryProbes(&answerer);
    NetMessage ignored;
    while (PollNetLink(&netLink, 0, &ignored)) {
    }
    if (netLink.state == NET_LINK_READY) {
      StartPlay();
    } else if (netLink.state == NET_LINK_FAILED) {
      message = netLink.failureSaid;
      CloseAll();
    }
    return phase == NET_GAME_PLAYING;
  }
  if (phase != NET_GAME_PLAYING) return false;
  if (session.watching) {
    RunWatchFrame(&session, frameSeconds);
    if (session.resume.state == RESUME_ARRIVED) EnterResumedGame();
    if (session.end == ROLLBACK_GAME_OVER && !session.watchSawEnd) {
      // The host stopped where the game stood: it ends here from outside.
      EndFromOutside(Saying(NET_SAY_PARTNER_LEFT));
      return true;
    }
    if (session.end == ROLLBACK_GAME_OVER) {
      // The players ended the game as games end: the watcher's menu shows what it showed them.
      EndRollback(&session);
      CloseAll();
      return true;
    }
    if (session.end != ROLLBACK_RUNNING) EndFromOutside(session.failureSaid);
    return true;
  }
  RunRollbackFrame(&session, frameSeconds);
  if (session.resume.state == RESUME_ARRIVED) EnterResumedGame();
  if (session.end == ROLLBACK_GAME_OVER) {
    // The game ended as games end, its menu already shown; the keys are the menu's again.
    EndRollback(&session);
    playersOwed = true;
    phase = NET_GAME_NONE;
    lingering = true;
    lingerStartMs = NowMs();
    return true;
  }
  if (session.end != ROLLBACK_RUNNING) {
    if (!session.failure.empty()) std::fprintf(stderr, "Dunmarrow: %s\n", session.failure.c_str());
    EndFromOutside(session.failureSaid);
  }
  return true;
}

std::vector<std::string> NetworkFigures(size_t columns) {
  if (phase != NET_GAME_PLAYING) return {};
  const uint32_t now = NowMs();
  if (figuresAtMs == 0 || now - figuresAtMs >= 1000) {
    rerunLastSecond = figuresAtMs == 0 ? 0 : session.stats.stepsRerun - rerunAtFigures;
    rerunAtFigures = session.stats.stepsRerun;
    figuresAtMs = now;
  }
  std::vector<std::string> lines =
      WrapNetLine(NetSayingText(Saying(NET_SAY_FIGURES, std::to_string(NetLinkRoundTripMs(netLink)),
                                       std::to_string(session.inputDelay), std::to_string(rerunLastSecond),
                                       std::to_string(NetLinkDatagramsLost(netLink)))),
                  columns);
  if (netLink.autoDelay) {
    const std::vector<std::string> chosen =
        WrapNetLine(NetSayingText(Saying(NET_SAY_DELAY_CHOSEN, std::to_string(netLink.setup.inputDelay),
                                         std::to_string(netLink.delayRoundTripMs))),
                    columns);
    lines.insert(lines.end(), chosen.begin(), chosen.end());
  }
  return lines;
}

float NetworkStepBlend() {
  const double blend = session.owed / STEP_SECONDS;
  return static_cast<float>(blend < 0.0 ? 0.0 : blend > 1.0 ? 1.0 : blend);
}
