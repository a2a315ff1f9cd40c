// Console services of the configurator: single key presses without echo, the
// user's language, and output in the terminal's character set.
#pragma once

#include <string>

constexpr int KEY_ENTER = 13;   // what ReadKeyNoEcho reports for the end of input

// Reads one byte of input without echoing it. On a terminal the line mode and
// echo are off only while waiting, and are put back on every exit, signals
// included. Flushes stdout first. At the end of input (a closed pipe) returns
// KEY_ENTER, so a script that runs out of keys takes the defaults.
int ReadKeyNoEcho();

// "Cestina" when the user's messages locale (LC_ALL, else LC_MESSAGES, else
// LANG) is Czech, otherwise "English".
const char* DetectLanguageFromLocale();

// Sets the locale from the environment so that the terminal's character set
// is known; falls back to the character type alone when the full locale is
// not installed.
void InitConsoleLocale();

// UTF-8 text in the terminal's character set.
std::string ConsoleText(const char* utf8);
