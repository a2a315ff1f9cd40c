// The desktop services the game needs beyond SDL: a blocking error dialog and
// the screen-saver switch.
#pragma once

#include <cstddef>
#include <string>

// Prints "caption: message" on stderr in the terminal's character set and,
// when a display is there and DUNMARROW_NO_DIALOG is not "1", shows a modal
// dialog with an OK button and waits until it is closed. Both texts are UTF-8
// (the error functions convert the language texts from Windows-1250).
void ShowErrorBox(const char* caption, const char* message);

// The fallback dialog (xmessage) does not wrap: lines of the message longer
// than width characters are broken after a space or a slash, or hard where
// a word is longer than a line. Existing line breaks stay.
constexpr size_t ERROR_BOX_COLUMNS = 72;
std::string WrapLines(const std::string& text, size_t width);

// Pango markup and backslash escapes are what zenity's --text reads; the
// message must show as written.
std::string EscapeMarkup(const std::string& text);

// SDL's X11 video suspends the screen saver while it runs and restores the
// server's settings at SDL_Quit, unless SDL_VIDEO_ALLOW_SCREENSAVER is "1".
// RequestScreenSaverOff, before SDL_Init, makes sure of that whatever the
// user's environment says; RestoreScreenSaverRequest puts the variable back.
void RequestScreenSaverOff();
void RestoreScreenSaverRequest();
