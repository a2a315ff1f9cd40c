#include "net/net_link.h"

#include <enet/enet.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t CHANNEL_COUNT = 2;

// ENet is initialised once per process, on the first link, and left to exit.
bool StartEnet(std::string* error) {
  static int started = 0;   // 0 not tried, 1 running, -1 failed
  if (started == 0) {
    started = enet_initialize() == 0 ? 1 : -1;
    if (started == 1) std::atexit(enet_deinitialize);
  }
  if (started < 0) *error = "The network library could not be started.";
  return started > 0;
}

void Fail(NetLink* link, const std::string& why) {
  if (link->state == NET_LINK_FAILED) return;
  link->state = NET_LINK_FAILED;
  link->failure = why;
}

bool Resolve(const std::string& host, uint16_t port, ENetAddress* address, std::string* error) {
  address->port = port;
  if (host.empty()) {
    address->host = ENET_HOST_ANY;
    return true;
  }
  if (enet_address_set_host(address, host.c_str()) != 0) {
    *error = "The address " + host + " could not be found.";
    return false;
  }
  return true;
}

void Send(NetLink* link, const NetMessage& message) {
  if (!link->peer) return;
  std::vector<uint8_t> bytes;
  EncodeNetMessage(message, &bytes);
  const bool inputs = message.kind == NET_INPUTS;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                          inputs ? 0 : ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return;
  if (enet_peer_send(link->peer, inputs ? NET_CHANNEL_INPUTS : NET_CHANNEL_CONTROL, packet) != 0) {
    enet_packet_destroy(packet);
    return;
  }
  // Out now rather than at the next service: a step's input is late by a frame otherwise.
  enet_host_flush(link->host);
}

// The host's side of the handshake: the first HELLO decides.
void HostHears(NetLink* link, const NetMessage& message) {
  if (message.kind != NET_HELLO || link->state != NET_LINK_HANDSHAKE) return;
  link->partner = message.identity;
  NetMessage answer{};
  answer.identity = link->self;
  const uint8_t refusal = CompareIdentities(link->self, message.identity);
  if (refusal != 0) {
    answer.kind = NET_REFUSE;
    answer.refusal = refusal;
    Send(link, answer);
    // That joiner goes; the host waits on for one that fits.
    enet_peer_disconnect_later(link->peer, 0);
    link->peer = nullptr;
    link->state = NET_LINK_WAITING;
    link->refused = DescribeRefusal(refusal, link->self, message.identity);
    return;
  }
  answer.kind = NET_WELCOME;
  answer.setup = link->setup;
  Send(link, answer);
  link->state = NET_LINK_READY;
}

void JoinerHears(NetLink* link, const NetMessage& message) {
  if (link->state != NET_LINK_HANDSHAKE) return;
  if (message.kind == NET_WELCOME) {
    link->partner = message.identity;
    link->setup = message.setup;
    link->state = NET_LINK_READY;
  } else if (message.kind == NET_REFUSE) {
    link->partner = message.identity;
    Fail(link, DescribeRefusal(message.refusal, message.identity, link->self));
  }
}

}  // namespace

bool ParseNetAddress(const std::string& text, std::string* host, uint16_t* port, std::string* error) {
  *port = NET_DEFAULT_PORT;
  std::string portText;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) {
      *error = "The address " + text + " has no closing bracket.";
      return false;
    }
    *host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') {
        *error = "The address " + text + " has something other than :PORT after the bracket.";
        return false;
      }
      portText = text.substr(close + 2);
      if (portText.empty()) {
        *error = "The address " + text + " ends in a colon without a port.";
        return false;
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
        *error = "The address " + text + " ends in a colon without a port.";
        return false;
      }
    } else {
      *host = text;
    }
  }
  if (host->empty()) {
    *error = "The address " + text + " names no host.";
    return false;
  }
  if (!portText.empty()) {
    char* end = nullptr;
    const long value = std::strtol(portText.c_str(), &end, 10);
    if (*end != '\0' || value < 1 || value > 65535 || portText[0] == '+' || portText[0] == '-') {
      *error = "The port " + portText + " is not a number from 1 to 65535.";
      return false;
    }
    *port = static_cast<uint16_t>(value);
  }
  return true;
}

