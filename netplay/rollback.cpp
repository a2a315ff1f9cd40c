#include "netplay/rollback.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/step_effects.h"
#include "actors/actor.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "flow/game_state.h"
#include "net/data_hash.h"
#include "netplay/record_transfer.h"
#include "settings/settings.h"
#include "sim/pose_history.h"
#include "sim/step.h"
#include "world/stage.h"

namespace {

// The session this machine's keys go to while it runs.
RollbackSession* divertTo = nullptr;

void DivertSlot(int slot, bool pressed) {
  if (divertTo) NetPadSlot(&divertTo->pad, slot, pressed);
}
void DivertPlayKey(int key) {
  if (divertTo) NetPadPlayKey(&divertTo->pad, key);
}

uint32_t NowMs() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The record that arrives for a game joined again, until it is taken.
GameRecord resumedRecord;

constexpr int RESUME_CHUNKS_PER_FRAME = 8;   // 8 KB a frame: the 55 KB record in a few frames, and no flood

uint32_t Snapshot(uint32_t step) { return step & (NET_SNAPSHOTS - 1); }
uint32_t HashSlot(uint32_t step) { return (step / NET_HASH_STEPS) % NET_HASHES_KEPT; }

void Send(RollbackSession* s, const NetMessage& message) {
  if (s->link && s->link->state == NET_LINK_READY) SendNetMessage(s->link, message);
}

void SendInputs(RollbackSession* s) {
  NetMessage message;
  if (BuildInputsMessage(s->exchange, &message)) Send(s, message);
}

void Fail(RollbackSession* s, RollbackEnd end, const NetSaying& why) {
  if (s->end != ROLLBACK_RUNNING) return;
  s->end = end;
  s->failure = SayInEnglish(why);
  s->failureSaid = why;
}

void CheckHash(RollbackSession* s, uint32_t slot) {
  if (s->ownHashStep[slot] == 0 || s->ownHashStep[slot] != s->partnerHashStep[slot]) return;
  if (s->ownHash[slot] != s->partnerHash[slot]) {
    Fail(s, ROLLBACK_DESYNC, Saying(NET_SAY_DISAGREE, std::to_string((s->ownHashStep[slot] - 1) / NET_HASH_STEPS)));
    return;
  }
  ++s->hashesMatched;
  s->ownHashStep[slot] = 0;
  s->partnerHashStep[slot] = 0;
}

// Steps below upTo ran with both real inputs: the records at checkpoint
// steps among them are final, and their hashes go to the partner.
void Confirm(RollbackSession* s, uint32_t upTo) {
  // The host keeps every confirmed step's inputs for the watchers, from wherever they join.
  if (s->link && s->link->isHost)
    for (uint32_t k = static_cast<uint32_t>(s->confirmedInputs.size() / 2); k < upTo; ++k) {
      const uint32_t own = s->exchange.localInputs[k & (NET_INPUT_HISTORY - 1)];
      const uint32_t partner = s->exchange.partnerInputs[k & (NET_INPUT_HISTORY - 1)];
      s->confirmedInputs.push_back(s->localPlayer == 0 ? own : partner);
      s->confirmedInputs.push_back(s->localPlayer == 0 ? partner : own);
    }
  for (uint32_t k = s->confirmed + 1; k <= upTo; ++k) {
    if (k % NET_HASH_STEPS != 0) continue;
    const GameRecord& record = k == s->present ? game : s->saved[Snapshot(k)];
    const uint32_t hash = HashGameRecord(record);
    const uint32_t slot = HashSlot(k);
    s->ownHash[slot] = hash;
    s->ownHashStep[slot] = k + 1;
    NetMessage message{};
    message.kind = NET_HASH;
    message.step = k;
    message.hash = hash;
    Send(s, message);
    CheckHash(s, slot);
  }
  s->confirmed = std::max(s->confirmed, upTo);
}

// The game is over at step n: the partner needs our inputs up to it to get there too.
void EndPlay(RollbackSession* s, uint32_t n) {
  if (s->link) {
    s->link->holdsForRejoin = false;   // a partner lost now has nothing to come back to
    s->link->acceptsWatchers = false;
  }
  s->playedTo = s->present;
  s->gameEnded = true;
  s->endStep = n;
  if (s->end == ROLLBACK_RUNNING) s->end = ROLLBACK_GAME_OVER;
}

// Runs network step n (== present) with the inputs known or guessed.
void RunOne(RollbackSession* s, bool rerun) {
  const uint32_t n = s->present;
  const uint32_t slot = Snapshot(n);
  s->saved[slot] = game;
  MarkRecorder(&s->marks[slot]);
  uint32_t partner = 0;
  if (!PartnerInputAt(s->exchange, n, &partner)) partner = GuessPartnerInput(partner);
  s->partnerUsed[slot] = partner;
  const uint32_t local = s->exchange.localInputs[n & (NET_INPUT_HISTORY - 1)];
  PlayKeys keys{};
  ApplyNetPadInput(0, s->localPlayer == 0 ? local : partner, game.steps, &keys);
  ApplyNetPadInput(1, s->localPlayer == 0 ? partner : local, game.steps, &keys);
  pendingPlayKeys = keys;
  if (rerun)
    RunStepAgain();
  else
    RunStep();
  ++s->present;
  // Only a step outside play ends a game, and those run on known inputs only.
  if (stepEvents.gameEnded) EndPlay(s, n);
}

// A step that ends a fade may load or free a stage, or start or end the game,
// which no rollback could take back: it waits for the partner's real input.
bool MustWaitForPartner(const RollbackSession& s) {
  frameDelta = STEP_SECONDS;   // the clock the step will run on
  return NextStepReachesBeyondTheRecord() && s.present >= s.exchange.partnerCount;
}

bool AdvanceOne(RollbackSession* s) {
  if (s->gameEnded) return false;
  if (s->present + s->inputDelay >= s->exchange.localCount) {
    if (!CanAddLocalInput(s->exchange)) return false;
    AddLocalInput(&s->exchange, TakeNetPadInput(&s->pad));
  }
  if (MustWaitForPartner(*s)) {
    if (s->partnerLeft) Fail(s, ROLLBACK_LINK_LOST, Saying(NET_SAY_PARTNER_LEFT));
    return false;
  }
  RunOne(s, false);
  Confirm(s, std::min(s->present, s->exchange.partnerCount));
  return true;
}

void ClearHashes(RollbackSession* s) {
  for (uint32_t k = 0; k < NET_HASHES_KEPT; ++k) s->ownHashStep[k] = s->partnerHashStep[k] = 0;
}

// The record of step from and the recording up to it (already in
// r->part[NET_PART_RECORDING], run steps held back) go out from the start.
void StartSending(RollbackResume* r, const GameRecord& record, uint32_t from, uint32_t run, uint32_t playStart) {
  r->part[NET_PART_RECORD].clear();
  EncodeRecordForTransfer(record, &r->part[NET_PART_RECORD]);
  r->header = NetResume{};
  r->header.step = from;
  r->header.recordingRun = run;
  r->header.stage = static_cast<uint8_t>(ShowsStage(record.flow.gameState) ? record.flow.stageNumber : 0);
  r->header.playStart = playStart;
  for (int p = 0; p < NET_PART_COUNT; ++p) {
    r->header.size[p] = static_cast<uint32_t>(r->part[p].size());
    r->header.sum[p] = TransferSum(r->part[p].data(), r->part[p].size());
    r->have[p] = 0;
  }
  r->header.recordHash = HashGameRecord(record);
  r->headerKnown = true;
  r->state = RESUME_SENDING;
  r->askedMs = NowMs();
}

// Host: the partner is back. The game steps back to the last step both had
// confirmed (what ran since was on guesses of his input), and that record and
// the recording up to it go to him.
void StartResume(RollbackSession* s) {
  s->rejoinsSeen = s->link->rejoins;
  const uint32_t from = s->confirmed;
  if (from < s->present) {
    game = s->saved[Snapshot(from)];
    RestoreRecorder(s->marks[Snapshot(from)]);
    s->present = from;
  }
  // The lost partner's inputs beyond it were his old game's; ours go again from there.
  s->exchange.partnerCount = from;
  s->exchange.partnerHas = from;
  s->partnerLeft = false;
  ClearHashes(s);
  RollbackResume& r = s->resume;
  r.part[NET_PART_RECORDING].clear();
  TakeRecordingSoFar(&r.part[NET_PART_RECORDING]);   // stays empty when no game is recorded
  StartSending(&r, game, from, 0, s->playStart);
}

void FinishSending(RollbackSession* s) {
  s->resume.state = RESUME_NONE;
  s->resume.tookMs = NowMs() - s->resume.askedMs;
}

// Host: the header again (it may have been lost) and the next chunks from
// what the partner said it has; what goes missing is sent again from there.
void SendTo(RollbackSession* s, int watcher, const NetMessage& message) {
  if (watcher < 0)
    Send(s, message);
  else if (s->link)
    SendToWatcher(s->link, watcher, message);
}

void SendResume(RollbackSession* s, RollbackResume& r, int watcher) {
  NetMessage message{};
  message.kind = NET_RESUME;
  message.resume = r.header;
  SendTo(s, watcher, message);
  int budget = RESUME_CHUNKS_PER_FRAME;
  for (int p = 0; p < NET_PART_COUNT && budget > 0; ++p) {
    for (uint32_t offset = r.have[p]; offset < r.header.size[p] && budget > 0; offset += NET_CHUNK_MAX, --budget) {
      NetMessage chunk{};
      chunk.kind = NET_CHUNK;
      chunk.chunk.part = static_cast<uint8_t>(p);
      chunk.chunk.offset = offset;
      chunk.chunk.length = static_cast<uint16_t>(std::min<uint32_t>(NET_CHUNK_MAX, r.header.size[p] - offset));
      std::memcpy(chunk.chunk.bytes, r.part[p].data() + offset, chunk.chunk.length);
      SendTo(s, watcher, chunk);
    }
  }
}

void SendResumeAck(RollbackSession* s, bool playing) {
  NetMessage message{};
  message.kind = NET_RESUME_ACK;
  message.resumeAck.step = s->resume.header.step;
  for (int p = 0; p < NET_PART_COUNT; ++p) message.resumeAck.have[p] = s->resume.have[p];
  message.resumeAck.playing = playing ? 1 : 0;
  Send(s, message);
}

void ResumeFails(RollbackSession* s, const std::string& why) {
  s->resume.state = RESUME_FAILED;
  // The window says the game could not be joined; the reason is for standard error.
  Fail(s, ROLLBACK_LINK_LOST, Saying(NET_SAY_PARTNER_GONE));
  s->failure = "the game sent by the host did not check out: " + why;
}

// Joiner: every part has come; each is checked before anything of it is used.
void CheckArrived(RollbackSession* s) {
  RollbackResume& r = s->resume;
  for (int p = 0; p < NET_PART_COUNT; ++p) {
    if (r.have[p] < r.header.size[p]) return;
    if (TransferSum(r.part[p].data(), r.part[p].size()) != r.header.sum[p]) {
      ResumeFails(s, p == NET_PART_RECORD ? "the record's sum differs" : "the recording's sum differs");
      return;
    }
  }
  std::string why;
  if (!DecodeTransferredRecord(r.part[NET_PART_RECORD].data(), r.part[NET_PART_RECORD].size(), r.header.recordHash,
                               &resumedRecord, &why)) {
    ResumeFails(s, why);
    return;
  }
  if (resumedRecord.steps != r.header.step) {
    ResumeFails(s, "the record is not of the step to go on from");
    return;
  }
  const bool showsStage = ShowsStage(resumedRecord.flow.gameState);
  if (showsStage != (r.header.stage != 0) || (showsStage && r.header.stage != resumedRecord.flow.stageNumber)) {
    ResumeFails(s, "the stage to load is not the record's");
    return;
  }
  r.state = RESUME_ARRIVED;
}

void TakeResumeMessage(RollbackSession* s, const NetMessage& message) {
  RollbackResume& r = s->resume;
  if (message.kind == NET_RESUME && !r.headerKnown) {
    if (message.resume.size[NET_PART_RECORD] != TransferredRecordSize()) {
      ResumeFails(s, "the record is another build's");
      return;
    }
    r.header = message.resume;
    r.headerKnown = true;
    for (int p = 0; p < NET_PART_COUNT; ++p) {
      r.part[p].assign(r.header.size[p], 0);
      r.have[p] = 0;
    }
  } else if (message.kind == NET_CHUNK && r.headerKnown) {
    const NetChunk& c = message.chunk;
    // Taken only where it continues what is held: a repeat, or one ahead of a lost one, waits for its turn.
    if (c.offset != r.have[c.part] || c.length > r.header.size[c.part] - c.offset) return;
    std::memcpy(r.part[c.part].data() + c.offset, c.bytes, c.length);
    r.have[c.part] += c.length;
  }
  if (r.headerKnown) CheckArrived(s);
}

// Host: a watcher has arrived in slot: the game as it stood at the last
// confirmed step goes to it, as to a partner joining again, and the inputs
// from there follow. Nothing of the players' game changes for it.
void StartFeed(RollbackSession* s, int slot) {
  WatcherFeed& f = s->feeds[slot];
  f = WatcherFeed{};
  f.serial = s->link->watcherSerial[slot];
  const uint32_t from = s->confirmed;
  const GameRecord& record = from == s->present ? game : s->saved[Snapshot(from)];
  RecorderMark now;
  MarkRecorder(&now);
  const RecorderMark& mark = from == s->present ? now : s->marks[Snapshot(from)];
  uint32_t run = 0;
  if (!RecordingAtMark(mark, &f.transfer.part[NET_PART_RECORDING], &run)) f.transfer.part[NET_PART_RECORDING].clear();
  StartSending(&f.transfer, record, from, run, s->playStart);
  f.acked = from;
}

// Host: each watcher gets what it lacks, never holding the players back; one
// too far behind is let go.
void ServeWatchers(RollbackSession* s) {
  NetLink* link = s->link;
  const uint32_t known = static_cast<uint32_t>(s->confirmedInputs.size() / 2);
  for (int slot = 0; slot < NET_WATCHERS_MAX; ++slot) {
    WatcherFeed& f = s->feeds[slot];
    if (!link->watchers[slot]) {
      f.serial = 0;
      continue;
    }
    if (link->watcherSerial[slot] != f.serial) StartFeed(s, slot);
    if (f.transfer.state == RESUME_SENDING) {
      SendResume(s, f.transfer, slot);
      continue;
    }
    const uint32_t behind = known > f.acked ? known - f.acked : 0;
    f.mostBehind = std::max(f.mostBehind, behind);
    if (behind > NET_WATCH_LET_GO_STEPS) {
      NetMessage letGo{};
      letGo.kind = NET_CONTROL;
      letGo.control = NET_CONTROL_LET_GO;
      letGo.step = f.acked;
      SendToWatcher(link, slot, letGo);
      DropWatcher(link, slot);
      f.serial = 0;
      continue;
    }
    uint32_t next = f.acked;
    for (int d = 0; d < NET_WATCH_DATAGRAMS_PER_FRAME && next < known; ++d) {
      NetMessage inputs{};
      inputs.kind = NET_WATCH_INPUTS;
      inputs.watchInputs.firstStep = next;
      inputs.watchInputs.count = static_cast<uint8_t>(std::min<uint32_t>(NET_INPUTS_MAX, known - next));
      std::memcpy(inputs.watchInputs.inputs, s->confirmedInputs.data() + 2 * static_cast<size_t>(next),
                  sizeof(uint32_t) * 2 * inputs.watchInputs.count);
      SendToWatcher(link, slot, inputs);
      next += inputs.watchInputs.count;
    }
    // The end is said once the watcher holds every step up to it: a goodbye closes its link.
    if (s->gameEnded && f.acked >= s->playedTo) {
      NetMessage leave{};
      leave.kind = NET_CONTROL;
      leave.control = NET_CONTROL_LEAVE;
      leave.step = s->playedTo;
      SendToWatcher(link, slot, leave);
    }
  }
}

void TakeWatcherMessage(RollbackSession* s, int slot, const NetMessage& message) {
  WatcherFeed& f = s->feeds[slot];
  if (f.serial == 0 || f.serial != s->link->watcherSerial[slot]) return;
  if (message.kind == NET_RESUME_ACK && f.transfer.state == RESUME_SENDING &&
      message.resumeAck.step == f.transfer.header.step) {
    for (int p = 0; p < NET_PART_COUNT; ++p)
      f.transfer.have[p] =
          std::max(f.transfer.have[p], std::min(message.resumeAck.have[p], f.transfer.header.size[p]));
    if (message.resumeAck.playing) {
      f.transfer.state = RESUME_NONE;
      f.transfer.tookMs = NowMs() - f.transfer.askedMs;
      for (std::vector<uint8_t>& part : f.transfer.part) part = std::vector<uint8_t>();
    }
  } else if (message.kind == NET_WATCH_ACK && f.transfer.state == RESUME_NONE) {
    const uint32_t known = static_cast<uint32_t>(s->confirmedInputs.size() / 2);
    f.acked = std::max(f.acked, std::min(message.step, known));
  }
}

void TakeMessage(RollbackSession* s, const NetMessage& message) {
  if (s->resume.state == RESUME_RECEIVING) {
    TakeResumeMessage(s, message);
    return;
  }
  switch (message.kind) {
    case NET_INPUTS:
      if (TakeInputsMessage(&s->exchange, message.inputs) > 0 && s->resume.state == RESUME_SENDING) FinishSending(s);
      break;
    case NET_RESUME_ACK: {
      RollbackResume& r = s->resume;
      if (r.state != RESUME_SENDING || message.resumeAck.step != r.header.step) break;
      for (int p = 0; p < NET_PART_COUNT; ++p)
        r.have[p] = std::max(r.have[p], std::min(message.resumeAck.have[p], r.header.size[p]));
      if (message.resumeAck.playing) FinishSending(s);
      break;
    }
    case NET_HASH: {
      // Only checkpoints, and none far beyond what the partner's inputs reach.
      if (message.step == 0 || message.step % NET_HASH_STEPS != 0) break;
      if (message.step > s->exchange.partnerCount + NET_ROLLBACK_WINDOW + NET_INPUTS_MAX) break;
      const uint32_t slot = HashSlot(message.step);
      s->partnerHash[slot] = static_cast<uint32_t>(message.hash);
      s->partnerHashStep[slot] = message.step + 1;
      CheckHash(s, slot);
      break;
    }
    case NET_CONTROL:
      // Gone, having played to message.step: we may still play up to there on the inputs we hold.
      if (message.control == NET_CONTROL_LEAVE) {
        s->partnerLeft = true;
        s->partnerLeftAt = message.step;
      }
      break;
    default:
      break;
  }
}

}  // namespace

