#include "net/net_link.h"

#include <enet/enet.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t CHANNEL_COUNT = 2;
// ENet's own give-up on an unacknowledged reliable command: far beyond the
// silence limit, so that only silence ends a game. On a lossy link ENet's
// retries back off to seconds apart while inputs still flow both ways.
constexpr uint32_t LINK_LAYER_PATIENCE_MS = 10u * 60u * 1000u;
// The first retry of a connection's first command: ENet's 500 ms would leave
// a lossy link only three tries within the silence limit.
constexpr uint32_t FIRST_ROUND_TRIP_MS = 100;
constexpr uint32_t CONNECTION_RETRY_MAX_MS = 400;
constexpr uint32_t HELLO_REPEAT_MS = 250;   // a joiner's HELLO, until it is answered
constexpr int LEAVE_COPIES = 3;

// Milliseconds from then to now on ENet's clock (which wraps).
uint32_t Since(uint32_t then) { return enet_time_get() - then; }

// ENet is initialised once per process, on the first link, and left to exit.
bool StartEnet(std::string* error) {
  static int started = 0;   // 0 not tried, 1 running, -1 failed
  if (started == 0) {
    started = enet_initialize() == 0 ? 1 : -1;
    if (started == 1) std::atexit(enet_deinitialize);
  }
  if (started < 0) *error = SayInEnglish(Saying(NET_SAY_NO_NETWORK));
  return started > 0;
}

void Fail(NetLink* link, const NetSaying& why) {
  if (link->state == NET_LINK_FAILED) return;
  link->state = NET_LINK_FAILED;
  link->failure = SayInEnglish(why);
  link->failureSaid = why;
}

// An error of an opening, in English and as a saying.
bool Refuse(const NetSaying& why, std::string* error, NetSaying* said) {
  *error = SayInEnglish(why);
  if (said) *said = why;
  return false;
}

bool Resolve(const std::string& host, uint16_t port, ENetAddress* address, std::string* error) {
  address->port = port;
  if (host.empty()) {
    address->host = ENET_HOST_ANY;
    return true;
  }
  if (enet_address_set_host(address, host.c_str()) != 0) {
    *error = SayInEnglish(Saying(NET_SAY_NAME_NOT_FOUND, host));
    return false;
  }
  return true;
}

// A peer's link layer set for play: no give-up of ENet's own, and no
// unreliable datagram held back by ENet's throttle when the link turns bad.
void PatientPeer(ENetPeer* peer) {
  enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, LINK_LAYER_PATIENCE_MS, LINK_LAYER_PATIENCE_MS);
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

// A peer that is on its way out (refused, or one too many) goes within the silence limit.
void ShortLivedPeer(ENetPeer* peer) { enet_peer_timeout(peer, 0, NET_SILENCE_LIMIT_MS, NET_SILENCE_LIMIT_MS); }

// ENet doubles the wait before each retry of a reliable command. While a
// connection is being made that leaves a lossy link too few tries within the
// silence limit (at 30 % loss each way, one connection in thirty failed), so
// the retries of a connection's own commands keep a steady pace.
void HurryConnections(ENetHost* host) {
  for (size_t k = 0; k < host->peerCount; ++k) {
    ENetPeer& peer = host->peers[k];
    if (peer.state != ENET_PEER_STATE_CONNECTING && peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) continue;
    for (ENetList* list : {&peer.sentReliableCommands, &peer.outgoingCommands})
      for (ENetListIterator at = enet_list_begin(list); at != enet_list_end(list); at = enet_list_next(at)) {
        ENetOutgoingCommand* command = reinterpret_cast<ENetOutgoingCommand*>(at);
        if (command->roundTripTimeout > CONNECTION_RETRY_MAX_MS) command->roundTripTimeout = CONNECTION_RETRY_MAX_MS;
      }
  }
}

