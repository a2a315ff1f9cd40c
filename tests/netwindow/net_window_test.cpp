// Online co-op between two real games in real windows: the host on the test's
// display, the joiner on a second Xvfb of its own (as on a second machine),
// each with its own settings and data folders, driven with xdotool. The two
// games must show the same paused picture, each window must move only its own
// hero, and both must record the same replay, which plays back whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/replay_file.h"
#include "settings/player_keys.h"
#include "tests/program/game_process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool PollUntil(int timeoutSeconds, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (Clock::now() < deadline) {
    if (done()) return true;
    Sleep(100);
  }
  return done();
}

// A port nobody holds now: the system picks it for a socket that is closed again.
uint16_t FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

// The joiner has an X server of its own beside the host's. Without a window
// manager, a second game on the same display has been seen to hang while
// opening its window; a display of its own is also what a partner on
// another machine has, keyboard focus included, so both windows can hold a
// key at once.

// xdotool on a chosen display; its exit code.
int Xdo(const std::string& display, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display, "xdotool"});
  int code = -1;
  RunProgram(arguments, 10, &code);
  return code;
}

std::string FindWindow(const std::string& display, GameRun& game, int timeoutSeconds = 60) {
  std::string window;
  PollUntil(timeoutSeconds, [&] {
    if (!game.Running()) return true;
    int code = -1;
    const std::string found = RunProgram(
        {"env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--pid", std::to_string(game.pid)}, 10,
        &code);
    if (code == 0 && !found.empty()) window = found.substr(0, found.find('\n'));
    return !window.empty();
  });
  return window;
}

// One game of the pair: its display, its own folders, its window.
struct Player {
  std::string display;
  ScratchFolder scratch;
  GameRun game;
  std::string window;

  bool Focus() { return Xdo(display, {"windowfocus", "--sync", window}) == 0; }
  bool Key(const std::string& key) { return Focus() && Xdo(display, {"key", "--delay", "30", key}) == 0; }
  std::vector<std::string> Replays() const {
    std::vector<std::string> found;
    const fs::path folder = game.home + "/data/dunmarrow/replays";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("game-", 0) == 0 && entry.path().extension() == ".replay") found.push_back(entry.path().string());
    }
    return found;
  }
};

// A picture of one window, kept in memory; BGR rows from the top, as a 24-bit bitmap holds them.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;
  bool Empty() const { return bgr.empty(); }
  const uint8_t* At(int x, int y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
};

std::set<std::string> ScreenshotsBesideTheProgram() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(BinFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("screenshot", 0) == 0 && entry.path().extension() == ".bmp") names.insert(entry.path().string());
  }
  return names;
}

// F12 in one window, then the picture it writes. Both games run from the
// build's program folder, which is writable, so both write there: one
// picture at a time, each taken away before the next is asked for. A copy
// goes to DUNMARROW_TEST_PICTURES when that names a folder, to look at.
Picture TakeScreenshot(Player& player, const std::string& label) {
  Picture picture;
  const std::set<std::string> before = ScreenshotsBesideTheProgram();
  if (!player.Key("F12")) return picture;
  // The game writes under another name and renames the file when whole, so what shows is complete.
  std::string path;
  PollUntil(20, [&] {
    for (const std::string& name : ScreenshotsBesideTheProgram())
      if (!before.count(name)) path = name;
    return !path.empty();
  });
  if (path.empty()) return picture;
  if (const char* keep = std::getenv("DUNMARROW_TEST_PICTURES")) {
    std::error_code ignored;
    fs::copy_file(path, std::string(keep) + "/" + label + ".bmp", fs::copy_options::overwrite_existing, ignored);
  }
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  fs::remove(path);
  if (!loaded) return picture;
  SDL_Surface* bgr = SDL_CreateRGBSurface(SDL_SWSURFACE, loaded->w, loaded->h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  if (bgr && SDL_BlitSurface(loaded, nullptr, bgr, nullptr) == 0) {
    picture.width = bgr->w;
    picture.height = bgr->h;
    picture.bgr.resize(static_cast<size_t>(bgr->w) * bgr->h * 3);
    SDL_LockSurface(bgr);
    for (int y = 0; y < bgr->h; ++y)
      std::memcpy(&picture.bgr[static_cast<size_t>(y) * bgr->w * 3],
                  static_cast<const uint8_t*>(bgr->pixels) + static_cast<size_t>(y) * bgr->pitch, bgr->w * 3);
    SDL_UnlockSurface(bgr);
  }
  if (bgr) SDL_FreeSurface(bgr);
  SDL_FreeSurface(loaded);
  return picture;
}

// Share of the pixels, outside rows [skipTop, skipBottom), that differ in
// any channel by more than a step of rounding.
double DifferingShare(const Picture& a, const Picture& b, int skipTop = 0, int skipBottom = 0) {
  if (a.width != b.width || a.height != b.height || a.Empty()) return 1.0;
  long differing = 0, total = 0;
  for (int y = 0; y < a.height; ++y) {
    if (y >= skipTop && y < skipBottom) continue;
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(p[c] - q[c]) <= 2;
      differing += same ? 0 : 1;
      total += 1;
    }
  }
  return total ? static_cast<double>(differing) / total : 1.0;
}

