// The online page without a window: typing an address, what Enter asks the
// network game for, the wait and its way out, the network game's messages,
// and the games found on loopback by a real discovery answerer.
#include "flow/online_page.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/controls.h"
#include "flow/game_state.h"
#include "flow/menu.h"
#include "flow/menu_keys.h"
#include "flow/menu_page.h"
#include "scene/camera.h"
#include "scene/hud.h"
#include "settings/settings.h"
#include "tests/menus/fake_net_game.h"

namespace {

struct Key {
  int sym;
  int mod = KMOD_NONE;
  int unicode = 0;
};

DiscoveryAnswer Answer(const char* version, const char* name, uint16_t gamePort) {
  DiscoveryAnswer answer{};
  answer.protocol = NET_PROTOCOL;
  answer.gamePort = gamePort;
  // Cut as a host cuts them; the record's zeros end them.
  std::memcpy(answer.version, version, std::min<size_t>(std::strlen(version), NET_VERSION_MAX));
  const std::string cut = DiscoveryName(name);
  std::memcpy(answer.name, cut.data(), cut.size());
  return answer;
}

// A loopback port nobody answers on: one the system gave a moment ago.
uint16_t SilentPort() {
  DiscoveryAnswerer answerer;
  std::string error;
  if (!OpenDiscoveryAnswerer(&answerer, "127.0.0.1", 0, Answer("1", "x", 1), &error)) return 9;
  const uint16_t port = answerer.port;
  CloseDiscoveryAnswerer(&answerer);
  return port;
}

class OnlinePage : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFakeNetGame();
    settings = Settings{};
    onlinePage = OnlinePageState{};
    // Never the local network's broadcast address here.
    onlinePage.discoveryTargets = {"127.0.0.1"};
    onlinePage.discoveryPort = SilentPort();
    onlinePage.discoveryWaitMs = 20;
    gameState = GAME_MENU;
    SetMenuPage(MENU_PAGE_ONLINE, false);
    fadeLevel = 1.0f;
    difficulty = 1;
  }
  void TearDown() override {
    onlinePage = OnlinePageState{};
    SetMenuPage(MENU_PAGE_MAIN, false);
    gameState = GAME_MENU;
  }
  // As the window's key event hands it over.
  static void Press(const Key& key) {
    SDL_keysym keysym{};
    keysym.sym = static_cast<SDLKey>(key.sym);
    keysym.mod = static_cast<SDLMod>(key.mod);
    keysym.unicode = static_cast<Uint16>(key.unicode);
    HandleMenuKey(keysym);
  }
  static void Press(std::initializer_list<Key> keys) {
    for (const Key& key : keys) Press(key);
  }
  static void Type(const std::string& text) {
    for (char c : text) Press(Key{c, KMOD_NONE, c});
  }
  // The texts of the page shown now.
  std::vector<std::string> Lines() {
    list.count = 0;
    BuildMenuPage(menuPage, 1.0f, &list);
    std::vector<std::string> lines;
    for (int i = 0; i < list.count; ++i) lines.push_back(list.items[i].text);
    return lines;
  }
  // The page's line under the heading: the network game's, a refusal or the help.
  std::string MessageLine() { return Lines().at(1); }
  OverlayList list{};
};

