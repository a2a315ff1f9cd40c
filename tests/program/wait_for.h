// Waits on what a running game shows instead of on a guessed pace: its
// window's picture, read back from the X server, and any condition polled
// until a generous limit. A loaded machine only makes these waits longer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct GameRun;

// The window's picture in grey levels (0..255), as the X server holds it.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
};

// False when the window cannot be read (gone, not mapped).
bool ReadWindowPicture(const std::string& window, WindowPicture* picture);
double MeanBrightness(const WindowPicture& picture);
// Mean absolute difference of the grey levels; 255 when the sizes differ.
double PictureDifference(const WindowPicture& a, const WindowPicture& b);

// Polls the condition until it holds (true) or the time runs out (false).
bool WaitFor(const std::function<bool()>& condition, int timeoutSeconds, int pollMilliseconds = 100);
// Until the window's mean brightness is at least the level (or, with
// darker, at most it). False on timeout or when the window cannot be read.
bool WaitForBrightness(const std::string& window, double level, bool darker, int timeoutSeconds);

// The game's own pages and fades, as its picture shows them. Each wait ends
// within WAIT_LIMIT_SECONDS; false when it did not come.
constexpr int WAIT_LIMIT_SECONDS = 90;
// A picture that shows and brightens no more: a fade-in is over.
bool WaitForFadedIn(const std::string& window);
// Keys count on the menu once it has faded in and the title scene is loaded.
bool WaitForMenu(const std::string& window);
// From the menu's fade-out to play: dark, then the stage faded in (keys
// count in play, not while the stage fades in).
bool WaitForPlay(const std::string& window);
// Escape twice in play: the quit prompt, then the stage fades out; true once it darkens.
bool Abandon(GameRun& game, const std::string& window);
// From the main menu: a game started, played a moment, then abandoned
// without waiting for its fade to end.
bool StartAndAbandon(GameRun& game, const std::string& window);
// The abandoned game's fade ends on the high-score page: the game is recorded.
bool WaitForHighScores(const std::string& window);