// Pixels in a box (from the top left) that pass a colour test.
int CountPixels(const Picture& picture, int x0, int y0, int x1, int y1,
                const std::function<bool(int r, int g, int b)>& test) {
  int count = 0;
  for (int y = y0; y < y1 && y < picture.height; ++y)
    for (int x = x0; x < x1 && x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      count += test(p[2], p[1], p[0]) ? 1 : 0;
    }
  return count;
}

// The pause line of the heads-up display: pale gold text across the middle of a 640 x 480 window.
constexpr int PAUSE_ROW_TOP = 325;
constexpr int PAUSE_ROW_BOTTOM = 372;
int PauseText(const Picture& picture) {
  return CountPixels(picture, 140, 335, 500, 362,
                     [](int r, int g, int b) { return r > 200 && g > 170 && b > 90 && b < 190; });
}

// The heads-up display of play: hero 1's red life flask at the bottom left.
int LifeFlask(const Picture& picture) {
  return CountPixels(picture, 0, 400, 70, 480, [](int r, int g, int b) { return r > 150 && g < 60 && b < 60; });
}

bool Gold(int r, int g, int b) { return r > 200 && g > 150 && b < 100 && r - b > 100; }
// The stage's opening banner ("Stage 1" in gold across the middle); Space cuts it short instead of pausing.
int StageBanner(const Picture& picture) { return CountPixels(picture, 200, 165, 440, 225, Gold); }
// The menu's golden title across the top, which the play scene never has there.
int MenuTitle(const Picture& picture) { return CountPixels(picture, 90, 10, 560, 55, Gold); }

// Steps of the replay in which a control slot is down (pressed this step or held).
int StepsDown(const std::vector<ReplayInputs>& steps, int slot) {
  int count = 0;
  for (const ReplayInputs& step : steps) count += step.controlState[slot] != 0 ? 1 : 0;
  return count;
}

