// The desktop services the game needs beyond SDL: a blocking error dialog and
// the screen-saver switch.
#pragma once

#include <cstddef>
#include <string>

// Prints "caption: message" on stderr in the terminal's character set and,
// when a display is there and DUNMARROW_NO_DIALOG is not "1", shows a modal
// dialog titled caption with an OK button (zenity, else xmessage; Return
// closes either) and waits until it is closed. SIGTERM, SIGINT or SIGHUP
// while it is up closes it and is then handled as the program handles it
// without a dialog; after that no dialog opens again. Both texts are UTF-8
// (the error functions convert the language texts from Windows-1250).
void ShowErrorBox(const char* caption, const char* message);

// The dialogs do not wrap (zenity's wrapping is off): lines of the message longer
// than width characters are broken after a space or a slash, or hard where
// a word is longer than a line. Without splitWords only at spaces: a longer
// word (a path) keeps a row of its own, whole. Existing line breaks stay.
constexpr size_t ERROR_BOX_COLUMNS = 72;
std::string WrapLines(const std::string& text, size_t width, bool splitWords = true);

// Pango markup and backslash escapes are what zenity's --text reads; the
// message must show as written.
std::string EscapeMarkup(const std::string& text);

// SDL's X11 video suspends the screen saver while it runs and restores the
// server's settings at SDL_Quit, unless SDL_VIDEO_ALLOW_SCREENSAVER is "1".
// RequestScreenSaverOff, before SDL_Init, makes sure of that whatever the
// user's environment says; RestoreScreenSaverRequest puts the variable back.
void RequestScreenSaverOff();
void RestoreScreenSaverRequest();