bool OwnNetIdentity(const std::string& dataRoot, NetIdentity* identity, std::string* error) {
  *identity = NetIdentity{};
  identity->protocol = NET_PROTOCOL;
  SetNetVersion(identity, DUNMARROW_VERSION);
  identity->stepMicros = 1000000u / STEPS_PER_SECOND;
  return HashDataFolder(dataRoot, &identity->dataHash, error);
}

uint32_t GuessPartnerInput(uint32_t lastKnown) {
  uint32_t guess = 0;
  for (int slot = 0; slot < CONTROLS_PER_PLAYER; ++slot) {
    const uint32_t code = (lastKnown >> (2 * slot)) & 3u;
    // Still down after a fresh press; up again after a tap.
    if (code == 1 || code == 2) guess |= 2u << (2 * slot);
  }
  return guess;
}

void BeginNetworkGameRecord(const NetGameSetup& setup) {
  game.steps = 0;
  SeedGameRandom(&game.random, setup.seed);
  ResetControls();
  for (Actor& actor : actors) actor = Actor{};
  InitHeroes();
  FlowRecord& flow = game.flow;
  flow.gameState = GAME_MENU_FADE_OUT;
  flow.gameStateTime = 4.0f;   // the fade is over: the first step starts the game
  flow.stageNumber = setup.firstStage;
  flow.paused = false;
  flow.quitRequested = false;
  flow.quitRequestTime = 0.0f;
  flow.playTime = 0.0f;
  flow.firstStage = setup.firstStage;
  flow.difficulty = setup.difficulty;
  flow.gameAbandoned = false;
  flow.players = 2;
  game.camera = CameraRecord{};
  settings.numplayers = 2;   // the menu's tables after the game are the two-player ones
  gameSource = GameSource{};
  pendingPlayKeys.count = 0;
  stepTimeOwed = 0.0;
  ForgetPreviousPoses();
}

