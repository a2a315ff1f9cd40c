// The menu's page for a game over the network (F9): host one, join one by
// typing its address, or pick one of the games found on the local network
// once the player has asked to look for them.
// The network game itself is netplay/net_game's; this page only asks for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/lan_discovery.h"
#include "netplay/net_game.h"

struct OverlayList;

constexpr int MENU_PAGE_ONLINE = 7;          // after the options page
constexpr int ONLINE_ADDRESS_MAX = 63;       // characters of a typed address
constexpr int ONLINE_DISCOVERY_WAIT_MS = 150; // a look blocks the window this long, so only on demand

enum OnlineRow {
  ONLINE_ROW_HOST = 0,
  ONLINE_ROW_JOIN,
  ONLINE_ROW_WATCH,         // watch the game in play at the typed address (Enter)
  ONLINE_ROW_LOOK,          // look for games on the local network (Enter)
  ONLINE_ROW_FIRST_GAME,    // then one row per game found
};

// Whole run: where the page stands; kept while the page is left and re-entered.
struct OnlinePageState {
  int row = ONLINE_ROW_HOST;
  std::string address;                  // the address being typed, at most ONLINE_ADDRESS_MAX
  std::string message;                  // the page's last line: why a request was refused
  std::vector<DiscoveredGame> games;    // from the last look, at most NET_DISCOVERED_MAX
  bool looked = false;                  // a look was made: an empty list then means nobody answered
  // Where a look asks: the whole local network; tests ask a loopback answerer instead.
  std::vector<std::string> discoveryTargets = {"255.255.255.255"};
  uint16_t discoveryPort = NET_DISCOVERY_PORT;
  int discoveryWaitMs = ONLINE_DISCOVERY_WAIT_MS;
  std::string language;                 // the texts' language, taken at the first use
};
extern OnlinePageState onlinePage;

// The character a key types into an address, or 0 for none. unicode is what
// SDL made of the key (0 when it gives none: then the key and shift decide).
char TypedAddressCharacter(int key, int mod, int unicode);
// Shows the page; nothing is sent to the local network until a look is asked for.
void EnterOnlinePage();
// Looks for games again (blocks for discoveryWaitMs).
void LookForOnlineGames();
// A key press while the page is shown; typed is TypedAddressCharacter's.
void OnlinePageKey(int key, char typed);
// A key on any menu page while a network game waits (Escape cancels it) or
// its last message shows (the key puts it away): true when it took the key.
bool NetworkGameTakesKey(int key);
// What waits or why the last network game ended, for any page; empty when nothing.
std::string NetworkGameLine();
// The page's texts (in the language the game started in), appended to list.
void BuildOnlinePage(float alpha, OverlayList* list);
// The main page's item for the page.
const char* OnlineMenuItem();
