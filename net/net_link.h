#pragma once
// One connection between two games over ENet: the host waits for one partner,
// the joiner connects to it. Nothing of play goes reliably: the joiner
// repeats its HELLO until answered, step inputs go unreliable and sequenced,
// each datagram repeating the inputs the partner has not yet acknowledged, so
// a lost datagram costs nothing but the next one; hashes and controls go
// unsequenced. A partner is gone only after NET_SILENCE_LIMIT_MS with nothing
// at all from him: ENet's own retries never end a game. Every datagram
// carries ENet's CRC-32, so one damaged on the way is dropped before it is
// read; both sides must check it alike, which the protocol number says.
#include <cstdint>
#include <string>

#include "net/name_lookup.h"
#include "net/net_message.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

constexpr uint8_t NET_CHANNEL_CONTROL = 0;   // handshake, hashes, controls
constexpr uint8_t NET_CHANNEL_INPUTS = 1;    // unreliable, sequenced
constexpr uint32_t NET_SILENCE_LIMIT_MS = 5000;   // a partner silent this long has gone
constexpr uint8_t NET_INPUT_DELAY_AUTO = 0xff;    // a host's setup: choose the delay from the round trip
constexpr uint32_t NET_REJOIN_LIMIT_MS = 60000;   // a partner lost in play may join again this long
// A second joiner is held this long before it is told the host is busy: a
// partner whose game was killed and started again is still "the partner"
// until his silence runs out, and must not be turned away meanwhile.
constexpr uint32_t NET_CANDIDATE_HOLD_MS = 2000;
constexpr int NET_WATCHERS_MAX = 4;       // watchers a host takes beside its partner
constexpr int NET_PENDING_MAX = 4;        // connections not yet said who they are

enum NetLinkState : uint8_t {
  NET_LINK_CLOSED = 0,
  NET_LINK_WAITING,      // host: no partner yet; joiner: connecting
  NET_LINK_LOOKING_UP,   // joiner: the host's name is being looked up
  NET_LINK_HANDSHAKE,    // connected, identities not yet agreed
  NET_LINK_READY,        // agreed: play may start
  NET_LINK_FAILED,       // refused, gone or timed out: failure says why
  NET_LINK_PARTNER_LOST, // host: the partner went without a word in play; it may join again until the limit
};

// Lives from OpenNetHost/OpenNetJoin to CloseNetLink.
struct NetLink {
  ENetHost* host;
  ENetPeer* peer;             // the partner, once connected
  bool isHost;
  NetLinkState state;
  NetIdentity self;           // what this game is
  NetIdentity partner;        // what the partner said it is
  NetGameSetup setup;         // chosen by the host, learnt by the joiner
  uint32_t lastHeardMs;       // enet_time_get() of the partner's last message
  uint32_t lastHelloMs;       // joiner: when its HELLO last went
  std::string failure;        // why the link failed, in English
  NetSaying failureSaid;      // the same, for the window to say in the game's language
  std::string refused;        // host: why it last turned a joiner away (and waited on), in English
  bool autoDelay;             // host: setup.inputDelay is chosen from the round trip when a joiner says HELLO
  uint32_t delayRoundTripMs;  // host: the round trip it was chosen for (auto only)
  uint32_t inputsSent;        // input datagrams sent to the partner
  uint32_t inputsHeard;       // the partner's taken here
  uint32_t partnerSent;       // the most the partner said it had sent
  NameLookup lookup;          // joiner: the host's name, until it is found
  uint16_t joinPort;          // joiner: the port to connect to once it is
  bool holdsForRejoin;        // host: a partner lost now may join again (the game is in play)
  uint32_t rejoinLimitMs;     // host: how long he may take (NET_REJOIN_LIMIT_MS unless the owner says otherwise)
  uint32_t lostAtMs;          // host: when the partner was lost (PARTNER_LOST)
  NetSaying lostSaid;         // host: how he went, said if he does not come back
  uint32_t rejoins;           // host: partners taken back into the game
  ENetPeer* candidate;        // host: a second joiner, held while the partner may be the one gone
  uint32_t candidateSinceMs;
  bool watching;              // joiner: this game only watches (it says WATCH_HELLO)
  bool acceptsWatchers;       // host: a game is in play that watchers may join
  ENetPeer* watchers[NET_WATCHERS_MAX];
  uint32_t watcherSerial[NET_WATCHERS_MAX];   // host: raised each time a slot takes a new watcher
  ENetPeer* pending[NET_PENDING_MAX];         // host: connected beside the partner, not yet said who they are
  int messageFrom;            // host: who sent the message PollNetLink handed back: -1 the partner, else a watcher's slot
};