TEST_F(OnlinePage, TypingWritesTheAddressToJoin) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* address;
    int row = ONLINE_ROW_JOIN;   // typing and Backspace choose the join row; keys that type nothing do not
  };
  const Case cases[] = {
      {"letters, digits and dots from the keys alone",
       {{SDLK_h}, {SDLK_a}, {SDLK_l}, {SDLK_l}, {SDLK_PERIOD}, {SDLK_l}, {SDLK_a}, {SDLK_n}, {SDLK_2}},
       "hall.lan2"},
      {"the keypad", {{SDLK_KP1}, {SDLK_KP9}, {SDLK_KP2}, {SDLK_KP_PERIOD}, {SDLK_KP0}, {SDLK_KP_MINUS}}, "192.0-"},
      {"shift gives capitals and the colon",
       {{SDLK_h, KMOD_LSHIFT}, {SDLK_SEMICOLON, KMOD_RSHIFT}, {SDLK_2}, {SDLK_7}},
       "H:27"},
      {"brackets of an IPv6 address",
       {{SDLK_LEFTBRACKET}, {SDLK_SEMICOLON, KMOD_LSHIFT}, {SDLK_SEMICOLON, KMOD_LSHIFT}, {SDLK_1}, {SDLK_RIGHTBRACKET}},
       "[::1]"},
      {"shifted digits and symbols type nothing",
       {{SDLK_1, KMOD_LSHIFT}, {SDLK_PERIOD, KMOD_LSHIFT}, {SDLK_SEMICOLON}, {SDLK_SPACE}, {SDLK_SLASH}},
       "",
       ONLINE_ROW_HOST},
      // A Czech layout: the digit row gives letters, shift the digits.
      {"the layout's character wins over the key",
       {{SDLK_WORLD_76, KMOD_NONE, 0x11B}, {SDLK_WORLD_76, KMOD_LSHIFT, '2'}, {SDLK_SEMICOLON, KMOD_NONE, 0x16F},
        {SDLK_PERIOD, KMOD_NONE, ','}},
       "2"},
      {"Backspace and Delete take the last character",
       {{SDLK_a}, {SDLK_b}, {SDLK_BACKSPACE}, {SDLK_c}, {SDLK_d}, {SDLK_DELETE}},
       "ac"},
      {"Backspace on nothing", {{SDLK_BACKSPACE}, {SDLK_x}}, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const Key& key : c.keys) Press(key);
    EXPECT_EQ(onlinePage.address, c.address);
    EXPECT_EQ(onlinePage.row, c.row);
    EXPECT_TRUE(fakeNetGame.requests.empty());
  }
}

TEST_F(OnlinePage, TheAddressStopsAtItsLimitAndItsEndShows) {
  Type(std::string(ONLINE_ADDRESS_MAX, 'a') + "bcd");
  EXPECT_EQ(onlinePage.address, std::string(ONLINE_ADDRESS_MAX, 'a'));
  Press({{SDLK_BACKSPACE}, {SDLK_z}});
  const std::string row = Lines().at(2 + ONLINE_ROW_JOIN);
  // Too long for the row: its end, where the typing happens, with the cursor.
  EXPECT_EQ(row.compare(0, 18, "> Join as hero 2: "), 0) << row;
  EXPECT_EQ(row.substr(row.size() - 3), "az_") << row;
  EXPECT_LE(row.size(), 50u) << row;
}

TEST_F(OnlinePage, EnterAsksTheNetworkGame) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int requests;
    bool host;
    uint16_t port;
    const char* address;
    bool watch = false;
  };
  const Case cases[] = {
      {"the host row hosts on the default port", {{SDLK_RETURN}}, 1, true, NET_DEFAULT_PORT, ""},
      {"the row under the join row watches the typed address",
       {{SDLK_h}, {SDLK_a}, {SDLK_l}, {SDLK_l}, {SDLK_DOWN}, {SDLK_RETURN}}, 1, false, 0, "hall", true},
      {"watching an empty address asks nothing", {{SDLK_DOWN}, {SDLK_DOWN}, {SDLK_RETURN}}, 0, false, 0, ""},
      {"the keypad's Enter as well", {{SDLK_KP_ENTER}}, 1, true, NET_DEFAULT_PORT, ""},
      {"the join row joins the typed address",
       {{SDLK_1}, {SDLK_0}, {SDLK_PERIOD}, {SDLK_7}, {SDLK_SEMICOLON, KMOD_LSHIFT}, {SDLK_9}, {SDLK_RETURN}},
       1, false, 0, "10.7:9"},
      {"typing, then back up to host", {{SDLK_a}, {SDLK_UP}, {SDLK_RETURN}}, 1, true, NET_DEFAULT_PORT, ""},
      {"Enter on an empty address asks nothing", {{SDLK_DOWN}, {SDLK_RETURN}}, 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const Key& key : c.keys) Press(key);
    ASSERT_EQ(static_cast<int>(fakeNetGame.requests.size()), c.requests);
    if (c.requests == 0) continue;
    EXPECT_EQ(fakeNetGame.requests[0].host, c.host);
    EXPECT_EQ(fakeNetGame.requests[0].port, c.port);
    EXPECT_EQ(fakeNetGame.requests[0].address, c.address);
    EXPECT_EQ(fakeNetGame.requests[0].watch, c.watch);
  }
  SetUp();
  Press({{SDLK_DOWN}, {SDLK_RETURN}});
  EXPECT_EQ(MessageLine(), "Type the address of the host first");
}