// Free peer slots start their next connection with quick first retries.
void PrimeFreePeers(ENetHost* host) {
  for (size_t k = 0; k < host->peerCount; ++k)
    if (host->peers[k].state == ENET_PEER_STATE_DISCONNECTED) host->peers[k].roundTripTime = FIRST_ROUND_TRIP_MS;
}

void SendTo(ENetHost* host, ENetPeer* peer, const NetMessage& message) {
  std::vector<uint8_t> bytes;
  EncodeNetMessage(message, &bytes);
  // Only the last words go reliably: a refusal and a goodbye, each followed
  // by a disconnect that must not overtake them. Every other message is
  // repeated or made good by the next one, so that nothing of play waits on
  // a retry.
  const bool inputs = message.kind == NET_INPUTS;
  const bool leave = message.kind == NET_CONTROL && message.control == NET_CONTROL_LEAVE;
  const bool reliable = message.kind == NET_REFUSE || leave;
  // A goodbye also goes unsequenced, in case the reliable one is still being retried when the link closes.
  const int copies = leave ? LEAVE_COPIES : 1;
  for (int copy = 0; copy < copies; ++copy) {
    const uint32_t flags = reliable && copy == 0 ? ENET_PACKET_FLAG_RELIABLE
                           : inputs              ? 0
                                                 : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return;
    if (enet_peer_send(peer, inputs ? NET_CHANNEL_INPUTS : NET_CHANNEL_CONTROL, packet) != 0) {
      enet_packet_destroy(packet);
      return;
    }
  }
  // Out now rather than at the next service: a step's input is late by a frame otherwise.
  enet_host_flush(host);
}

void Send(NetLink* link, const NetMessage& message) {
  if (!link->peer) return;
  if (message.kind != NET_INPUTS) {
    SendTo(link->host, link->peer, message);
    return;
  }
  NetMessage counted = message;
  counted.inputs.sent = ++link->inputsSent;
  SendTo(link->host, link->peer, counted);
}

void SendHello(NetLink* link) {
  NetMessage hello{};
  hello.kind = link->watching ? NET_WATCH_HELLO : NET_HELLO;
  hello.identity = link->self;
  Send(link, hello);
  link->lastHelloMs = enet_time_get();
}

// Anything at all from the partner: a message of ours, or ENet's
// acknowledgement of what we sent (its pings while no message flows).
uint32_t SilenceMs(const NetLink& link) {
  const uint32_t sinceMessage = Since(link.lastHeardMs);
  if (!link.peer || link.peer->state != ENET_PEER_STATE_CONNECTED) return sinceMessage;
  const uint32_t sinceAck = Since(link.peer->lastReceiveTime);
  return sinceAck < sinceMessage ? sinceAck : sinceMessage;
}

// The joiner's connection, once the host's address is known.
bool Connect(NetLink* link) {
  ENetAddress address{};
  address.host = link->lookup.address;
  address.port = link->joinPort;
  link->peer = enet_host_connect(link->host, &address, CHANNEL_COUNT, 0);
  if (!link->peer) return false;
  // Nobody at the address is said within the silence limit, not ENet's half minute.
  ShortLivedPeer(link->peer);
  link->peer->roundTripTime = FIRST_ROUND_TRIP_MS;
  link->state = NET_LINK_WAITING;
  link->lastHeardMs = enet_time_get();
  return true;
}

// The joiner's lookup of the host's name, while it lasts.
void FollowLookup(NetLink* link) {
  const NameLookupState lookup = CheckNameLookup(&link->lookup);
  if (lookup == NAME_LOOKUP_FOUND && !Connect(link))
    Fail(link, Saying(NET_SAY_CANNOT_CONNECT, link->lookup.name));
  else if (lookup == NAME_LOOKUP_NOT_FOUND)
    Fail(link, Saying(NET_SAY_NAME_NOT_FOUND, link->lookup.name));
}