void BeginRollback(RollbackSession* session, NetLink* link, int localPlayer, uint32_t inputDelay) {
  RollbackSession& s = *session;
  s.link = link;
  s.localPlayer = localPlayer == 1 ? 1 : 0;
  s.inputDelay = std::min(inputDelay, NET_INPUT_DELAY_MAX);
  ResetInputExchange(&s.exchange);
  ResetNetPad(&s.pad);
  s.present = 0;
  s.confirmed = 0;
  s.owed = 0.0;
  std::memset(s.partnerUsed, 0, sizeof s.partnerUsed);
  for (uint32_t k = 0; k < NET_HASHES_KEPT; ++k) s.ownHashStep[k] = s.partnerHashStep[k] = 0;
  s.hashesMatched = 0;
  s.gameEnded = false;
  s.endStep = 0;
  s.end = ROLLBACK_RUNNING;
  s.failure.clear();
  s.failureSaid = NetSaying{};
  s.stats = RollbackStats{};
  s.partnerLeft = false;
  s.partnerLeftAt = 0;
  s.playStart = 0;
  s.rejoinsSeen = link ? link->rejoins : 0;
  s.resume.state = RESUME_NONE;
  s.resume.headerKnown = false;
  for (std::vector<uint8_t>& part : s.resume.part) part.clear();
  s.confirmedInputs.clear();
  for (WatcherFeed& f : s.feeds) f = WatcherFeed{};
  s.playedTo = 0;
  s.watching = false;
  s.watchFrom = 0;
  s.watchInputs.clear();
  s.watchEnd = 0;
  s.stepsCaughtUp = 0;
  s.mostTrailed = 0;
  s.watchSawEnd = false;
  // A partner lost from here on may join again, and watchers may come.
  if (link && link->isHost) {
    link->holdsForRejoin = true;
    link->acceptsWatchers = true;
  }
  // The first steps have no key of anybody's in them: the delay's own.
  for (uint32_t k = 0; k < s.inputDelay; ++k) AddLocalInput(&s.exchange, 0);
  divertTo = session;
  controlSlotDivert = DivertSlot;
  playKeyDivert = DivertPlayKey;
}