TEST_F(OnlinePage, ARefusalShowsUntilTheNextMove) {
  EXPECT_EQ(MessageLine(), "Up/Down choose, Enter go, type an address, Esc back");
  fakeNetGame.refuse = true;
  fakeNetGame.refusal = "The port 27461 is taken by another program";
  Press({SDLK_RETURN});
  ASSERT_EQ(fakeNetGame.requests.size(), 1u);
  EXPECT_EQ(MessageLine(), fakeNetGame.refusal);
  EXPECT_EQ(menuPage, MENU_PAGE_ONLINE);
  Press({SDLK_DOWN});
  EXPECT_EQ(MessageLine(), "Up/Down choose, Enter go, type an address, Esc back");
}

TEST_F(OnlinePage, WhileWaitingOnlyEscapeCountsAndItCancels) {
  fakeNetGame.status = "Waiting for a partner on port 27461 - Esc cancels";
  Press({SDLK_RETURN});
  ASSERT_EQ(fakeNetGame.phase, NET_GAME_WAITING);
  EXPECT_EQ(MessageLine(), fakeNetGame.status);
  // No second request, no typing, no moving, no page change while a partner is awaited.
  Press({{SDLK_RETURN}, {SDLK_a}, {SDLK_DOWN}, {SDLK_F5}, {SDLK_F9}});
  EXPECT_EQ(fakeNetGame.requests.size(), 1u);
  EXPECT_EQ(onlinePage.address, "");
  EXPECT_EQ(onlinePage.row, ONLINE_ROW_HOST);
  EXPECT_EQ(menuPage, MENU_PAGE_ONLINE);
  EXPECT_EQ(fakeNetGame.cancels, 0);
  Press({SDLK_ESCAPE});
  EXPECT_EQ(fakeNetGame.cancels, 1);
  EXPECT_EQ(menuPage, MENU_PAGE_ONLINE) << "the Escape that cancels stays on the page";
  EXPECT_EQ(MessageLine(), "Up/Down choose, Enter go, type an address, Esc back");
  Press({SDLK_ESCAPE});
  EXPECT_EQ(menuPage, MENU_PAGE_MAIN);
  EXPECT_EQ(fakeNetGame.cancels, 1);
}

// A wait started elsewhere (the command line) shows on the main page, whose Escape would quit.
TEST_F(OnlinePage, TheMainPageShowsTheWaitAndEscapeCancelsRatherThanQuits) {
  SetMenuPage(MENU_PAGE_MAIN, false);
  fakeNetGame.phase = NET_GAME_WAITING;
  fakeNetGame.status = "Joining 127.0.0.7:27461 - Esc cancels";
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines.back(), fakeNetGame.status);
  Press({SDLK_F1});
  EXPECT_EQ(menuPage, MENU_PAGE_MAIN);
  Press({SDLK_ESCAPE});
  EXPECT_EQ(fakeNetGame.cancels, 1);
  EXPECT_EQ(gameState, GAME_MENU);
  EXPECT_EQ(Lines().size(), lines.size() - 1);
}

TEST_F(OnlinePage, TheNetworkGamesMessageShowsUntilTheNextKey) {
  struct Case {
    int page;
    int key;
  };
  for (const Case c : {Case{MENU_PAGE_ONLINE, SDLK_a}, Case{MENU_PAGE_MAIN, SDLK_ESCAPE}}) {
    SCOPED_TRACE(c.page);
    SetUp();
    SetMenuPage(c.page, false);
    fakeNetGame.message = "The partner left the game";
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), fakeNetGame.message), lines.end());
    // The key only puts the message away: not typed, and on the main page no quitting.
    Press({c.key});
    EXPECT_EQ(fakeNetGame.messagesCleared, 1);
    const std::vector<std::string> after = Lines();
    EXPECT_EQ(std::find(after.begin(), after.end(), "The partner left the game"), after.end());
    EXPECT_EQ(onlinePage.address, "");
    EXPECT_EQ(gameState, GAME_MENU);
    Press({c.key});
    EXPECT_EQ(fakeNetGame.messagesCleared, 1);
  }
  EXPECT_EQ(gameState, GAME_QUIT_FADE_OUT) << "the second Escape quits";
}