// The host's side of the handshake: the first HELLO decides.
void HostHears(NetLink* link, const NetMessage& message) {
  NetMessage answer{};
  answer.identity = link->self;
  if (message.kind == NET_WATCH_HELLO && (link->state == NET_LINK_HANDSHAKE || link->state == NET_LINK_PARTNER_LOST)) {
    // No game in play to watch (or it stands still): the watcher goes, the host waits on.
    answer.kind = NET_REFUSE;
    answer.refusal = NET_REFUSE_NOTHING_TO_WATCH;
    Send(link, answer);
    ShortLivedPeer(link->peer);
    enet_peer_disconnect_later(link->peer, 0);
    link->peer = nullptr;
    if (link->state == NET_LINK_HANDSHAKE) link->state = NET_LINK_WAITING;
    return;
  }
  if (message.kind != NET_HELLO) return;
  if (link->state == NET_LINK_READY) {
    // The joiner repeats its HELLO until it hears our WELCOME: that was lost.
    answer.kind = NET_WELCOME;
    answer.setup = link->setup;
    Send(link, answer);
    return;
  }
  const bool again = link->state == NET_LINK_PARTNER_LOST;
  if (link->state != NET_LINK_HANDSHAKE && !again) return;
  link->partner = message.identity;
  const uint8_t refusal = CompareIdentities(link->self, message.identity);
  if (refusal != 0) {
    answer.kind = NET_REFUSE;
    answer.refusal = refusal;
    Send(link, answer);
    // That joiner goes; the host waits on for one that fits.
    ShortLivedPeer(link->peer);
    enet_peer_disconnect_later(link->peer, 0);
    link->peer = nullptr;
    if (!again) link->state = NET_LINK_WAITING;
    link->refused = SayInEnglish(RefusalSaying(refusal, link->self, message.identity));
    return;
  }
  if (again) {
    // The game goes on with the delay it has; the session sends where it stands.
    link->setup.joinKind = NET_JOIN_AGAIN;
    answer.kind = NET_WELCOME;
    answer.setup = link->setup;
    Send(link, answer);
    link->state = NET_LINK_READY;
    link->lastHeardMs = enet_time_get();
    ++link->rejoins;
    return;
  }
  if (link->autoDelay) {
    // The round trip as ENet measured it over the connection's own handshake.
    link->delayRoundTripMs = link->peer->roundTripTime;
    link->setup.inputDelay = InputDelayForRoundTrip(link->delayRoundTripMs, link->self.stepMicros);
  }
  answer.kind = NET_WELCOME;
  answer.setup = link->setup;
  Send(link, answer);
  link->state = NET_LINK_READY;
}

// The partner went without a word while the game was in play: the host
// holds the game for him, and a joiner already knocking is heard first.
void LosePartner(NetLink* link, const NetSaying& why) {
  if (link->peer) enet_peer_reset(link->peer);
  link->peer = link->candidate;
  link->candidate = nullptr;
  link->state = NET_LINK_PARTNER_LOST;
  link->lostAtMs = enet_time_get();
  link->lostSaid = why;
  link->lastHeardMs = enet_time_get();
}

// The partner has gone: held for a comeback when the game allows, else the link fails.
void PartnerGone(NetLink* link, const NetSaying& why) {
  if (link->isHost && link->holdsForRejoin && link->rejoinLimitMs > 0 && link->state == NET_LINK_READY)
    LosePartner(link, why);
  else
    Fail(link, why);
}

int SlotOf(ENetPeer* const* peers, int count, const ENetPeer* peer) {
  for (int k = 0; k < count; ++k)
    if (peers[k] && peers[k] == peer) return k;
  return -1;
}

void Refuse(NetLink* link, ENetPeer* peer, uint8_t refusal) {
  NetMessage answer{};
  answer.kind = NET_REFUSE;
  answer.refusal = refusal;
  answer.identity = link->self;
  ShortLivedPeer(peer);
  SendTo(link->host, peer, answer);
  enet_peer_disconnect_later(peer, 0);
}

// One too many players: told so, then let go.
void TurnAway(NetLink* link, ENetPeer* peer) { Refuse(link, peer, NET_REFUSE_BUSY); }