TEST(NetWindow, TwoWindowsPlayOneGameAndRecordTheSameReplay) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start the host's display";
  XServer second;
  ASSERT_TRUE(second.Start()) << "Xvfb did not start the joiner's display";
  const uint16_t port = FreeUdpPort();
  ASSERT_NE(port, 0);

  Player host, joiner;
  host.display = display;
  joiner.display = second.name;
  for (Player* player : {&host, &joiner}) {
    player->game.program = BinFolder() + "/Dunmarrow";
    player->game.home = player->scratch.path;
    player->game.startFolder = player->scratch.path;
    player->game.WriteSettings();
    player->game.extraEnvironment = {"DISPLAY=" + player->display};
  }
  host.game.arguments = {"--host", std::to_string(port)};
  joiner.game.arguments = {"--join", "127.0.0.1:" + std::to_string(port)};
  host.game.Start();
  host.window = FindWindow(host.display, host.game);
  ASSERT_FALSE(host.window.empty()) << host.game.Stderr();
  joiner.game.Start();
  joiner.window = FindWindow(joiner.display, joiner.game);
  ASSERT_FALSE(joiner.window.empty()) << joiner.game.Stderr();

  // The partner found, the stage fades in with the HUD and its opening
  // banner, which Space would cut short instead of pausing: waited out.
  Picture hostBefore, joinerBefore;
  ASSERT_TRUE(PollUntil(60, [&] {
    Sleep(500);
    hostBefore = TakeScreenshot(host, "host-opening");
    return LifeFlask(hostBefore) > 300 && StageBanner(hostBefore) == 0;
  })) << "no play in the host's window\n" << host.game.Stderr() << joiner.game.Stderr();
  Sleep(1500);   // the banner's last faint moments
  hostBefore = TakeScreenshot(host, "host-before");
  joinerBefore = TakeScreenshot(joiner, "joiner-before");
  ASSERT_FALSE(hostBefore.Empty());
  ASSERT_FALSE(joinerBefore.Empty());

  // Player 1's keys in both windows at once: the host's hero walks right, the joiner's down.
  ASSERT_TRUE(host.Focus());
  ASSERT_TRUE(joiner.Focus());
  ASSERT_EQ(Xdo(host.display, {"keydown", "Right"}), 0);
  ASSERT_EQ(Xdo(joiner.display, {"keydown", "Down"}), 0);
  Sleep(1000);
  Xdo(host.display, {"keyup", "Right"});
  Xdo(joiner.display, {"keyup", "Down"});
  Sleep(500);

  // Space in one window pauses both.
  // The pause reaches the other game with the input delay, later on a loaded machine: waited for in both.
  ASSERT_TRUE(joiner.Key("space"));
  Picture hostPaused, joinerPaused;
  ASSERT_TRUE(PollUntil(30, [&] {
    Sleep(500);
    hostPaused = TakeScreenshot(host, "host-paused");
    joinerPaused = TakeScreenshot(joiner, "joiner-paused");
    return !hostPaused.Empty() && !joinerPaused.Empty() && PauseText(hostPaused) > 200 && PauseText(joinerPaused) > 200;
  })) << "the pause never showed in both windows";
  // Paused, a shake or a spark still running out is drawn to its end first.
  Sleep(1000);
  hostPaused = TakeScreenshot(host, "host-paused");
  joinerPaused = TakeScreenshot(joiner, "joiner-paused");
  ASSERT_FALSE(hostPaused.Empty());
  ASSERT_FALSE(joinerPaused.Empty());
  // Both draw the same game state, so the pictures match but for rounding.
  // Seen: 0% apart paused; two pictures of running play taken one after the other, 0.25%.
  const double apart = DifferingShare(hostPaused, joinerPaused);
  std::printf("paused pictures: %.4f%% of the pixels apart\n", apart * 100);
  EXPECT_LT(apart, 0.001) << "the two paused pictures differ in " << apart * 100 << "% of their pixels";
  for (const Picture* picture : {&hostBefore, &joinerBefore, &hostPaused, &joinerPaused}) {
    EXPECT_GT(LifeFlask(*picture), 300) << "no play scene";
    EXPECT_LT(MenuTitle(*picture), 20) << "the menu's title";
  }
  for (const Picture* paused : {&hostPaused, &joinerPaused}) EXPECT_GT(PauseText(*paused), 200);
  EXPECT_LT(PauseText(hostBefore), 20);
  EXPECT_LT(PauseText(joinerBefore), 20);
  // Away from the pause line, walking shows: the heroes (and the view following them) moved.
  // Seen: about 80% of the pixels; a hero standing still, well under 1%.
  const std::pair<const Picture*, const Picture*> moved[] = {{&hostBefore, &hostPaused}, {&joinerBefore, &joinerPaused}};
  for (const auto& [before, after] : moved) {
    const double share = DifferingShare(*before, *after, PAUSE_ROW_TOP, PAUSE_ROW_BOTTOM);
    std::printf("before the keys and paused: %.2f%% of the pixels apart\n", share * 100);
    EXPECT_GT(share, 0.05) << "the heroes did not move";
  }

  // Unpaused, then abandoned from the host's window: both games end and go back to their menus.
  ASSERT_TRUE(host.Key("space"));
  Sleep(500);
  ASSERT_TRUE(host.Key("Escape"));
  Sleep(500);
  ASSERT_TRUE(host.Key("Escape"));
  EXPECT_TRUE(PollUntil(60, [&] { return host.Replays().size() == 1 && joiner.Replays().size() == 1; }))
      << host.game.Stderr() << joiner.game.Stderr();
  Picture hostMenu, joinerMenu;
  EXPECT_TRUE(PollUntil(60, [&] {
    Sleep(500);
    hostMenu = TakeScreenshot(host, "host-menu");
    joinerMenu = TakeScreenshot(joiner, "joiner-menu");
    return MenuTitle(hostMenu) > 150 && MenuTitle(joinerMenu) > 150;
  })) << "the games did not go back to their menus";
  EXPECT_EQ(LifeFlask(hostMenu), 0);
  EXPECT_EQ(LifeFlask(joinerMenu), 0);

  for (Player* player : {&host, &joiner}) {
    SCOPED_TRACE(player == &host ? "host" : "joiner");
    EXPECT_TRUE(player->Key("alt+F4"));
    EXPECT_TRUE(player->game.WaitForExit(30));
    EXPECT_EQ(player->game.exitCode, 0) << player->game.Stderr();
    // The network game was a two-player game; the player's own setting stays one player.
    const std::string settings = ReadWholeFile(player->game.SettingsPath());
    EXPECT_NE(settings.find("set numplayers 1\n"), std::string::npos) << settings;
  }

  const std::vector<std::string> hostReplays = host.Replays(), joinerReplays = joiner.Replays();
  ASSERT_EQ(hostReplays.size(), 1u);
  ASSERT_EQ(joinerReplays.size(), 1u);
  const std::string hostBytes = ReadWholeFile(hostReplays[0]);
  EXPECT_FALSE(hostBytes.empty());
  EXPECT_TRUE(hostBytes == ReadWholeFile(joinerReplays[0])) << "the two games recorded different replays";

  // Each window's keys drove its own hero only.
  Replay replay;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(hostReplays[0], &replay, &error)) << error;
  EXPECT_EQ(replay.players, 2);
  std::vector<ReplayInputs> steps;
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  size_t pos = 0;
  for (uint32_t k = 0; k < replay.stepCount; ++k) {
    ReplayInputs in;
    ASSERT_TRUE(DecodeReplayStep(&codec, replay.steps, &pos, &in, &error)) << error;
    steps.push_back(in);
  }
  EXPECT_GT(StepsDown(steps, ActionSlot(0, ACTION_RIGHT)), 30);
  EXPECT_GT(StepsDown(steps, ActionSlot(1, ACTION_DOWN)), 30);
  EXPECT_EQ(StepsDown(steps, ActionSlot(0, ACTION_DOWN)), 0);
  EXPECT_EQ(StepsDown(steps, ActionSlot(1, ACTION_RIGHT)), 0);
  std::vector<int> keys;
  for (const ReplayInputs& step : steps) keys.insert(keys.end(), step.keys, step.keys + step.keyCount);
  const std::vector<int> expected = {REPLAY_KEY_SPACE, REPLAY_KEY_SPACE, REPLAY_KEY_ESCAPE, REPLAY_KEY_ESCAPE};
  EXPECT_EQ(keys, expected);

  int code = -1;
  const std::string output = RunProgram({DM_HARNESS, "--data", BinFolder(), "--replay", hostReplays[0]}, 90, &code);
  EXPECT_EQ(code, 0) << output;
}