TEST_F(OnlinePage, F9OpensThePageAndEscapeGoesBack) {
  SetMenuPage(MENU_PAGE_MAIN, false);
  Press({SDLK_F9});
  EXPECT_EQ(menuPage, MENU_PAGE_ONLINE);
  // Opening the page sends nothing to the network; the page says so.
  EXPECT_FALSE(onlinePage.looked);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Play online");
  EXPECT_EQ(lines[2], "> Host a game on port 27461: hero 1, normal");
  EXPECT_EQ(lines[3], "Join as hero 2: ");
  EXPECT_EQ(lines[4], "Watch the game at that address");
  EXPECT_EQ(lines[5], "Look for games on this network");
  EXPECT_EQ(lines[6], "Nothing goes out to this network until you look");
  // F5 is the high scores' key on the main page: here it does not look either.
  Press({SDLK_F5});
  EXPECT_FALSE(onlinePage.looked);
  EXPECT_EQ(menuPage, MENU_PAGE_ONLINE);
  Press({SDLK_ESCAPE});
  EXPECT_EQ(menuPage, MENU_PAGE_MAIN);
  EXPECT_EQ(gameState, GAME_MENU);
}

TEST_F(OnlinePage, TheHostRowFollowsTheDifficultyAndCzechComesInTheFontsBytes) {
  difficulty = 2;
  EXPECT_EQ(Lines().at(2), "> Host a game on port 27461: hero 1, hard");
  EXPECT_STREQ(OnlineMenuItem(), "F9  Play online");
  onlinePage.language.clear();
  std::snprintf(settings.language, sizeof settings.language, "Cestina");
  difficulty = 0;
  const std::vector<std::string> czech = Lines();
  EXPECT_EQ(czech.at(0), "Hra po s\xedti");
  EXPECT_EQ(czech.at(2), "> Zalo\x9eit hru na portu 27461: hrdina 1, lehk\xe1");
  EXPECT_STREQ(OnlineMenuItem(), "F9  Hra po s\xedti");
  // Kept as the game started: a change shows at the next start.
  std::snprintf(settings.language, sizeof settings.language, "English");
  EXPECT_EQ(Lines().at(0), "Hra po s\xedti");
}

// Many games scroll under the fixed rows, and none reaches down to the logos.
TEST_F(OnlinePage, ALongListScrollsToTheChosenGame) {
  for (int i = 0; i < NET_DISCOVERED_MAX; ++i) {
    DiscoveredGame game;
    game.address = "127.0.0." + std::to_string(i + 1);
    game.answer = Answer("1.0.0", ("host" + std::to_string(100 + i)).c_str(), 4000);
    onlinePage.games.push_back(game);
  }
  for (int i = 0; i < ONLINE_ROW_FIRST_GAME + NET_DISCOVERED_MAX - 1; ++i) Press({SDLK_DOWN});
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines.size(), 2u + ONLINE_ROW_FIRST_GAME + 9u);
  EXPECT_EQ(lines.back(), "> host115  127.0.0.16:4000  1.0.0");
  for (int i = 0; i < list.count; ++i) EXPECT_GE(list.items[i].y0, 100.0f) << list.items[i].text;
  Press({SDLK_RETURN});
  ASSERT_EQ(fakeNetGame.requests.size(), 1u);
  EXPECT_EQ(fakeNetGame.requests[0].address, "127.0.0.16:4000");
  // Down from the last game comes round to the host row.
  fakeNetGame.phase = NET_GAME_NONE;
  Press({SDLK_DOWN});
  EXPECT_EQ(onlinePage.row, ONLINE_ROW_HOST);
  EXPECT_EQ(Lines().back(), "host108  127.0.0.9:4000  1.0.0");
}

TEST_F(OnlinePage, AGameRowKeepsItsAddressWhateverTheNameAndVersion) {
  DiscoveredGame game;
  game.address = "127.100.100.200";
  game.answer = Answer("0123456789012345678901234567890", "a-very-long-host-name-xyz", 65535);
  onlinePage.games.push_back(game);
  const std::string row = Lines().at(2 + ONLINE_ROW_FIRST_GAME);
  EXPECT_NE(row.find("127.100.100.200:65535"), std::string::npos) << row;
  EXPECT_EQ(row.compare(0, 6, "a-very"), 0) << row;
  EXPECT_LE(row.size(), 48u) << row;
}