bool OpenNetHost(NetLink* link, const NetIdentity& self, const NetGameSetup& setup, const std::string& bindAddress,
                 uint16_t port, std::string* error) {
  *link = NetLink{};
  if (!StartEnet(error)) return false;
  ENetAddress address;
  if (!Resolve(bindAddress, port, &address, error)) return false;
  // A spare slot: a joiner turned away, or one too many, is still answered while it goes.
  link->host = enet_host_create(&address, 2, CHANNEL_COUNT, 0, 0);
  if (!link->host) {
    *error = "Could not wait for a partner on port " + std::to_string(port) + ": the port is taken or not allowed.";
    return false;
  }
  link->isHost = true;
  link->self = self;
  link->setup = setup;
  link->state = NET_LINK_WAITING;
  link->lastHeardMs = enet_time_get();
  return true;
}

bool OpenNetJoin(NetLink* link, const NetIdentity& self, const std::string& host, uint16_t port, std::string* error) {
  *link = NetLink{};
  if (!StartEnet(error)) return false;
  ENetAddress address;
  if (!Resolve(host, port, &address, error)) return false;
  link->host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
  if (!link->host) {
    *error = "Could not open a network connection.";
    return false;
  }
  link->peer = enet_host_connect(link->host, &address, CHANNEL_COUNT, 0);
  if (!link->peer) {
    CloseNetLink(link);
    *error = "Could not connect to " + host + ".";
    return false;
  }
  // Nobody at the address is said within the silence limit, not ENet's half minute.
  enet_peer_timeout(link->peer, 0, NET_SILENCE_LIMIT_MS, NET_SILENCE_LIMIT_MS);
  link->self = self;
  link->state = NET_LINK_WAITING;
  link->lastHeardMs = enet_time_get();
  return true;
}

uint16_t NetLinkPort(const NetLink& link) { return link.host ? link.host->address.port : 0; }

void SendNetMessage(NetLink* link, const NetMessage& message) { Send(link, message); }

bool PollNetLink(NetLink* link, uint32_t waitMs, NetMessage* message) {
  if (!link->host || link->state == NET_LINK_FAILED || link->state == NET_LINK_CLOSED) return false;
  ENetEvent event;
  uint32_t wait = waitMs;
  while (enet_host_service(link->host, &event, wait) > 0) {
    wait = 0;   // after the first event, take only what is already there
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (link->isHost && link->peer && event.peer != link->peer) {
          enet_peer_disconnect_now(event.peer, 0);   // one partner only
          break;
        }
        link->peer = event.peer;
        link->state = NET_LINK_HANDSHAKE;
        link->lastHeardMs = enet_time_get();
        enet_peer_timeout(link->peer, 0, NET_SILENCE_LIMIT_MS, NET_SILENCE_LIMIT_MS);
        if (!link->isHost) {
          NetMessage hello{};
          hello.kind = NET_HELLO;
          hello.identity = link->self;
          Send(link, hello);
        }
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer != link->peer) break;
        link->peer = nullptr;
        if (link->state != NET_LINK_FAILED) {
          if (link->state == NET_LINK_WAITING && !link->isHost)
            Fail(link, "Nobody answered: no game is being hosted there.");
          else
            Fail(link, "The partner has gone: the connection was closed or timed out.");
        }
        return false;
      case ENET_EVENT_TYPE_RECEIVE: {
        NetMessage received;
        const bool fromPartner = event.peer == link->peer;
        const bool valid = DecodeNetMessage(event.packet->data, event.packet->dataLength, &received);
        enet_packet_destroy(event.packet);
        if (!fromPartner || !valid) break;   // junk is dropped whole
        link->lastHeardMs = enet_time_get();
        if (link->state == NET_LINK_HANDSHAKE) {
          if (link->isHost)
            HostHears(link, received);
          else
            JoinerHears(link, received);
          break;
        }
        if (link->state != NET_LINK_READY) break;
        if (received.kind == NET_INPUTS || received.kind == NET_HASH || received.kind == NET_CONTROL) {
          if (received.kind == NET_CONTROL && received.control == NET_CONTROL_LEAVE)
            Fail(link, "The partner has left the game.");
          *message = received;
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  if (link->peer && link->state != NET_LINK_WAITING &&
      enet_time_get() - link->lastHeardMs >= NET_SILENCE_LIMIT_MS)
    Fail(link, "The partner has gone silent for 5 seconds.");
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

uint32_t NetLinkRoundTripMs(const NetLink& link) { return link.peer ? link.peer->roundTripTime : 0u; }
