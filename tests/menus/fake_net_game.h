// A stand-in for the network game behind the online page: it records what
// the page asks for and answers what a test sets.
#pragma once

#include <string>
#include <vector>

#include "netplay/net_game.h"

struct FakeNetGame {
  // What the page asked for.
  std::vector<NetRequest> requests;
  int cancels = 0;
  int messagesCleared = 0;
  // What the stand-in answers.
  bool refuse = false;          // AskForNetworkGame fails with refusal
  std::string refusal;
  NetGamePhase phase = NET_GAME_NONE;
  std::string status;
  std::string message;
};
extern FakeNetGame fakeNetGame;

// Clears what the stand-in recorded and answers.
void UseFakeNetGame();