void BeginRollbackAgain(RollbackSession* session, NetLink* link, int localPlayer, uint32_t inputDelay) {
  BeginRollback(session, link, localPlayer, inputDelay);
  session->resume.state = RESUME_RECEIVING;
  session->resume.askedMs = NowMs();
}

bool TakeResumedGame(RollbackSession* session) {
  RollbackSession& s = *session;
  RollbackResume& r = s.resume;
  if (r.state != RESUME_ARRIVED) return false;
  FreeStage(&stage);
  if (r.header.stage != 0) {
    char path[64];
    std::snprintf(path, sizeof path, "maps/stage%d.dnmx", r.header.stage);
    // The map only: who stands where comes with the record.
    if (!ReadStageMap(path, &stage, !headlessGame)) {
      ResumeFails(&s, std::string("cannot load ") + path);
      return false;
    }
  }
  r.enemiesLoaded = stage ? stage->enemyCount : 0;
  game = resumedRecord;
  std::string why;
  if (r.header.size[NET_PART_RECORDING] > 0 &&
      !ContinueRecording(r.part[NET_PART_RECORDING].data(), r.part[NET_PART_RECORDING].size(), r.header.recordingRun,
                         &why)) {
    ResumeFails(&s, why);
    return false;
  }
  settings.numplayers = 2;
  pendingPlayKeys.count = 0;
  stepTimeOwed = 0.0;
  ForgetPreviousPoses();
  // Play goes on from the resume step, with the first steps of the delay empty as at a game's start.
  const uint32_t from = r.header.step;
  ResetInputExchange(&s.exchange);
  s.exchange.localCount = s.exchange.partnerCount = s.exchange.partnerHas = from;
  for (uint32_t k = 0; k < s.inputDelay; ++k) AddLocalInput(&s.exchange, 0);
  s.present = s.confirmed = from;
  s.owed = 0.0;
  ClearHashes(&s);
  s.playStart = r.header.playStart;
  s.watchFrom = from;
  s.watchInputs.clear();
  r.state = RESUME_NONE;
  r.tookMs = NowMs() - r.askedMs;
  return true;
}