// A connection beside the partner has said who it is: a watcher is taken
// while there is room and a game in play; a player is the partner come back
// (held while the partner may be the one gone) or one too many.
void PendingHears(NetLink* link, int pending, const NetMessage& message) {
  ENetPeer* peer = link->pending[pending];
  if (message.kind == NET_WATCH_HELLO) {
    link->pending[pending] = nullptr;
    const uint8_t refusal = CompareIdentities(link->self, message.identity);
    if (refusal != 0) {
      Refuse(link, peer, refusal);
      return;
    }
    if (!link->acceptsWatchers || link->state != NET_LINK_READY) {
      Refuse(link, peer, NET_REFUSE_NOTHING_TO_WATCH);
      return;
    }
    int free = -1;
    for (int k = 0; k < NET_WATCHERS_MAX && free < 0; ++k)
      if (!link->watchers[k]) free = k;
    if (free < 0) {
      Refuse(link, peer, NET_REFUSE_WATCHERS_FULL);
      return;
    }
    link->watchers[free] = peer;
    ++link->watcherSerial[free];
    NetMessage answer{};
    answer.kind = NET_WELCOME;
    answer.identity = link->self;
    answer.setup = link->setup;
    answer.setup.joinKind = NET_JOIN_WATCH;
    SendTo(link->host, peer, answer);
    return;
  }
  if (message.kind != NET_HELLO) return;
  link->pending[pending] = nullptr;
  if (link->holdsForRejoin && link->state == NET_LINK_READY && !link->candidate) {
    link->candidate = peer;
    link->candidateSinceMs = enet_time_get();
    return;
  }
  TurnAway(link, peer);
}

// A watcher repeats its hello until it hears the welcome: that was lost.
void WatcherHears(NetLink* link, int slot, const NetMessage& message) {
  if (message.kind != NET_WATCH_HELLO) return;
  NetMessage answer{};
  answer.kind = NET_WELCOME;
  answer.identity = link->self;
  answer.setup = link->setup;
  answer.setup.joinKind = NET_JOIN_WATCH;
  SendTo(link->host, link->watchers[slot], answer);
}

void JoinerHears(NetLink* link, const NetMessage& message) {
  if (link->state != NET_LINK_HANDSHAKE) return;
  if (message.kind == NET_WELCOME) {
    link->partner = message.identity;
    link->setup = message.setup;
    link->state = NET_LINK_READY;
  } else if (message.kind == NET_REFUSE) {
    link->partner = message.identity;
    Fail(link, RefusalSaying(message.refusal, message.identity, link->self));
  }
}

}  // namespace

bool ParseNetAddress(const std::string& text, std::string* host, uint16_t* port, std::string* error,
                     NetSaying* said) {
  *port = NET_DEFAULT_PORT;
  std::string portText;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) {
      return Refuse(Saying(NET_SAY_NO_BRACKET, text), error, said);
    }
    *host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') {
        return Refuse(Saying(NET_SAY_AFTER_BRACKET, text), error, said);
      }
      portText = text.substr(close + 2);
      if (portText.empty()) {
        return Refuse(Saying(NET_SAY_NO_PORT, text), error, said);
      }
    }
  } else {
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
      *host = text;   // a bare IPv6 address
    } else if (colon != std::string::npos) {
      *host = text.substr(0, colon);
      portText = text.substr(colon + 1);
      if (portText.empty()) {
        return Refuse(Saying(NET_SAY_NO_PORT, text), error, said);
      }
    } else {
      *host = text;
    }
  }
  if (host->empty()) {
    return Refuse(Saying(NET_SAY_NO_HOST, text), error, said);
  }
  if (!portText.empty()) {
    char* end = nullptr;
    const long value = std::strtol(portText.c_str(), &end, 10);
    if (*end != '\0' || value < 1 || value > 65535 || portText[0] == '+' || portText[0] == '-') {
      return Refuse(Saying(NET_SAY_BAD_PORT, portText), error, said);
    }
    *port = static_cast<uint16_t>(value);
  }
  return true;
}

