#pragma once
// The messages two games exchange over the network.
//
// A datagram is two magic bytes "DM", a kind byte and the kind's fields,
// integers little-endian. Every datagram is untrusted input: DecodeNetMessage
// checks each length against the bytes received and refuses the datagram at
// the first problem, so junk, truncated and forged datagrams are dropped
// whole and never reach the game.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "net/net_words.h"

constexpr uint16_t NET_PROTOCOL = 3;             // raised whenever a message or the datagram's checksum changes
constexpr uint16_t NET_DEFAULT_PORT = 27461;     // UDP; not registered by anything common
constexpr int NET_VERSION_MAX = 31;              // bytes of a game version string
constexpr int NET_INPUTS_MAX = 32;               // steps of input one datagram repeats
// A piece of a game sent to a partner who joins again: small enough that a
// datagram with ENet's headers stays within one link datagram (ENet's 1392-byte MTU).
constexpr int NET_CHUNK_MAX = 1024;
// The largest game record or recording the host ever sends (the record is
// 55 KB; a recording grows by a few bytes a second).
constexpr uint32_t NET_TRANSFER_MAX = 4u << 20;
constexpr size_t NET_MESSAGE_MAX = 3 + 1 + 4 + 2 + NET_CHUNK_MAX;   // the largest, a chunk

enum NetKind : uint8_t {
  NET_HELLO = 1,     // joiner to host: who I am
  NET_WELCOME = 2,   // host to joiner: accepted, with the game to play
  NET_REFUSE = 3,    // host to joiner: not accepted, and why
  NET_INPUTS = 4,    // both ways: a run of one player's step inputs
  NET_HASH = 5,      // both ways: the game state's hash at a step
  NET_CONTROL = 6,   // both ways: pause, abandon, leave
  NET_RESUME = 7,    // host to a partner joining again: where play goes on, and what follows in chunks
  NET_CHUNK = 8,     // host to a partner joining again: a piece of the record or the recording
  NET_RESUME_ACK = 9,   // partner joining again (or a watcher) to host: what it has of both, and whether it plays
  NET_WATCH_HELLO = 10,   // watcher to host: who I am, and that I only watch
  NET_WATCH_INPUTS = 11,  // host to watcher: both players' confirmed inputs for a run of steps
  NET_WATCH_ACK = 12,     // watcher to host: the steps of inputs it holds
};

// What a WELCOME lets the joiner into.
enum NetJoinKind : uint8_t {
  NET_JOIN_NEW = 0,      // a game from its first step
  NET_JOIN_AGAIN = 1,    // the game the partner dropped out of: a RESUME follows
  NET_JOIN_WATCH = 2,    // a watcher of the game in play: a RESUME follows, then the inputs
  NET_JOIN_KIND_LAST = NET_JOIN_WATCH,
};

// The two things a partner joining again is sent.
enum NetTransferPart : uint8_t {
  NET_PART_RECORD = 0,      // the game record as the resume step began
  NET_PART_RECORDING = 1,   // the recording of the game so far, as a replay file
  NET_PART_COUNT = 2,
};

enum NetRefusal : uint8_t {
  NET_REFUSE_PROTOCOL = 1,   // another protocol number
  NET_REFUSE_VERSION = 2,    // another game version
  NET_REFUSE_DATA = 3,       // another data folder
  NET_REFUSE_STEP = 4,       // another simulation step length
  NET_REFUSE_BUSY = 5,       // the host already has a partner
  NET_REFUSE_WATCHERS_FULL = 6,     // a watcher: the game has all the watchers it takes
  NET_REFUSE_NOTHING_TO_WATCH = 7,  // a watcher: no game in play yet
  NET_REFUSAL_LAST = NET_REFUSE_NOTHING_TO_WATCH,
};

enum NetControlKind : uint8_t {
  NET_CONTROL_PAUSE = 1,     // toggles the pause at the given step
  NET_CONTROL_ABANDON = 2,   // the game is abandoned at the given step
  NET_CONTROL_LEAVE = 3,     // the sender is closing; to a watcher: play went up to the given step (not run)
  NET_CONTROL_LET_GO = 4,    // host to watcher: it fell too far behind and is let go
  NET_CONTROL_LAST = NET_CONTROL_LET_GO,
};

