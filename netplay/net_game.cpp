#include "netplay/net_game.h"

// The session behind these is being built; until then no network game starts.
namespace {
std::string lastMessage;
}

bool AskForNetworkGame(const NetRequest&, std::string* error) {
  *error = "online play is not available in this build";
  return false;
}
void CancelNetworkGame() {}
NetGamePhase NetworkGamePhase() { return NET_GAME_NONE; }
std::string NetworkGameStatus() { return std::string(); }
std::string NetworkGameMessage() { return lastMessage; }
void ClearNetworkGameMessage() { lastMessage.clear(); }