// Splits "host", "host:port" or "[v6]:port"; false with a message when malformed.
// said, when given, gets the error as a saying for the window.
bool ParseNetAddress(const std::string& text, std::string* host, uint16_t* port, std::string* error,
                     NetSaying* said = nullptr);

// The input delay for a round trip: the steps a datagram's one-way flight
// takes, and one more, within 1 to NET_INPUT_DELAY_LIMIT.
constexpr uint32_t NET_INPUT_DELAY_LIMIT = 8;
uint8_t InputDelayForRoundTrip(uint32_t roundTripMs, uint32_t stepMicros);

// Binds bindAddress (a name or a numeric address; empty for every address) at port (0: any).
// A setup.inputDelay of NET_INPUT_DELAY_AUTO is chosen at the handshake.
bool OpenNetHost(NetLink* link, const NetIdentity& self, const NetGameSetup& setup, const std::string& bindAddress,
                 uint16_t port, std::string* error, NetSaying* said = nullptr);
// OpenNetJoin for a game that only watches the host's game in play.
bool OpenNetWatch(NetLink* link, const NetIdentity& self, const std::string& host, uint16_t port, std::string* error,
                  NetSaying* said = nullptr);
// A host name is looked up without blocking: the link is LOOKING_UP until
// PollNetLink finds it (then WAITING) or fails it as not found.
bool OpenNetJoin(NetLink* link, const NetIdentity& self, const std::string& host, uint16_t port, std::string* error,
                 NetSaying* said = nullptr);

// The port the host is bound to (after OpenNetHost with port 0).
uint16_t NetLinkPort(const NetLink& link);

// ENet's estimate of the round trip to the partner, ms; 0 without one.
uint32_t NetLinkRoundTripMs(const NetLink& link);
// The partner's input datagrams that never arrived (or arrived too late to be taken).
uint32_t NetLinkDatagramsLost(const NetLink& link);
// Bytes this end has sent and received since the link opened, ENet's headers
// and acknowledgements included (the partner's and every watcher's together).
void NetLinkTraffic(const NetLink& link, uint64_t* sent, uint64_t* received);
// Sends a message to the partner on the channel its kind belongs to.
void SendNetMessage(NetLink* link, const NetMessage& message);

// Host: sends to the watcher in slot (nothing when the slot is empty).
void SendToWatcher(NetLink* link, int slot, const NetMessage& message);
// Host: lets the watcher in slot go (after what was sent to it has gone out).
void DropWatcher(NetLink* link, int slot);

// Runs the connection for up to waitMs and hands back the next game message
// (INPUTS, HASH, CONTROL) when one came; handshake messages are handled here.
// Sets the state to FAILED with failure set when the partner refuses, leaves
// or stays silent for NET_SILENCE_LIMIT_MS.
bool PollNetLink(NetLink* link, uint32_t waitMs, NetMessage* message);

// Host, PARTNER_LOST: the milliseconds the partner has left to join again.
uint32_t NetRejoinMsLeft(const NetLink& link);

// Disconnects once what was sent has arrived (at most waitMs), then frees everything.
void CloseNetLinkGently(NetLink* link, uint32_t waitMs);
// Says goodbye when connected and frees everything; safe on a closed link.
void CloseNetLink(NetLink* link);
