#pragma once
// What the network says to the player, as a saying and its arguments rather
// than words: the window puts it in the game's language (netplay/net_text),
// the harness and standard error in English (SayInEnglish).
#include <cstdint>
#include <string>

enum NetSayingId : uint8_t {
  NET_SAY_NOTHING = 0,
  NET_SAY_PARTNER_GONE,        // the link closed or timed out
  NET_SAY_PARTNER_SILENT,      // nothing at all for the silence limit
  NET_SAY_PARTNER_LEFT,        // the partner said it left
  NET_SAY_NOBODY_ANSWERED,
  NET_SAY_NAME_NOT_FOUND,      // %s the name
  NET_SAY_CANNOT_CONNECT,      // %s the host
  NET_SAY_REFUSED_PROTOCOL,    // %s the host's protocol, %s ours
  NET_SAY_REFUSED_VERSION,
  NET_SAY_REFUSED_DATA,
  NET_SAY_REFUSED_STEP,        // %s the host's step, %s ours, in microseconds
  NET_SAY_REFUSED_BUSY,
  NET_SAY_REFUSED,
  NET_SAY_VERSIONS,            // %s the host's version, %s ours: follows a refusal when they differ
  NET_SAY_DISAGREE,            // %s the second of play
  NET_SAY_WAITING,             // %s the port
  NET_SAY_JOINING,             // %s the address
  NET_SAY_LOOKING_UP,          // %s the name
  NET_SAY_UNDER_WAY,
  NET_SAY_PORT_TAKEN,          // %s the port
  NET_SAY_NO_NETWORK,
  NET_SAY_CANNOT_OPEN,
  NET_SAY_NO_BRACKET,          // %s the address, and the same for the four after it
  NET_SAY_AFTER_BRACKET,
  NET_SAY_NO_PORT,
  NET_SAY_NO_HOST,
  NET_SAY_BAD_PORT,            // %s the port as typed
  NET_SAY_DELAY_CHOSEN,        // %s steps, %s ms round trip: the host chose the input delay
  NET_SAY_FIGURES,             // %s round trip ms, %s delay steps, %s steps rolled back a second, %s lost datagrams
  NET_SAY_NOT_LOOKED,          // the online page before the player has asked to look
  NET_SAY_AWAITING_RETURN,     // %s the player, %s seconds left: the host holds the game for him
  NET_SAY_RETURNING,           // %s the player: he is being sent the game
  NET_SAY_JOINING_AGAIN,       // the game under way is on its way here
  NET_SAY_WATCHING,            // %s the address: a watcher waits for the game
  NET_SAY_WATCHERS_FULL,       // refused: the game has as many watchers as it takes
  NET_SAY_WATCHER_BEHIND,      // a watcher let go for falling too far behind
  NET_SAY_NOTHING_TO_WATCH,    // refused: the host has no game in play yet
  NET_SAY_LAST = NET_SAY_NOTHING_TO_WATCH,
};
constexpr int NET_SAYING_COUNT = NET_SAY_LAST;   // the sayings with words (all but NOTHING)

// The English words of each saying but NOTHING, in order: also the English
// of the language files' network entries, which hold the same "%s".
inline constexpr const char* NET_WORDS_ENGLISH[NET_SAYING_COUNT] = {
    "The partner has gone: the connection was closed or timed out.",
    "The partner has gone silent for 5 seconds.",
    "The partner has left the game.",
    "Nobody answered: no game is being hosted there.",
    "The name %s was not found.",
    "Could not connect to %s.",
    "The host speaks another network protocol (%s, this game %s).",
    "The host runs another version of the game.",
    "The two games' data differ: both must have the same data folder.",
    "The host's game runs another simulation step (%s microseconds, this game %s).",
    "The host already has a partner.",
    "The host refused to play.",
    "The host runs version %s, this game %s.",
    "The two games no longer agree (at second %s of play): the game was stopped on both sides.",
    "Waiting for a partner on port %s... (Esc cancels)",
    "Joining %s... (Esc cancels)",
    "Looking up %s... (Esc cancels)",
    "A network game is already under way.",
    "Could not wait for a partner on port %s: the port is taken or not allowed.",
    "The network library could not be started.",
    "Could not open a network connection.",
    "The address %s has no closing bracket.",
    "The address %s has something other than :PORT after the bracket.",
    "The address %s ends in a colon without a port.",
    "The address %s names no host.",
    "The port %s is not a number from 1 to 65535.",
    "Input delay %s steps, chosen by the host for a round trip of %s ms.",
    "Round trip %s ms, input delay %s steps, rolled back %s steps a second, %s datagrams lost",
    "Nothing goes out to this network until you look",
    "Player %s has dropped out. Waiting %s s for him to join again... (Esc ends the game)",
    "Player %s is joining the game again...",
    "Joining the game under way...",
    "Watching the game at %s... (Esc cancels)",
    "The game already has as many watchers as it takes.",
    "This watcher fell too far behind the game and was let go.",
    "The host has no game in play to watch yet.",
};

struct NetSaying {
  uint8_t id = NET_SAY_NOTHING;
  std::string args[4];
  // A refusal's versions, said after it when the two differ.
  std::string hostVersion, ownVersion;
};

NetSaying Saying(NetSayingId id, const std::string& a = "", const std::string& b = "", const std::string& c = "",
                 const std::string& d = "");

// The English words of saying id (1..NET_SAYING_COUNT), "%s" where its arguments go.
const char* NetWordsInEnglish(int id);
// Fills words's "%s" in order with the saying's arguments (no other
// conversion is read), then the versions' sentence when they differ.
std::string FillSaying(const char* words, const char* versionWords, const NetSaying& saying);
std::string SayInEnglish(const NetSaying& saying);
