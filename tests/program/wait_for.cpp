#include "tests/program/wait_for.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/program/game_process.h"

namespace {

// The channel's value scaled to 0..255 whatever the visual's depth.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  unsigned shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<unsigned>(((pixel >> shift) & mask) * 255 / mask);
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool ReadWindowPicture(const std::string& window, WindowPicture* picture) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // A window that goes away between the look-up and the read is a failed read, not an abort.
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  const Window id = static_cast<Window>(std::strtoul(window.c_str(), nullptr, 0));
  XWindowAttributes attributes;
  bool read = false;
  if (XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable) {
    XImage* image = XGetImage(display, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image) {
      picture->width = attributes.width;
      picture->height = attributes.height;
      picture->grey.resize(static_cast<size_t>(attributes.width) * attributes.height);
      for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          const unsigned grey = (Channel(pixel, image->red_mask) * 3 + Channel(pixel, image->green_mask) * 6 +
                                 Channel(pixel, image->blue_mask)) / 10;
          picture->grey[static_cast<size_t>(y) * attributes.width + x] = static_cast<uint8_t>(grey);
        }
      XDestroyImage(image);
      read = true;
    }
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return read;
}

double MeanBrightness(const WindowPicture& picture) {
  if (picture.grey.empty()) return 0.0;
  double sum = 0.0;
  for (uint8_t grey : picture.grey) sum += grey;
  return sum / picture.grey.size();
}

double PictureDifference(const WindowPicture& a, const WindowPicture& b) {
  if (a.width != b.width || a.height != b.height || a.grey.empty()) return 255.0;
  double sum = 0.0;
  for (size_t k = 0; k < a.grey.size(); ++k) sum += a.grey[k] > b.grey[k] ? a.grey[k] - b.grey[k] : b.grey[k] - a.grey[k];
  return sum / a.grey.size();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutSeconds, int pollMilliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
  }
}

bool WaitForBrightness(const std::string& window, double level, bool darker, int timeoutSeconds) {
  return WaitFor(
      [&] {
        WindowPicture picture;
        if (!ReadWindowPicture(window, &picture)) return false;
        const double brightness = MeanBrightness(picture);
        return darker ? brightness <= level : brightness >= level;
      },
      timeoutSeconds);
}

namespace {

// Mean brightness (0..255) of a page or a stage that shows, and of a screen
// faded out: the menu shows about 57 and the first stage about 75.
constexpr double SHOWN = 20.0;
constexpr double DARK = 8.0;

}  // namespace

// A picture that shows and brightens no more: a fade-in is over.
bool WaitForFadedIn(const std::string& window) {
  if (!WaitForBrightness(window, SHOWN, false, WAIT_LIMIT_SECONDS)) return false;
  return WaitFor(
      [&] {
        WindowPicture before, after;
        if (!ReadWindowPicture(window, &before)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return ReadWindowPicture(window, &after) && MeanBrightness(after) < MeanBrightness(before) + 1.0;
      },
      WAIT_LIMIT_SECONDS);
}

// Keys count on the menu once it has faded in and the title scene is loaded.
bool WaitForMenu(const std::string& window) { return WaitForFadedIn(window); }

// From the menu's fade-out to play: dark, then the stage faded in (keys
// count in play, not while the stage fades in).
bool WaitForPlay(const std::string& window) {
  return WaitForBrightness(window, DARK, true, WAIT_LIMIT_SECONDS) && WaitForFadedIn(window);
}

// Escape twice in play: the quit prompt, then the stage fades out. Two lost
// to a fade-in that a loaded machine drew slowly are sent again; once the
// fade has begun more would be ignored, so none goes after it.
bool Abandon(GameRun& game, const std::string& window) {
  WindowPicture playing;
  if (!ReadWindowPicture(window, &playing)) return false;
  const double fading = MeanBrightness(playing) * 0.6;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!game.SendKeys(window, {"Escape", "Escape"})) return false;
    if (WaitForBrightness(window, fading, true, 15)) return true;
  }
  return false;
}

// From the main menu: a game started, played a moment, then abandoned
// without waiting for its fade to end.
bool StartAndAbandon(GameRun& game, const std::string& window) {
  // The start page takes Return at once: the keys are read in order.
  return game.SendKeys(window, {"F1", "Return"}) && WaitForPlay(window) && Abandon(game, window);
}

// The abandoned game's fade ends on the high-score page: the game is recorded.
bool WaitForHighScores(const std::string& window) {
  return WaitForBrightness(window, DARK, true, WAIT_LIMIT_SECONDS) && WaitForBrightness(window, SHOWN, false, WAIT_LIMIT_SECONDS);
}