// The notice of a network game standing still: white lines on a dark band
// across the middle of a 640 x 480 window (rows from the top).
constexpr int NOTICE_TOP = 150, NOTICE_BOTTOM = 215;
int NoticeText(const Picture& picture) {
  return CountPixels(picture, 0, NOTICE_TOP, picture.width, NOTICE_BOTTOM,
                     [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; });
}

// The joiner's game killed in the middle of play: the host's window holds
// the game and says whom it waits for; Escape ends it there, and the menu
// comes back with the player's own settings and its replay of the game kept.
TEST(NetWindow, APartnerGoneEndsTheGameAndKeepsTheSettings) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start the host's display";
  XServer second;
  ASSERT_TRUE(second.Start()) << "Xvfb did not start the joiner's display";
  const uint16_t port = FreeUdpPort();
  ASSERT_NE(port, 0);
  Player host, joiner;
  host.display = display;
  joiner.display = second.name;
  for (Player* player : {&host, &joiner}) {
    player->game.program = BinFolder() + "/Dunmarrow";
    player->game.home = player->scratch.path;
    player->game.startFolder = player->scratch.path;
    player->game.WriteSettings("set numplayers 1\n");
    player->game.extraEnvironment = {"DISPLAY=" + player->display};
  }
  const std::string settingsBefore = ReadWholeFile(host.game.SettingsPath());
  ASSERT_NE(settingsBefore.find("set numplayers 1"), std::string::npos) << settingsBefore;
  host.game.arguments = {"--host", std::to_string(port)};
  joiner.game.arguments = {"--join", "127.0.0.1:" + std::to_string(port)};
  host.game.Start();
  host.window = FindWindow(host.display, host.game);
  ASSERT_FALSE(host.window.empty()) << host.game.Stderr();
  joiner.game.Start();
  joiner.window = FindWindow(joiner.display, joiner.game);
  ASSERT_FALSE(joiner.window.empty()) << joiner.game.Stderr();
  ASSERT_TRUE(PollUntil(60, [&] {
    Sleep(500);
    return LifeFlask(TakeScreenshot(host, "host-play")) > 300;
  })) << "no play in the host's window\n" << host.game.Stderr() << joiner.game.Stderr();
  EXPECT_EQ(NoticeText(TakeScreenshot(host, "host-play-no-notice")), 0);

  kill(joiner.game.pid, SIGKILL);
  joiner.game.WaitForExit(10);
  const auto killed = Clock::now();
  Picture waiting;
  EXPECT_TRUE(PollUntil(30, [&] {
    Sleep(500);
    waiting = TakeScreenshot(host, "host-waits-for-partner");
    return NoticeText(waiting) > 300;
  })) << "the host's game does not say it waits\n" << host.game.Stderr();
  // The silence limit is 5 s: the wait is said soon after it, not at some later time.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - killed).count(), 15.0);
  EXPECT_GT(LifeFlask(waiting), 300);   // still the stage
  ASSERT_TRUE(host.Key("Escape"));
  Picture menu;
  EXPECT_TRUE(PollUntil(30, [&] {
    Sleep(500);
    menu = TakeScreenshot(host, "host-menu");
    return MenuTitle(menu) > 150;
  })) << "Escape did not end the held game\n" << host.game.Stderr();
  EXPECT_EQ(LifeFlask(menu), 0);
  EXPECT_TRUE(host.game.Running());

  EXPECT_TRUE(host.Key("alt+F4"));
  EXPECT_TRUE(host.game.WaitForExit(30));
  EXPECT_EQ(host.game.exitCode, 0) << host.game.Stderr();
  // A network game is a two-player game, but the player's own setting stays his.
  const std::string settingsAfter = ReadWholeFile(host.game.SettingsPath());
  EXPECT_NE(settingsAfter.find("set numplayers 1"), std::string::npos) << settingsAfter;
  const std::vector<std::string> replays = host.Replays();
  ASSERT_EQ(replays.size(), 1u);
  int code = -1;
  const std::string output = RunProgram({DM_HARNESS, "--data", BinFolder(), "--replay", replays[0]}, 90, &code);
  EXPECT_EQ(code, 0) << output;
}