bool RollbackWaitsForPartner(const RollbackSession& s, uint32_t* secondsLeft) {
  if (!s.link || s.link->state != NET_LINK_PARTNER_LOST || s.end != ROLLBACK_RUNNING) return false;
  if (secondsLeft) *secondsLeft = (NetRejoinMsLeft(*s.link) + 999) / 1000;
  return true;
}

bool RollbackResuming(const RollbackSession& s) {
  return s.resume.state == RESUME_SENDING || s.resume.state == RESUME_RECEIVING || s.resume.state == RESUME_ARRIVED;
}

void BeginWatching(RollbackSession* session, NetLink* link) {
  // Its keys go to a pad that nothing reads: the record's control slots are the players' alone.
  BeginRollback(session, link, 1, 0);
  session->watching = true;
  session->resume.state = RESUME_RECEIVING;
  session->resume.askedMs = NowMs();
}

namespace {

void TakeWatchInputs(RollbackSession* s, const NetWatchInputs& in) {
  const uint32_t held = s->watchFrom + static_cast<uint32_t>(s->watchInputs.size() / 2);
  const uint32_t end = in.firstStep + in.count;
  if (in.firstStep > held || end <= held) return;   // a gap, or nothing new
  for (uint32_t step = held; step < end; ++step) {
    s->watchInputs.push_back(in.inputs[2 * (step - in.firstStep)]);
    s->watchInputs.push_back(in.inputs[2 * (step - in.firstStep) + 1]);
  }
}

void RunWatchStep(RollbackSession* s, bool muted) {
  const size_t at = 2 * static_cast<size_t>(s->present - s->watchFrom);
  PlayKeys keys{};
  ApplyNetPadInput(0, s->watchInputs[at], game.steps, &keys);
  ApplyNetPadInput(1, s->watchInputs[at + 1], game.steps, &keys);
  pendingPlayKeys = keys;
  if (muted)
    RunStepAgain();   // caught up at once: nothing of these steps is seen or heard
  else
    RunStep();
  ++s->present;
  if (stepEvents.gameEnded) s->gameEnded = s->watchSawEnd = true;
}

}  // namespace

