// Rollback on the game record: both games step at once, each with its own
// player's real input (a few steps late: the input delay) and the partner's
// guessed from the last one known. When the partner's real input for a step
// differs from the guess, the record of that step is restored and the steps
// since are run again, muted, within the same frame.
//
// Steps that may load or free a stage, or start or end the game (the last
// step of a fade out), run only with both inputs known, so that nothing
// outside the record ever needs taking back. A game that runs ahead of its partner slows
// a little until the two agree; past the rollback window it waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/replay.h"
#include "net/input_exchange.h"
#include "net/net_link.h"
#include "netplay/net_pad.h"
#include "sim/game_record.h"

constexpr uint32_t NET_INPUT_DELAY_DEFAULT = 2;
constexpr uint32_t NET_INPUT_DELAY_MAX = 8;
constexpr uint32_t NET_SNAPSHOTS = 32;   // records kept: more than the rollback window; a power of two
constexpr uint32_t NET_HASH_STEPS = STEPS_PER_SECOND;   // the record's hash is traded once a second
constexpr uint32_t NET_HASHES_KEPT = 8;
static_assert(NET_SNAPSHOTS > NET_ROLLBACK_WINDOW + 1 && (NET_SNAPSHOTS & (NET_SNAPSHOTS - 1)) == 0);

enum RollbackEnd : uint8_t {
  ROLLBACK_RUNNING = 0,
  ROLLBACK_GAME_OVER,    // the game ended on both sides, as any game ends
  ROLLBACK_LINK_LOST,    // the partner left, refused or went silent: failure says which
  ROLLBACK_DESYNC,       // the two records differed at a checkpoint
};

struct RollbackStats {
  uint64_t rollbacks = 0;       // corrections of a guess
  uint64_t stepsRerun = 0;
  uint32_t longestRerun = 0;    // steps
  uint64_t framesWaited = 0;    // frames that ran no step for want of the partner's input
  uint64_t stepsSlowed = 0;     // steps held back because this game ran ahead
};

// A partner joining a game again: the host sends the record of the step both
// had confirmed and the recording up to it, in chunks, until the partner says
// it has both and plays; neither side steps meanwhile.
enum ResumeState : uint8_t {
  RESUME_NONE = 0,
  RESUME_SENDING,     // host: the partner is being sent where the game stands
  RESUME_RECEIVING,   // joiner: the game is on its way
  RESUME_ARRIVED,     // joiner: all of it came and checked out; TakeResumedGame plays on from it
  RESUME_FAILED,      // joiner: what came did not check out (failure says why)
};

struct RollbackResume {
  ResumeState state = RESUME_NONE;
  NetResume header{};                                 // joiner: once it has come
  bool headerKnown = false;
  std::vector<uint8_t> part[NET_PART_COUNT];
  uint32_t have[NET_PART_COUNT] = {};                 // host: acknowledged; joiner: held without a gap
  uint32_t askedMs = 0;                               // ms of a steady clock as the partner came back (host) or the welcome came (joiner)
  uint32_t tookMs = 0;                                // from then to play, once played
  int enemiesLoaded = 0;                              // joiner: the enemies the stage placed as it loaded (reports)
};

constexpr uint32_t NET_WATCH_TRAIL = 4;          // steps a watcher stays behind what it holds, against jitter
constexpr uint32_t NET_WATCH_CATCH_UP = 30;      // further behind than this, it runs the steps at once
constexpr uint32_t NET_WATCH_LET_GO_STEPS = 20 * STEPS_PER_SECOND;   // a watcher this far behind is let go
constexpr int NET_WATCH_DATAGRAMS_PER_FRAME = 4; // of NET_INPUTS_MAX steps each, to each watcher

// The host's side of one watcher: where the game stood as it arrived, sent
// like a rejoin's, then both players' confirmed inputs from there.
struct WatcherFeed {
  uint32_t serial = 0;           // the link's serial of the watcher it serves; 0 none
  RollbackResume transfer;       // SENDING until it says it plays
  uint32_t acked = 0;            // steps of inputs it holds
  uint32_t mostBehind = 0;       // the most steps it trailed the confirmed game (reports)
};

// Lives for one network game; large (the kept records): give it static storage.
struct RollbackSession {
  NetLink* link;
  int localPlayer;              // 0 the host (hero 1), 1 the joiner (hero 2)
  uint32_t inputDelay;
  InputExchange exchange;
  NetPad pad;
  uint32_t present;             // network steps run
  uint32_t confirmed;           // steps 0 .. confirmed - 1 ran with both real inputs
  double owed;                  // seconds of play real time owes
  GameRecord saved[NET_SNAPSHOTS];        // the record as step n began, at n % NET_SNAPSHOTS
  RecorderMark marks[NET_SNAPSHOTS];      // the recording as step n began
  uint32_t partnerUsed[NET_SNAPSHOTS];    // the partner input step n ran with
  uint32_t ownHash[NET_HASHES_KEPT];      // of the record as step k began, at (k / NET_HASH_STEPS) % kept
  uint32_t ownHashStep[NET_HASHES_KEPT];  // k + 1; 0 when none
  uint32_t partnerHash[NET_HASHES_KEPT];
  uint32_t partnerHashStep[NET_HASHES_KEPT];
  uint32_t hashesMatched;
  bool gameEnded;               // play is over, on both sides alike
  uint32_t endStep;             // the partner needs our inputs up to this step
  RollbackEnd end;
  std::string failure;          // for the player, when the end is not a game over (in English)
  NetSaying failureSaid;        // the same, for the window
  RollbackStats stats;
  bool partnerLeft;             // the partner said it left, having played to partnerLeftAt
  uint32_t partnerLeftAt;
  uint32_t playStart;           // the owner's note of where the stage's play began, passed on to one joining again
  uint32_t rejoinsSeen;         // host: the link's partners taken back that this session has answered
  RollbackResume resume;
  std::vector<uint32_t> confirmedInputs;   // host: both players' inputs of every confirmed step, hero 1's first
  WatcherFeed feeds[NET_WATCHERS_MAX];
  uint32_t playedTo;            // play went up to this step (not run) when it ended
  // A watcher: both players' inputs from watchFrom on, and where the host said play went to.
  bool watching;
  uint32_t watchFrom;
  std::vector<uint32_t> watchInputs;
  uint32_t watchEnd;            // 0 until said
  uint64_t stepsCaughtUp;       // run at once to come back within NET_WATCH_CATCH_UP
  uint32_t mostTrailed;         // the most steps it stood behind what it held
  bool watchSawEnd;             // the game ended as games end (not where the host stopped watching it)
};