// The game in a window of the display, with its own folders, settings lines and arguments; false when no window came.
bool StartInWindow(Player* player, const std::string& display, const std::string& settingsLines,
                   const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  player->display = display;
  player->game.program = BinFolder() + "/Dunmarrow";
  player->game.home = player->scratch.path;
  player->game.startFolder = player->scratch.path;
  player->game.WriteSettings(settingsLines);
  player->game.extraEnvironment = {"DISPLAY=" + display};
  player->game.extraEnvironment.insert(player->game.extraEnvironment.end(), environment.begin(), environment.end());
  player->game.arguments = arguments;
  player->game.Start();
  player->window = FindWindow(display, player->game);
  return !player->window.empty();
}

// A harness partner in a folder of its own.
void StartHarness(GameRun* run, const ScratchFolder& folder, std::vector<std::string> arguments) {
  run->program = DM_HARNESS;
  run->home = folder.path;
  run->startFolder = folder.path;
  arguments.insert(arguments.begin(), {"--data", BinFolder()});
  run->arguments = arguments;
  run->Start();
}

// Bright text in a band of rows (from the top), across the window's width.
int BrightText(const Picture& picture, int top, int bottom) {
  return CountPixels(picture, 0, top, picture.width, bottom,
                     [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
}

// The menu's network line (what waits, or why it ended), and the online page's, as rows from the top.
constexpr int MENU_NETWORK_LINE_TOP = 62, MENU_NETWORK_LINE_BOTTOM = 82;
constexpr int ONLINE_NETWORK_LINE_TOP = 90, ONLINE_NETWORK_LINE_BOTTOM = 110;

// A host name the resolver never answers, asked from the command line and
// from the online page: the window goes on (the menu is drawn, the line
// says what it looks up), Escape cancels, and left alone the lookup ends as
// not found within its limit.
TEST(NetWindow, ANameNeverAnsweredNeitherFreezesTheWindowNorStays) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  Player player;
  ASSERT_TRUE(StartInWindow(&player, display, "", {"--join", "never-answers.test"},
                            {std::string("LD_PRELOAD=") + DM_STALL_RESOLVER}))
      << player.game.Stderr();

  Picture looking;
  ASSERT_TRUE(PollUntil(30, [&] {
    Sleep(300);
    looking = TakeScreenshot(player, "lookup-command-line");
    return MenuTitle(looking) > 150;
  })) << "no menu while the name is looked up\n" << player.game.Stderr();
  EXPECT_GT(BrightText(looking, MENU_NETWORK_LINE_TOP, MENU_NETWORK_LINE_BOTTOM), 100);
  ASSERT_TRUE(player.Key("Escape"));
  Sleep(500);
  const Picture cancelled = TakeScreenshot(player, "lookup-cancelled");
  EXPECT_GT(MenuTitle(cancelled), 150);
  EXPECT_EQ(BrightText(cancelled, MENU_NETWORK_LINE_TOP, MENU_NETWORK_LINE_BOTTOM), 0);
  EXPECT_TRUE(player.game.Running());

  // From the online page: the name typed, Enter, and then nothing more.
  ASSERT_TRUE(player.Key("F9"));
  Sleep(300);
  ASSERT_TRUE(player.Focus());
  ASSERT_EQ(Xdo(display, {"type", "--delay", "30", "never-answers.test"}), 0);
  ASSERT_TRUE(player.Key("Down"));   // from the typed row to the next and back: Enter joins
  ASSERT_TRUE(player.Key("Up"));
  ASSERT_TRUE(player.Key("Return"));
  const auto asked = Clock::now();
  Sleep(500);
  const Picture pageLooking = TakeScreenshot(player, "lookup-online-page");
  const int lookingText = BrightText(pageLooking, ONLINE_NETWORK_LINE_TOP, ONLINE_NETWORK_LINE_BOTTOM);
  EXPECT_GT(lookingText, 100);
  // Left alone: "not found", a line of its own, within the limit and a little more.
  Picture notFound;
  EXPECT_TRUE(PollUntil(15, [&] {
    Sleep(500);
    notFound = TakeScreenshot(player, "lookup-not-found");
    const int text = BrightText(notFound, ONLINE_NETWORK_LINE_TOP, ONLINE_NETWORK_LINE_BOTTOM);
    return text > 100 && std::abs(text - lookingText) > 50;
  })) << player.game.Stderr();
  // Not before the limit: a resolver that never answers has not said no.
  EXPECT_GT(std::chrono::duration<double>(Clock::now() - asked).count(), 4.0);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 12.0);
  EXPECT_TRUE(player.game.Running());
  EXPECT_TRUE(player.Key("alt+F4"));
  EXPECT_TRUE(player.game.WaitForExit(30));
  EXPECT_EQ(player.game.exitCode, 0) << player.game.Stderr();
}