bool OpenNetHost(NetLink* link, const NetIdentity& self, const NetGameSetup& setup, const std::string& bindAddress,
                 uint16_t port, std::string* error, NetSaying* said) {
  *link = NetLink{};
  if (!StartEnet(error)) return Refuse(Saying(NET_SAY_NO_NETWORK), error, said);
  ENetAddress address;
  if (!Resolve(bindAddress, port, &address, error)) return Refuse(Saying(NET_SAY_NAME_NOT_FOUND, bindAddress), error, said);
  // A spare slot: a joiner turned away, or one too many, is still answered while it goes.
  link->host = enet_host_create(&address, 2 + NET_WATCHERS_MAX + NET_PENDING_MAX, CHANNEL_COUNT, 0, 0);
  if (!link->host) return Refuse(Saying(NET_SAY_PORT_TAKEN, std::to_string(port)), error, said);
  link->host->checksum = enet_crc32;
  PrimeFreePeers(link->host);
  link->isHost = true;
  link->rejoinLimitMs = NET_REJOIN_LIMIT_MS;
  link->self = self;
  link->setup = setup;
  link->autoDelay = setup.inputDelay == NET_INPUT_DELAY_AUTO;
  if (link->autoDelay) link->setup.inputDelay = 1;
  link->state = NET_LINK_WAITING;
  link->lastHeardMs = enet_time_get();
  return true;
}

bool OpenNetJoin(NetLink* link, const NetIdentity& self, const std::string& host, uint16_t port, std::string* error,
                 NetSaying* said) {
  *link = NetLink{};
  if (!StartEnet(error)) return Refuse(Saying(NET_SAY_NO_NETWORK), error, said);
  link->host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
  if (!link->host) return Refuse(Saying(NET_SAY_CANNOT_OPEN), error, said);
  link->host->checksum = enet_crc32;
  link->self = self;
  link->joinPort = port;
  link->lastHeardMs = enet_time_get();
  link->state = NET_LINK_LOOKING_UP;
  StartNameLookup(&link->lookup, host);
  if (CheckNameLookup(&link->lookup) == NAME_LOOKUP_FOUND && !Connect(link)) {
    CloseNetLink(link);
    return Refuse(Saying(NET_SAY_CANNOT_CONNECT, host), error, said);
  }
  return true;
}

uint8_t InputDelayForRoundTrip(uint32_t roundTripMs, uint32_t stepMicros) {
  if (stepMicros == 0) return 1;
  const uint64_t oneWayMicros = static_cast<uint64_t>(roundTripMs) * 1000 / 2;
  const uint64_t steps = 1 + (oneWayMicros + stepMicros - 1) / stepMicros;
  return static_cast<uint8_t>(steps > NET_INPUT_DELAY_LIMIT ? NET_INPUT_DELAY_LIMIT : steps);
}

uint16_t NetLinkPort(const NetLink& link) { return link.host ? link.host->address.port : 0; }

void SendNetMessage(NetLink* link, const NetMessage& message) { Send(link, message); }

