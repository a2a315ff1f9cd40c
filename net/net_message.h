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

constexpr uint16_t NET_PROTOCOL = 2;             // raised whenever a message or the datagram's checksum changes
constexpr uint16_t NET_DEFAULT_PORT = 27461;     // UDP; not registered by anything common
constexpr int NET_VERSION_MAX = 31;              // bytes of a game version string
constexpr int NET_INPUTS_MAX = 32;               // steps of input one datagram repeats
constexpr size_t NET_MESSAGE_MAX = 3 + 4 + 4 + 4 + 1 + 4 * NET_INPUTS_MAX;   // the largest, an input datagram

enum NetKind : uint8_t {
  NET_HELLO = 1,     // joiner to host: who I am
  NET_WELCOME = 2,   // host to joiner: accepted, with the game to play
  NET_REFUSE = 3,    // host to joiner: not accepted, and why
  NET_INPUTS = 4,    // both ways: a run of one player's step inputs
  NET_HASH = 5,      // both ways: the game state's hash at a step
  NET_CONTROL = 6,   // both ways: pause, abandon, leave
};

enum NetRefusal : uint8_t {
  NET_REFUSE_PROTOCOL = 1,   // another protocol number
  NET_REFUSE_VERSION = 2,    // another game version
  NET_REFUSE_DATA = 3,       // another data folder
  NET_REFUSE_STEP = 4,       // another simulation step length
  NET_REFUSE_BUSY = 5,       // the host already has a partner
  NET_REFUSAL_LAST = NET_REFUSE_BUSY,
};

enum NetControlKind : uint8_t {
  NET_CONTROL_PAUSE = 1,     // toggles the pause at the given step
  NET_CONTROL_ABANDON = 2,   // the game is abandoned at the given step
  NET_CONTROL_LEAVE = 3,     // the sender is closing
  NET_CONTROL_LAST = NET_CONTROL_LEAVE,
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
};
static_assert(std::is_trivially_copyable_v<NetMessage>);

// Appends the datagram of message to out. The message must be valid (as
// DecodeNetMessage would take it); the encoder does not check.
void EncodeNetMessage(const NetMessage& message, std::vector<uint8_t>* out);

// Decodes one whole datagram; false, with *message unspecified, when the bytes
// are not exactly one valid message.
bool DecodeNetMessage(const uint8_t* data, size_t size, NetMessage* message);

// "1.0.0" and the like: at most NET_VERSION_MAX printable characters.
bool SetNetVersion(NetIdentity* identity, const std::string& version);

// Why the host refused, naming both sides' versions when they differ.
NetSaying RefusalSaying(uint8_t refusal, const NetIdentity& host, const NetIdentity& joiner);
std::string DescribeRefusal(uint8_t refusal, const NetIdentity& host, const NetIdentity& joiner);   // in English

// The first refusal that applies to a joiner, or 0 when the two agree.
uint8_t CompareIdentities(const NetIdentity& host, const NetIdentity& joiner);
