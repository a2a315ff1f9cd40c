// A network game in the window: hosting or joining, the wait for a partner,
// play through the rollback session, and the way out when it ends. The menu
// and the command line ask for one; the main loop runs its frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum NetGamePhase {
  NET_GAME_NONE = 0,   // no network game: the menu and local play as usual
  NET_GAME_WAITING,    // hosting and no partner yet, or joining and not yet accepted
  NET_GAME_PLAYING,    // the two games step together
};

struct NetRequest {
  bool host = false;
  uint16_t port = 0;       // host: the port to wait on (0: the default port)
  std::string address;     // join or watch: "host", "host:port" or "[v6]:port"
  bool watch = false;      // only watch the game in play at address
};

// Starts to host or join; the window then shows what it waits for. False with
// the reason in *error, in the game's language (a malformed address, a port in
// use), and nothing started.
bool AskForNetworkGame(const NetRequest& request, std::string* error);
// Escape while waiting: the link is closed and the menu is back. Escape
// while a game in play waits for its lost partner to come back: it ends.
void CancelNetworkGame();
// Escape ends the network game here: it is watched, or it stands still until
// the lost partner joins again (or the wait runs out).
bool NetworkGameEndsOnEscape();
// What play shows across the middle while the network game stands still for
// a partner (who is awaited and how long is left, or that he is being sent
// the game) or while a game joined again arrives, cut to columns; empty otherwise.
std::vector<std::string> NetworkGameNotice(size_t columns);
NetGamePhase NetworkGamePhase();
// One line for the window while waiting: what it waits for and that Esc cancels.
std::string NetworkGameStatus();
// Why the last network game ended or could not start, for the menu to show
// until the player moves on; empty when there is nothing to say.
std::string NetworkGameMessage();
void ClearNetworkGameMessage();

// The main loop's frame while a network game is asked for or under way: the
// link served, and play stepped by the rollback session. True when this
// frame's play was the network game's (no local steps are to be run).
bool RunNetworkFrame(float frameSeconds);
// The link's figures while a network game plays (the frame counter's key
// shows them): the round trip, the input delay (and, when the host chose it,
// for what round trip), the steps rolled back in the last second and the
// partner's datagrams lost, in the game's language, cut to columns; empty
// when no network game plays.
std::vector<std::string> NetworkFigures(size_t columns);
// How far real time stands between the network game's last step and its next: 0..1.
float NetworkStepBlend();