// Who a game is: both sides must agree on all of it before play.
struct NetIdentity {
  uint16_t protocol;
  char version[NET_VERSION_MAX + 1];   // NUL-terminated, printable ASCII
  uint64_t dataHash;                   // of the data folder's files
  uint32_t stepMicros;                 // the simulation step, microseconds
};

struct NetGameSetup {
  uint32_t seed;         // the random generator's seed
  uint8_t difficulty;    // 0 easy, 1 normal, 2 hard
  uint8_t firstStage;    // 1..4
  uint8_t inputDelay;    // steps between a key and the step it acts in
  uint8_t joinKind;      // a NetJoinKind
};

// Where a game dropped by the partner goes on: the record of that step and
// the recording up to it follow in chunks, each checked against these.
struct NetResume {
  uint32_t step;            // the network step both had confirmed: play goes on from here
  uint32_t recordingRun;    // steps at the recording's end held back in a run, not in its file
  uint8_t stage;            // the stage to load before the record is taken (0 none)
  uint32_t playStart;       // the step the stage's play began, as the host's owner noted it (reports)
  uint32_t size[NET_PART_COUNT];   // bytes of each part; a recording of 0 when none runs
  uint32_t sum[NET_PART_COUNT];    // FNV-1a of each part's bytes
  uint32_t recordHash;      // HashGameRecord of the record, the hash both games share
};

struct NetChunk {
  uint8_t part;             // a NetTransferPart
  uint32_t offset;
  uint16_t length;          // 1..NET_CHUNK_MAX
  uint8_t bytes[NET_CHUNK_MAX];
};

// Both players' inputs for steps firstStep .. firstStep + count - 1, hero 1's then hero 2's of each.
struct NetWatchInputs {
  uint32_t firstStep;
  uint8_t count;                        // 1..NET_INPUTS_MAX
  uint32_t inputs[2 * NET_INPUTS_MAX];
};

struct NetResumeAck {
  uint32_t step;                   // the resume step it answers
  uint32_t have[NET_PART_COUNT];   // bytes of each part held, from the start without a gap
  uint8_t playing;                 // 1: all arrived, checked and taken: the host may play on
};

// One player's inputs for steps firstStep .. firstStep + count - 1, and the
// newest step of the receiver's inputs the sender has (so the receiver can stop
// repeating older ones).
struct NetInputs {
  uint32_t ackStep;
  uint32_t sent;                    // input datagrams the sender has sent, this one included: the receiver counts the lost
  uint32_t firstStep;
  uint8_t count;                    // 1..NET_INPUTS_MAX
  uint32_t inputs[NET_INPUTS_MAX];  // one player's step input, as the game packs it
};

struct NetMessage {
  NetKind kind;
  NetIdentity identity;   // HELLO, WELCOME; REFUSE carries the host's
  NetGameSetup setup;     // WELCOME
  uint8_t refusal;        // REFUSE: a NetRefusal
  NetInputs inputs;       // INPUTS
  uint32_t step;          // HASH, CONTROL
  uint64_t hash;          // HASH
  uint8_t control;        // CONTROL: a NetControlKind
  NetResume resume;       // RESUME
  NetChunk chunk;         // CHUNK
  NetResumeAck resumeAck; // RESUME_ACK
  NetWatchInputs watchInputs;   // WATCH_INPUTS; WATCH_ACK's count is step
};
static_assert(std::is_trivially_copyable_v<NetMessage>);

// Appends the datagram of message to out. The message must be valid (as
// DecodeNetMessage would take it); the encoder does not check.
void EncodeNetMessage(const NetMessage& message, std::vector<uint8_t>* out);

// Decodes one whole datagram; false, with *message unspecified, when the bytes
// are not exactly one valid message.
bool DecodeNetMessage(const uint8_t* data, size_t size, NetMessage* message);

// FNV-1a over bytes: what a transferred part is checked against.
uint32_t TransferSum(const uint8_t* data, size_t size);

// "1.0.0" and the like: at most NET_VERSION_MAX printable characters.
bool SetNetVersion(NetIdentity* identity, const std::string& version);

// Why the host refused, naming both sides' versions when they differ.
NetSaying RefusalSaying(uint8_t refusal, const NetIdentity& host, const NetIdentity& joiner);
std::string DescribeRefusal(uint8_t refusal, const NetIdentity& host, const NetIdentity& joiner);   // in English

// The first refusal that applies to a joiner, or 0 when the two agree.
uint8_t CompareIdentities(const NetIdentity& host, const NetIdentity& joiner);