bool RunWatchFrame(RollbackSession* session, float frameSeconds) {
  RollbackSession& s = *session;
  NetMessage message;
  while (s.end == ROLLBACK_RUNNING && s.link && PollNetLink(s.link, 0, &message)) {
    if (s.resume.state == RESUME_RECEIVING) {
      TakeResumeMessage(&s, message);
    } else if (message.kind == NET_WATCH_INPUTS && s.resume.state == RESUME_NONE && s.resume.headerKnown) {
      TakeWatchInputs(&s, message.watchInputs);
    } else if (message.kind == NET_CONTROL && message.control == NET_CONTROL_LEAVE && message.step >= s.present) {
      s.watchEnd = message.step;
    }
  }
  if (s.end != ROLLBACK_RUNNING) return false;
  const uint32_t held = s.watchFrom + static_cast<uint32_t>(s.watchInputs.size() / 2);
  const uint32_t limit = s.watchEnd != 0 ? std::min(held, s.watchEnd) : held;
  if (s.link && s.link->state == NET_LINK_FAILED && (s.watchEnd == 0 || held < s.watchEnd)) {
    Fail(&s, ROLLBACK_LINK_LOST, s.link->failureSaid);
    return false;
  }
  if (s.resume.state == RESUME_NONE && s.resume.headerKnown) {
    s.owed = std::min(s.owed + std::max(static_cast<double>(frameSeconds), 0.0), static_cast<double>(MAX_FRAME_DELTA));
    // At the end of the game a watcher runs all there is; before it, it stays a few steps back against jitter.
    const uint32_t keep = s.watchEnd != 0 ? 0 : NET_WATCH_TRAIL;
    if (limit > s.present) s.mostTrailed = std::max(s.mostTrailed, limit - s.present);
    if (limit > s.present + NET_WATCH_CATCH_UP) {
      // Far behind: the steps run at once, muted, and only the last is drawn.
      while (s.present + keep < limit && !s.gameEnded) {
        RunWatchStep(&s, true);
        ++s.stepsCaughtUp;
      }
      s.owed = 0.0;
    } else {
      while (s.owed >= STEP_SECONDS - 1e-6 && s.present + keep < limit && !s.gameEnded) {
        RunWatchStep(&s, false);
        s.owed -= STEP_SECONDS;
      }
      if (s.present + keep >= limit) s.owed = std::min(s.owed, static_cast<double>(STEP_SECONDS));
    }
    if (s.gameEnded || (s.watchEnd != 0 && s.present >= s.watchEnd)) {
      s.gameEnded = true;
      s.endStep = s.present;
      s.end = ROLLBACK_GAME_OVER;
    }
  }
  // What it holds goes back to the host, which sends on from there.
  if (s.resume.state == RESUME_RECEIVING || s.resume.state == RESUME_ARRIVED) {
    SendResumeAck(&s, false);
  } else if (s.resume.headerKnown) {
    if (s.watchInputs.empty()) SendResumeAck(&s, true);
    NetMessage ack{};
    ack.kind = NET_WATCH_ACK;
    ack.step = held;
    Send(&s, ack);
  }
  return s.end == ROLLBACK_RUNNING;
}

