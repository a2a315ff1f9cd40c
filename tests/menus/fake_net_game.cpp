#include "tests/menus/fake_net_game.h"

#include "flow/online_page.h"

FakeNetGame fakeNetGame;

namespace {

// A request that is taken waits for a partner, as the game's own does.
bool Ask(const NetRequest& request, std::string* error) {
  fakeNetGame.requests.push_back(request);
  if (fakeNetGame.refuse) {
    *error = fakeNetGame.refusal;
    return false;
  }
  fakeNetGame.phase = NET_GAME_WAITING;
  return true;
}
void Cancel() {
  ++fakeNetGame.cancels;
  fakeNetGame.phase = NET_GAME_NONE;
}
NetGamePhase Phase() { return fakeNetGame.phase; }
std::string Status() { return fakeNetGame.status; }
std::string Message() { return fakeNetGame.message; }
void ClearMessage() {
  ++fakeNetGame.messagesCleared;
  fakeNetGame.message.clear();
}

}  // namespace

void UseFakeNetGame() {
  fakeNetGame = FakeNetGame{};
  networkGameCalls.ask = Ask;
  networkGameCalls.cancel = Cancel;
  networkGameCalls.phase = Phase;
  networkGameCalls.status = Status;
  networkGameCalls.message = Message;
  networkGameCalls.clearMessage = ClearMessage;
}

void UseRealNetGame() { networkGameCalls = NetworkGameCalls{}; }