bool PollNetLink(NetLink* link, uint32_t waitMs, NetMessage* message) {
  if (!link->host || link->state == NET_LINK_FAILED || link->state == NET_LINK_CLOSED) return false;
  if (link->state == NET_LINK_LOOKING_UP) {
    FollowLookup(link);
    if (link->state == NET_LINK_LOOKING_UP) {
      // The wait asked for, on a socket nobody is connected to yet: the caller's loop keeps its pace.
      ENetEvent ignored;
      enet_host_service(link->host, &ignored, waitMs);
      return false;
    }
  }
  ENetEvent event;
  uint32_t wait = waitMs;
  while (enet_host_service(link->host, &event, wait) > 0) {
    wait = 0;   // after the first event, take only what is already there
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (link->isHost && link->peer && event.peer != link->peer) {
          // The partner in play may be the one knocking again, his old game
          // dead and not yet silent long enough: held until that is known.
          // Who it is (a watcher, the partner again, one too many) it says in its hello.
          int room = -1;
          for (int k = 0; k < NET_PENDING_MAX && room < 0; ++k)
            if (!link->pending[k]) room = k;
          if (room >= 0) {
            link->pending[room] = event.peer;
            PatientPeer(event.peer);
            break;
          }
          // One partner only: the one too many is told so, then let go.
          TurnAway(link, event.peer);
          break;
        }
        link->peer = event.peer;
        if (link->state != NET_LINK_PARTNER_LOST) link->state = NET_LINK_HANDSHAKE;
        link->lastHeardMs = enet_time_get();
        PatientPeer(link->peer);
        if (!link->isHost) SendHello(link);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer == link->candidate) link->candidate = nullptr;
        for (ENetPeer*& peer : link->pending)
          if (peer == event.peer) peer = nullptr;
        for (ENetPeer*& peer : link->watchers)
          if (peer == event.peer) peer = nullptr;
        if (event.peer != link->peer) break;
        link->peer = nullptr;
        if (link->state == NET_LINK_PARTNER_LOST) break;   // one who came back and went again
        if (link->state != NET_LINK_FAILED) {
          if (link->state == NET_LINK_WAITING && !link->isHost)
            Fail(link, Saying(NET_SAY_NOBODY_ANSWERED));
          else
            PartnerGone(link, Saying(NET_SAY_PARTNER_GONE));
        }
        if (link->state == NET_LINK_PARTNER_LOST) break;
        return false;
      case ENET_EVENT_TYPE_RECEIVE: {
        NetMessage received;
        const bool fromPartner = event.peer == link->peer;
        const bool valid = DecodeNetMessage(event.packet->data, event.packet->dataLength, &received);
        enet_packet_destroy(event.packet);
        if (valid && event.peer == link->candidate && received.kind == NET_HELLO &&
            Since(link->candidateSinceMs) >= NET_CANDIDATE_HOLD_MS && SilenceMs(*link) < NET_CANDIDATE_HOLD_MS / 2) {
          // The partner plays on: this one is a second joiner after all.
          TurnAway(link, link->candidate);
          link->candidate = nullptr;
          break;
        }
        if (valid && link->isHost && !fromPartner) {
          const int pending = SlotOf(link->pending, NET_PENDING_MAX, event.peer);
          if (pending >= 0) {
            PendingHears(link, pending, received);
            break;
          }
          const int watcher = SlotOf(link->watchers, NET_WATCHERS_MAX, event.peer);
          if (watcher >= 0) {
            if (received.kind == NET_WATCH_HELLO) {
              WatcherHears(link, watcher, received);
              break;
            }
            if (received.kind == NET_WATCH_ACK || received.kind == NET_RESUME_ACK) {
              link->messageFrom = watcher;
              *message = received;
              return true;
            }
            break;
          }
        }
        if (!fromPartner || !valid) break;   // junk is dropped whole
        link->messageFrom = -1;
        link->lastHeardMs = enet_time_get();
        if (link->isHost && (received.kind == NET_HELLO || received.kind == NET_WATCH_HELLO)) {
          HostHears(link, received);
          break;
        }
        if (link->state == NET_LINK_HANDSHAKE) {
          if (!link->isHost) JoinerHears(link, received);
          break;
        }
        if (link->state != NET_LINK_READY) break;
        if (received.kind == NET_INPUTS) {
          ++link->inputsHeard;
          if (received.inputs.sent > link->partnerSent) link->partnerSent = received.inputs.sent;
        }
        if (received.kind == NET_INPUTS || received.kind == NET_HASH || received.kind == NET_CONTROL ||
            received.kind == NET_RESUME || received.kind == NET_CHUNK || received.kind == NET_RESUME_ACK ||
            received.kind == NET_WATCH_INPUTS) {
          if (received.kind == NET_CONTROL && received.control == NET_CONTROL_LEAVE)
            Fail(link, Saying(NET_SAY_PARTNER_LEFT));
          if (received.kind == NET_CONTROL && received.control == NET_CONTROL_LET_GO)
            Fail(link, Saying(NET_SAY_WATCHER_BEHIND));
          *message = received;
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  if (link->isHost) PrimeFreePeers(link->host);
  HurryConnections(link->host);
  if (!link->isHost && link->state == NET_LINK_HANDSHAKE && Since(link->lastHelloMs) >= HELLO_REPEAT_MS)
    SendHello(link);
  for (ENetPeer*& peer : link->watchers)
    if (peer && Since(peer->lastReceiveTime) >= NET_SILENCE_LIMIT_MS) {
      enet_peer_reset(peer);
      peer = nullptr;
    }
  if (link->state == NET_LINK_PARTNER_LOST) {
    // One who knocked and then said nothing is let go; the game waits on for the partner.
    if (link->peer && SilenceMs(*link) >= NET_SILENCE_LIMIT_MS) {
      enet_peer_reset(link->peer);
      link->peer = nullptr;
    }
    if (Since(link->lostAtMs) >= link->rejoinLimitMs) {
      link->state = NET_LINK_READY;   // so that the failure is said
      Fail(link, link->lostSaid);
    }
    return false;
  }
  if (link->peer && link->state != NET_LINK_WAITING && SilenceMs(*link) >= NET_SILENCE_LIMIT_MS)
    PartnerGone(link, Saying(NET_SAY_PARTNER_SILENT));
  return false;
}

void CloseNetLink(NetLink* link) {
  if (link->host) {
    if (link->peer) {
      enet_peer_disconnect_now(link->peer, 0);
      enet_host_flush(link->host);
    }
    enet_host_destroy(link->host);
  }
  *link = NetLink{};
}

void CloseNetLinkGently(NetLink* link, uint32_t waitMs) {
  if (link->host && link->peer && link->state == NET_LINK_READY) {
    enet_peer_disconnect_later(link->peer, 0);
    const uint32_t start = enet_time_get();
    ENetEvent event;
    bool gone = false;
    while (!gone && enet_time_get() - start < waitMs) {
      while (!gone && enet_host_service(link->host, &event, 10) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == link->peer) gone = true;
      }
    }
    if (gone) link->peer = nullptr;   // nothing left to say goodbye to
  }
  CloseNetLink(link);
}

uint32_t NetLinkDatagramsLost(const NetLink& link) {
  return link.partnerSent > link.inputsHeard ? link.partnerSent - link.inputsHeard : 0u;
}

bool OpenNetWatch(NetLink* link, const NetIdentity& self, const std::string& host, uint16_t port, std::string* error,
                  NetSaying* said) {
  if (!OpenNetJoin(link, self, host, port, error, said)) return false;
  link->watching = true;
  return true;
}

void SendToWatcher(NetLink* link, int slot, const NetMessage& message) {
  if (slot < 0 || slot >= NET_WATCHERS_MAX || !link->watchers[slot]) return;
  SendTo(link->host, link->watchers[slot], message);
}

void DropWatcher(NetLink* link, int slot) {
  if (slot < 0 || slot >= NET_WATCHERS_MAX || !link->watchers[slot]) return;
  ShortLivedPeer(link->watchers[slot]);
  enet_peer_disconnect_later(link->watchers[slot], 0);
  link->watchers[slot] = nullptr;
}

void NetLinkTraffic(const NetLink& link, uint64_t* sent, uint64_t* received) {
  *sent = link.host ? link.host->totalSentData : 0;
  *received = link.host ? link.host->totalReceivedData : 0;
}

uint32_t NetRejoinMsLeft(const NetLink& link) {
  if (link.state != NET_LINK_PARTNER_LOST) return 0;
  const uint32_t since = Since(link.lostAtMs);
  return since >= link.rejoinLimitMs ? 0 : link.rejoinLimitMs - since;
}

uint32_t NetLinkRoundTripMs(const NetLink& link) { return link.peer ? link.peer->roundTripTime : 0u; }