uint32_t WatchersMostBehind(const RollbackSession& s) {
  uint32_t most = 0;
  for (const WatcherFeed& f : s.feeds) most = std::max(most, f.mostBehind);
  return most;
}

int WatchersServed(const RollbackSession& s) {
  int count = 0;
  if (!s.link) return 0;
  for (int slot = 0; slot < NET_WATCHERS_MAX; ++slot) count += s.link->watchers[slot] && s.feeds[slot].serial ? 1 : 0;
  return count;
}

void LeaveRollback(RollbackSession* session) {
  RollbackSession& s = *session;
  if (!s.link) return;
  NetMessage message{};
  message.kind = NET_CONTROL;
  message.control = NET_CONTROL_LEAVE;
  message.step = s.gameEnded ? s.endStep : s.present;
  Send(&s, message);
  if (s.link->isHost) {
    NetMessage watchersLeave = message;
    watchersLeave.step = s.gameEnded ? s.playedTo : s.present;
    for (int slot = 0; slot < NET_WATCHERS_MAX; ++slot) SendToWatcher(s.link, slot, watchersLeave);
  }
  CloseNetLinkGently(s.link, 1000);
}

void EndRollback(RollbackSession* session) {
  if (divertTo == session) {
    divertTo = nullptr;
    controlSlotDivert = nullptr;
    playKeyDivert = nullptr;
  }
}

uint32_t CorrectGuesses(RollbackSession* session) {
  RollbackSession& s = *session;
  const uint32_t known = std::min(s.exchange.partnerCount, s.present);
  uint32_t from = s.confirmed;
  while (from < known && s.exchange.partnerInputs[from & (NET_INPUT_HISTORY - 1)] == s.partnerUsed[Snapshot(from)])
    ++from;
  if (from >= known) {
    Confirm(&s, known);
    return 0;
  }
  const uint32_t end = s.present;
  game = s.saved[Snapshot(from)];
  RestoreRecorder(s.marks[Snapshot(from)]);
  s.present = from;
  uint32_t rerun = 0;
  // The corrected past may leave play sooner: it then waits like any step outside play.
  // A re-run stops short of the end of a fade: that step is run, and an owner
  // may stop play before it, only as the present reaches it.
  while (s.present < end && !NextStepReachesBeyondTheRecord()) {
    RunOne(&s, true);
    ++rerun;
    if (s.gameEnded) break;
  }
  ++s.stats.rollbacks;
  s.stats.stepsRerun += rerun;
  s.stats.longestRerun = std::max(s.stats.longestRerun, rerun);
  Confirm(&s, std::min(s.exchange.partnerCount, s.present));
  return rerun;
}

void PumpRollback(RollbackSession* session) {
  RollbackSession& s = *session;
  NetMessage message;
  while (s.end == ROLLBACK_RUNNING && s.link && PollNetLink(s.link, 0, &message)) {
    if (s.link->isHost && s.link->messageFrom >= 0)
      TakeWatcherMessage(&s, s.link->messageFrom, message);
    else
      TakeMessage(&s, message);
  }
  if (s.end == ROLLBACK_RUNNING && s.link && s.link->state == NET_LINK_FAILED && !s.gameEnded) {
    if (!s.partnerLeft)
      Fail(&s, ROLLBACK_LINK_LOST, s.link->failureSaid);
    else if (s.exchange.partnerCount <= s.partnerLeftAt || s.present > s.partnerLeftAt)
      Fail(&s, ROLLBACK_LINK_LOST, Saying(NET_SAY_PARTNER_LEFT));
  }
  if (s.end == ROLLBACK_RUNNING && s.link && s.link->rejoins > s.rejoinsSeen) StartResume(&s);
  if (s.end == ROLLBACK_RUNNING && !RollbackResuming(s)) CorrectGuesses(&s);
}

