// Linked into the menu tests in place of the game's own network game
// (netplay/net_game.cpp, which the linker then never takes from the engine's
// library): every function the game calls is defined here.
#include "tests/menus/fake_net_game.h"

FakeNetGame fakeNetGame;

void UseFakeNetGame() { fakeNetGame = FakeNetGame{}; }

// A request that is taken waits for a partner, as the game's own does.
bool AskForNetworkGame(const NetRequest& request, std::string* error) {
  fakeNetGame.requests.push_back(request);
  if (fakeNetGame.refuse) {
    *error = fakeNetGame.refusal;
    return false;
  }
  fakeNetGame.phase = NET_GAME_WAITING;
  return true;
}

void CancelNetworkGame() {
  ++fakeNetGame.cancels;
  fakeNetGame.phase = NET_GAME_NONE;
}

NetGamePhase NetworkGamePhase() { return fakeNetGame.phase; }
std::string NetworkGameStatus() { return fakeNetGame.status; }
std::string NetworkGameMessage() { return fakeNetGame.message; }

void ClearNetworkGameMessage() {
  ++fakeNetGame.messagesCleared;
  fakeNetGame.message.clear();
}

// The main loop's side: no network game ever plays here.
bool RunNetworkFrame(float) { return false; }
float NetworkStepBlend() { return 0.0f; }
std::vector<std::string> NetworkFigures(size_t) { return {}; }
bool NetworkGameEndsOnEscape() { return false; }
std::vector<std::string> NetworkGameNotice(size_t) { return {}; }