// Two hosts on loopback (127.0.0.1 and 127.0.0.2 on one port) answer a real look.
class OnlineDiscovery : public OnlinePage {
 protected:
  void SetUp() override {
    OnlinePage::SetUp();
    std::string error;
    ASSERT_TRUE(OpenDiscoveryAnswerer(&answerers[0], "127.0.0.1", 0, Answer("1.0.0", "mill", 4321), &error)) << error;
    ASSERT_TRUE(OpenDiscoveryAnswerer(&answerers[1], "127.0.0.2", answerers[0].port, Answer("0.9.0", "hall", 5000),
                                      &error))
        << error;
    onlinePage.discoveryTargets = {"127.0.0.1", "127.0.0.2"};
    onlinePage.discoveryPort = answerers[0].port;
    onlinePage.discoveryWaitMs = 150;
    hosts = std::thread([this] {
      while (!stop) {
        for (DiscoveryAnswerer& answerer : answerers) AnswerDiscoveryProbes(&answerer);
        usleep(1000);
      }
    });
  }
  void TearDown() override {
    StopHosts();
    OnlinePage::TearDown();
  }
  void StopHosts() {
    stop = true;
    if (hosts.joinable()) hosts.join();
    for (DiscoveryAnswerer& answerer : answerers) CloseDiscoveryAnswerer(&answerer);
  }
  DiscoveryAnswerer answerers[2] = {{-1, 0, {}}, {-1, 0, {}}};
  std::atomic<bool> stop{false};
  std::thread hosts;
};

TEST_F(OnlineDiscovery, TheGamesFoundAreListedAndJoined) {
  SetMenuPage(MENU_PAGE_MAIN, false);
  Press({SDLK_F9});
  EXPECT_TRUE(onlinePage.games.empty());
  Press({{SDLK_DOWN}, {SDLK_DOWN}, {SDLK_DOWN}, {SDLK_RETURN}});   // past joining and watching, the look's row
  ASSERT_EQ(onlinePage.games.size(), 2u);
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u + ONLINE_ROW_FIRST_GAME + 2u);
  EXPECT_EQ(lines[2 + ONLINE_ROW_FIRST_GAME], "hall  127.0.0.2:5000  0.9.0");
  EXPECT_EQ(lines[3 + ONLINE_ROW_FIRST_GAME], "mill  127.0.0.1:4321  1.0.0");
  Press({{SDLK_DOWN}, {SDLK_DOWN}, {SDLK_RETURN}});   // from the look's row to the second game
  ASSERT_EQ(fakeNetGame.requests.size(), 1u);
  EXPECT_FALSE(fakeNetGame.requests[0].host);
  EXPECT_EQ(fakeNetGame.requests[0].address, "127.0.0.1:4321");
  Press({SDLK_ESCAPE});
  ASSERT_EQ(fakeNetGame.cancels, 1);

  // The hosts are gone: a look again empties the list and the chosen row falls back to the look.
  StopHosts();
  onlinePage.row = ONLINE_ROW_LOOK;
  Press({SDLK_RETURN});
  EXPECT_TRUE(onlinePage.games.empty());
  EXPECT_EQ(onlinePage.row, ONLINE_ROW_LOOK);
  lines = Lines();
  EXPECT_EQ(lines.back(), "No games found on this network");
  EXPECT_EQ(lines[2 + ONLINE_ROW_LOOK], "> Look for games on this network");
}

TEST_F(OnlineDiscovery, ALookThatCannotBeSentSaysSo) {
  onlinePage.discoveryTargets = {"not-an-address"};
  Press({{SDLK_DOWN}, {SDLK_DOWN}, {SDLK_DOWN}, {SDLK_RETURN}});   // the look's row
  EXPECT_TRUE(onlinePage.looked);
  EXPECT_TRUE(onlinePage.games.empty());
  // Too long for one line: wrapped onto a second, the rows moved down under it.
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines.at(1), "Looking for games failed: The local search could not");
  EXPECT_EQ(lines.at(2), "be sent.");
  EXPECT_EQ(lines.at(3), "Host a game on port 27461: hero 1, normal");
}

}  // namespace