// White as the network line is drawn, which the menu's items (a yellowish white) are not.
bool PureWhite(int r, int g, int b) { return r > 235 && g > 235 && b > 235; }

// A long network line in both languages at 640 x 480: a host that claims
// another version turns the window's game away, and the refusal, which
// names both versions, is wrapped: its first line under the title ends
// inside the window, the rest goes on in the column left of the menu's items.
TEST(NetWindow, ALongNetworkLineIsWrappedInsideTheWindowInBothLanguages) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  for (const char* language : {"English", "Cestina"}) {
    SCOPED_TRACE(language);
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    ScratchFolder hostFolder;
    GameRun host;
    StartHarness(&host, hostFolder, {"--host", std::to_string(port), "--seconds", "30", "--claim-version", "0.0.1"});
    Player player;
    ASSERT_TRUE(StartInWindow(&player, display, std::string("set language ") + language + "\n",
                              {"--join", "127.0.0.1:" + std::to_string(port)}))
        << player.game.Stderr();
    // Refused: the line wraps into the column left of the items.
    Picture refused;
    EXPECT_TRUE(PollUntil(30, [&] {
      Sleep(300);
      refused = TakeScreenshot(player, std::string("refused-") + language);
      return CountPixels(refused, 0, 100, 280, 300, PureWhite) > 300;
    })) << player.game.Stderr() << host.Stderr();
    ASSERT_EQ(refused.width, 640);
    ASSERT_EQ(refused.height, 480);
    // Under the title, the first line ends before the right edge.
    EXPECT_GT(CountPixels(refused, 0, MENU_NETWORK_LINE_TOP, 320, MENU_NETWORK_LINE_BOTTOM, PureWhite), 200);
    EXPECT_EQ(CountPixels(refused, 632, MENU_NETWORK_LINE_TOP, 640, MENU_NETWORK_LINE_BOTTOM, PureWhite), 0);
    // The column's lines stay left of the items (which start at x 290).
    EXPECT_EQ(CountPixels(refused, 282, 100, 290, 300, PureWhite), 0);
    EXPECT_GT(MenuTitle(refused), 150);
    EXPECT_TRUE(player.Key("alt+F4"));
    EXPECT_TRUE(player.game.WaitForExit(30));
    EXPECT_EQ(player.game.exitCode, 0) << player.game.Stderr();
    kill(host.pid, SIGTERM);
    host.WaitForExit(10);
  }
}

// The frame counter's colour, which the link's figures share.
bool FigureBlue(int r, int g, int b) { return r < 130 && g > 110 && g < 190 && b > 160; }

// F11 in a network game: under the frame counter, the link's figures and the
// input delay the host chose (netdelay auto, the default), in both languages,
// above the heads-up display at the bottom.
TEST(NetWindow, TheLinksFiguresShowUnderTheFrameCounterInBothLanguages) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  for (const char* language : {"English", "Cestina"}) {
    SCOPED_TRACE(language);
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    Player player;
    ASSERT_TRUE(StartInWindow(&player, display, std::string("set language ") + language + "\n",
                              {"--host", std::to_string(port)}))
        << player.game.Stderr();
    ScratchFolder joinerFolder;
    GameRun joiner;
    StartHarness(&joiner, joinerFolder, {"--join", "127.0.0.1:" + std::to_string(port), "--seconds", "30"});
    ASSERT_TRUE(PollUntil(60, [&] {
      Sleep(500);
      return LifeFlask(TakeScreenshot(player, "figures-play")) > 300;
    })) << "no play\n" << player.game.Stderr() << joiner.Stderr();
    Picture before = TakeScreenshot(player, std::string("figures-off-") + language);
    ASSERT_TRUE(player.Key("F11"));
    Sleep(1500);
    Picture figures = TakeScreenshot(player, std::string("figures-") + language);
    // The counter alone is one short line; the figures are three more under it.
    EXPECT_LT(CountPixels(before, 0, 20, 640, 120, FigureBlue), 50);
    EXPECT_GT(CountPixels(figures, 0, 20, 640, 120, FigureBlue), 1500);
    EXPECT_GT(LifeFlask(figures), 300);
    // Clear of the life bars at the two sides.
    EXPECT_EQ(CountPixels(figures, 612, 40, 640, 120, FigureBlue), 0);
    EXPECT_TRUE(player.Key("alt+F4"));
    EXPECT_TRUE(player.game.WaitForExit(30));
    kill(joiner.pid, SIGTERM);
    joiner.WaitForExit(10);
  }
}