bool RollbackDelivered(const RollbackSession& s) {
  if (!s.gameEnded) return false;
  if (s.link && s.link->isHost)
    for (int slot = 0; slot < NET_WATCHERS_MAX; ++slot) {
      const WatcherFeed& f = s.feeds[slot];
      if (s.link->watchers[slot] && f.serial != 0 && (f.transfer.state != RESUME_NONE || f.acked < s.playedTo))
        return false;
    }
  return s.exchange.partnerHas > s.endStep || (s.link && s.link->state != NET_LINK_READY);
}

bool RollbackNeedsLocalInput(const RollbackSession& s) {
  return !s.gameEnded && s.present + s.inputDelay >= s.exchange.localCount && CanAddLocalInput(s.exchange);
}

bool RollbackAtSharedPoint(const RollbackSession& s) {
  frameDelta = STEP_SECONDS;
  return !s.gameEnded && s.end == ROLLBACK_RUNNING && NextStepReachesBeyondTheRecord() &&
         s.present < s.exchange.partnerCount && s.confirmed == s.present;
}

void StopRollback(RollbackSession* session) {
  RollbackSession& s = *session;
  if (s.gameEnded) return;
  // The partner needs our input for this step to reach it and stop here too.
  while (s.exchange.localCount <= s.present && CanAddLocalInput(s.exchange))
    AddLocalInput(&s.exchange, TakeNetPadInput(&s.pad));
  EndPlay(&s, s.present);
}

void BeginRollbackFrame(RollbackSession* session, float frameSeconds) {
  RollbackSession& s = *session;
  PumpRollback(&s);
  if (s.end != ROLLBACK_RUNNING || s.gameEnded) return;
  if (RollbackWaitsForPartner(s) || RollbackResuming(s)) {
    s.owed = 0.0;   // the game stands still: nothing is owed for the wait
    return;
  }
  double seconds = std::min(std::max(static_cast<double>(frameSeconds), 0.0), static_cast<double>(MAX_FRAME_DELTA));
  // Ahead of the partner by more than the datagrams' flight explains: a
  // little slower, until the two stand level.
  const double oneWaySteps = (s.link ? NetLinkRoundTripMs(*s.link) : 0u) * 0.5 * STEPS_PER_SECOND / 1000.0;
  const double lead =
      static_cast<double>(s.exchange.localCount) - static_cast<double>(s.exchange.partnerCount) - oneWaySteps;
  if (lead > 1.5) {
    seconds *= 0.9;
    ++s.stats.stepsSlowed;
  }
  // However long the frames were and whatever a wait left owed, no frame
  // runs more steps than one clamped frame's: a hitch after a stall does not race.
  s.owed = std::min(s.owed + seconds, static_cast<double>(MAX_FRAME_DELTA));
}

bool RollbackStepDue(const RollbackSession& s) {
  return s.end == ROLLBACK_RUNNING && !s.gameEnded && !RollbackWaitsForPartner(s) && !RollbackResuming(s) &&
         s.owed >= STEP_SECONDS - 1e-6;
}

bool RunRollbackStep(RollbackSession* session) {
  RollbackSession& s = *session;
  if (!AdvanceOne(&s)) {
    // Waiting: real time owes nothing meanwhile, or the game would race to catch up.
    s.owed = std::min(s.owed, static_cast<double>(STEP_SECONDS));
    ++s.stats.framesWaited;
    return false;
  }
  s.owed = std::max(s.owed - STEP_SECONDS, 0.0);
  return true;
}

void EndRollbackFrame(RollbackSession* session) {
  RollbackSession& s = *session;
  switch (s.resume.state) {
    case RESUME_SENDING:
      SendResume(&s, s.resume, -1);
      ServeWatchers(&s);
      return;
    case RESUME_RECEIVING:
    case RESUME_ARRIVED:
      SendResumeAck(&s, false);
      return;
    default:
      break;
  }
  // Joined again: said until the host's inputs show it plays on too.
  if (s.resume.headerKnown && !s.link->isHost && s.exchange.partnerCount <= s.resume.header.step) SendResumeAck(&s, true);
  SendInputs(&s);
  if (s.link && s.link->isHost) ServeWatchers(&s);
}

int RunRollbackFrame(RollbackSession* session, float frameSeconds) {
  RollbackSession& s = *session;
  const uint32_t before = s.present;
  BeginRollbackFrame(&s, frameSeconds);
  while (RollbackStepDue(s) && RunRollbackStep(&s)) {
  }
  EndRollbackFrame(&s);
  return static_cast<int>(s.present - before);
}