// What this game tells a partner it is: the protocol, the game's version, the
// data folder's hash and the step. False with error when the data cannot be read.
bool OwnNetIdentity(const std::string& dataRoot, NetIdentity* identity, std::string* error);

// A network game's record, the same on both sides: the step clock at 0, the
// generator seeded from the setup, the controls released, the roster empty,
// and the state machine at the end of the menu's fade-out, so that the first
// step starts the game with the setup's difficulty and first stage.
void BeginNetworkGameRecord(const NetGameSetup& setup);
// The session over a READY link, with the game record just begun.
void BeginRollback(RollbackSession* session, NetLink* link, int localPlayer, uint32_t inputDelay);
// The joiner's side of a WELCOME that let it into a game under way: the
// session waits for the host to send where the game stands.
void BeginRollbackAgain(RollbackSession* session, NetLink* link, int localPlayer, uint32_t inputDelay);
// Joiner, RESUME_ARRIVED: the stage loaded, the record taken, the recording
// carried on, and play set to go on from the resume step. False with
// session->failure set when the stage cannot be loaded or the recording not continued.
bool TakeResumedGame(RollbackSession* session);
// A watcher's session over a READY link whose WELCOME let it watch: the game
// arrives as a rejoin's does (TakeResumedGame), then it runs the players'
// confirmed inputs a few steps behind, never sending any of its own.
void BeginWatching(RollbackSession* session, NetLink* link);
// A watcher's frame: the host's datagrams taken, then the steps real time
// owes run (all it holds but a few at once when it trails far). False when
// the watching is over (session->end says how).
bool RunWatchFrame(RollbackSession* session, float frameSeconds);
// Host: the most steps any watcher trailed the confirmed game.
uint32_t WatchersMostBehind(const RollbackSession& session);
// Host: the watchers being served.
int WatchersServed(const RollbackSession& session);

// Host: the partner has gone without a word and may come back; no step runs
// meanwhile. *secondsLeft, when given, gets how long he has.
bool RollbackWaitsForPartner(const RollbackSession& session, uint32_t* secondsLeft = nullptr);
// Either side: the game is being sent to a partner joining again, or received.
bool RollbackResuming(const RollbackSession& session);
// Tells the partner this game goes, having played to where it stands, and
// closes the link once that has arrived (at most a second).
void LeaveRollback(RollbackSession* session);
// The keys go back to the control slots.
void EndRollback(RollbackSession* session);
// One frame: the partner's datagrams taken, any wrong guess corrected, the
// steps real time owes run (fewer when this game is ahead, none while waiting),
// own inputs and hashes sent. Returns the steps the present moved by.
int RunRollbackFrame(RollbackSession* session, float frameSeconds);
// The same frame in its parts, for an owner that acts between the steps (a
// bot deciding, a harness stopping play):
//   BeginRollbackFrame; while (RollbackStepDue) { ...; if (!RunRollbackStep) break; } EndRollbackFrame.
void BeginRollbackFrame(RollbackSession* session, float frameSeconds);
bool RollbackStepDue(const RollbackSession& session);
// False when the step waits (for the partner, or at the rollback window).
bool RunRollbackStep(RollbackSession* session);
void EndRollbackFrame(RollbackSession* session);
// The next step takes this machine's input now: what the pad holds goes.
bool RollbackNeedsLocalInput(const RollbackSession& session);
// The next step ends a fade and every step before it ran on known inputs:
// both games stand at this very record, so play may stop here alike.
bool RollbackAtSharedPoint(const RollbackSession& session);
// Play is over here, on both sides alike (at a shared point).
void StopRollback(RollbackSession* session);
// The partner's datagrams and any correction, without stepping on: what a
// game that has ended still does while its last inputs reach the partner.
void PumpRollback(RollbackSession* session);
// True once the partner has every input of ours up to the game's end (or is gone).
bool RollbackDelivered(const RollbackSession& session);
// Runs the steps from the earliest wrong guess again; exposed for measuring.
// Returns the steps run again.
uint32_t CorrectGuesses(RollbackSession* session);
// The partner's input the game guesses for a step it does not know yet: the
// last known one held, without its fresh presses and play keys.
uint32_t GuessPartnerInput(uint32_t lastKnown);