// A harness partner killed in play and started again with the same
// arguments, in both languages: the host's window says whom it waits for and
// how long, in lines that fit 640 x 480, then says he is coming back, and play
// goes on without the notice.
TEST(NetWindow, AHostWindowWaitsForItsPartnerAndPlaysOnWhenHeJoinsAgainInBothLanguages) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  for (const char* language : {"English", "Cestina"}) {
    SCOPED_TRACE(language);
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    Player player;
    ASSERT_TRUE(StartInWindow(&player, display, std::string("set language ") + language + "\n",
                              {"--host", std::to_string(port)}))
        << player.game.Stderr();
    const std::vector<std::string> joinArgs = {"--join", "127.0.0.1:" + std::to_string(port), "--seconds", "60"};
    ScratchFolder joinerFolder;
    GameRun joiner;
    StartHarness(&joiner, joinerFolder, joinArgs);
    ASSERT_TRUE(PollUntil(60, [&] {
      Sleep(500);
      return LifeFlask(TakeScreenshot(player, "rejoin-play")) > 300;
    })) << "no play\n" << player.game.Stderr() << joiner.Stderr();
    kill(joiner.pid, SIGKILL);
    joiner.WaitForExit(10);
    Picture waiting;
    ASSERT_TRUE(PollUntil(30, [&] {
      Sleep(500);
      waiting = TakeScreenshot(player, std::string("rejoin-waiting-") + language);
      return NoticeText(waiting) > 300;
    })) << player.game.Stderr();
    ASSERT_EQ(waiting.width, 640);
    ASSERT_EQ(waiting.height, 480);
    // Wrapped: nothing of the notice at the window's edges.
    EXPECT_EQ(CountPixels(waiting, 0, NOTICE_TOP, 14, NOTICE_BOTTOM, PureWhite), 0);
    EXPECT_EQ(CountPixels(waiting, 626, NOTICE_TOP, 640, NOTICE_BOTTOM, PureWhite), 0);
    // The seconds left count down: a second later the line differs.
    Sleep(1500);
    const Picture later = TakeScreenshot(player, std::string("rejoin-waiting-later-") + language);
    EXPECT_GT(DifferingShare(waiting, later, 0, NOTICE_TOP), 0.0);
    ScratchFolder againFolder;
    GameRun again;
    StartHarness(&again, againFolder, joinArgs);
    EXPECT_TRUE(PollUntil(30, [&] {
      Sleep(500);
      const Picture back = TakeScreenshot(player, std::string("rejoin-back-") + language);
      return NoticeText(back) == 0 && LifeFlask(back) > 300;
    })) << "play did not go on\n" << player.game.Stderr() << again.Stderr();
    EXPECT_NE(again.Stderr().find("joined again at step"), std::string::npos) << again.Stderr();
    EXPECT_TRUE(player.Key("alt+F4"));
    EXPECT_TRUE(player.game.WaitForExit(30));
    again.WaitForExit(15);
  }
}

// The window's game is the one killed and started again: it joins the
// harness host's game under way, loads its stage and plays on to the
// host's end of it, and the host finishes the game.
TEST(NetWindow, AWindowKilledAndStartedAgainJoinsTheGameUnderWay) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  const std::string port = std::to_string(FreeUdpPort());
  ScratchFolder hostFolder;
  GameRun host;
  StartHarness(&host, hostFolder, {"--host", port, "--seconds", "14", "--seed", "3"});
  Player first;
  ASSERT_TRUE(StartInWindow(&first, display, "", {"--join", "127.0.0.1:" + port})) << first.game.Stderr();
  ASSERT_TRUE(PollUntil(60, [&] {
    Sleep(500);
    return LifeFlask(TakeScreenshot(first, "window-rejoin-play")) > 300;
  })) << "no play\n" << first.game.Stderr() << host.Stderr();
  kill(first.game.pid, SIGKILL);
  first.game.WaitForExit(10);
  Player again;
  ASSERT_TRUE(StartInWindow(&again, display, "", {"--join", "127.0.0.1:" + port})) << again.game.Stderr();
  Picture back;
  EXPECT_TRUE(PollUntil(40, [&] {
    Sleep(500);
    back = TakeScreenshot(again, "window-rejoined");
    return LifeFlask(back) > 300 && NoticeText(back) == 0;
  })) << "the window did not play on\n" << again.game.Stderr() << host.Stderr();
  EXPECT_LT(MenuTitle(back), 150);   // the stage, not the menu
  // The host plays its stage to its limit with the window and ends as a game ends (2: not cleared).
  EXPECT_TRUE(host.WaitForExit(60));
  EXPECT_EQ(host.exitCode, 2) << host.Stderr();
  EXPECT_NE(host.Stderr().find("the partner joined again"), std::string::npos) << host.Stderr();
  EXPECT_TRUE(again.Key("alt+F4"));
  EXPECT_TRUE(again.game.WaitForExit(30));
}

// A window watching two harness players: it shows their game in play a few
// steps behind, goes back to its menu when they stop, and keeps the game's
// very replay.
TEST(NetWindow, AWindowWatchesAGameInPlayAndKeepsItsReplay) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  const std::string port = std::to_string(FreeUdpPort());
  ScratchFolder hostFolder, joinerFolder;
  GameRun host, joiner;
  const std::string hostReplay = hostFolder.path + "/host.replay";
  StartHarness(&host, hostFolder, {"--host", port, "--seconds", "14", "--seed", "8", "--record", hostReplay});
  StartHarness(&joiner, joinerFolder, {"--join", "127.0.0.1:" + port});
  Sleep(3000);
  Player watcher;
  ASSERT_TRUE(StartInWindow(&watcher, display, "", {"--watch", "127.0.0.1:" + port})) << watcher.game.Stderr();
  Picture watching;
  EXPECT_TRUE(PollUntil(40, [&] {
    Sleep(500);
    watching = TakeScreenshot(watcher, "watching");
    return LifeFlask(watching) > 300 && NoticeText(watching) == 0;
  })) << "the window shows no play\n" << watcher.game.Stderr() << host.Stderr();
  EXPECT_TRUE(host.WaitForExit(60));
  EXPECT_EQ(host.exitCode, 2) << host.Stderr();
  Picture menu;
  EXPECT_TRUE(PollUntil(30, [&] {
    Sleep(500);
    menu = TakeScreenshot(watcher, "watched-menu");
    return MenuTitle(menu) > 150;
  })) << "the watcher did not go back to its menu\n" << watcher.game.Stderr();
  EXPECT_TRUE(watcher.Key("alt+F4"));
  EXPECT_TRUE(watcher.game.WaitForExit(30));
  EXPECT_EQ(watcher.game.exitCode, 0) << watcher.game.Stderr();
  const std::vector<std::string> replays = watcher.Replays();
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_TRUE(ReadWholeFile(replays[0]) == ReadWholeFile(hostReplay)) << "the watcher's replay is not the game's";
  joiner.WaitForExit(10);
}

// A window asking to watch a host that has no game in play is told so in a
// line that fits 640 x 480, in both languages, and stays at its menu.
TEST(NetWindow, NothingToWatchIsSaidInBothLanguages) {
  const std::string display = OwnDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  for (const char* language : {"English", "Cestina"}) {
    SCOPED_TRACE(language);
    const std::string port = std::to_string(FreeUdpPort());
    Player player;
    ASSERT_TRUE(StartInWindow(&player, display, std::string("set language ") + language + "\n",
                              {"--watch", "127.0.0.1:" + port}))
        << player.game.Stderr();
    // First the line says what it waits for (nobody is there yet), then the host's answer takes its place.
    const auto Said = [](const Picture& picture) {
      return BrightText(picture, MENU_NETWORK_LINE_TOP, MENU_NETWORK_LINE_BOTTOM) +
             CountPixels(picture, 0, 82, 180, 110, PureWhite);
    };
    Picture asking;
    ASSERT_TRUE(PollUntil(30, [&] {
      Sleep(200);
      asking = TakeScreenshot(player, std::string("watch-asking-") + language);
      return MenuTitle(asking) > 150 && Said(asking) > 200;
    })) << player.game.Stderr();
    ScratchFolder hostFolder;
    GameRun host;
    StartHarness(&host, hostFolder, {"--host", port, "--seconds", "30"});
    Picture refused;
    EXPECT_TRUE(PollUntil(30, [&] {
      Sleep(300);
      refused = TakeScreenshot(player, std::string("nothing-to-watch-") + language);
      return Said(refused) > 200 && std::abs(Said(refused) - Said(asking)) > 100;
    })) << player.game.Stderr() << host.Stderr();
    ASSERT_EQ(refused.width, 640);
    EXPECT_EQ(CountPixels(refused, 632, MENU_NETWORK_LINE_TOP, 640, MENU_NETWORK_LINE_BOTTOM, PureWhite), 0);
    EXPECT_TRUE(player.Key("alt+F4"));
    EXPECT_TRUE(player.game.WaitForExit(30));
    kill(host.pid, SIGTERM);
    host.WaitForExit(10);
  }
}

// A network game asked for wrongly on the command line ends at once, with
// what was wrong, before any window opens.
TEST(NetWindow, BadNetworkArgumentsEndBeforeAnyWindow) {
  struct ArgumentCase {
    const char* arguments;
    const char* said;
  };
  const ArgumentCase cases[] = {
      {"--join", "--join needs HOST or HOST:PORT"},
      {"--join '[::1'", "no closing bracket"},
      {"--host 70000", "--host takes a port from 1 to 65535, not 70000"},
      {"--host 0", "not 0"},
      {"--host --replay nothing.replay", "cannot be a network game too"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    int code = -1;
    const std::string output = RunProgram(
        {"sh", "-c", "DISPLAY= '" + BinFolder() + "/Dunmarrow' " + std::string(c.arguments) + " 2>&1"}, 30, &code);
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
  }
}

}  // namespace
