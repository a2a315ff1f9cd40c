// One question of the console dialogues: numbered options, one key each,
// in English or Czech. Shared by the four questions and the key dialogue.
#pragma once

#include <string>

// An English and a Czech form of one console text, UTF-8 in the source.
struct ConsoleString {
  const char* english;
  const char* czech;
};

// Whole run: every text after the language question is Czech.
extern bool czechUi;

// The form for the chosen language, in the terminal's character set.
std::string Text(const ConsoleString& text);
void Print(const std::string& text);
// Asks until a number from lowest to highest is pressed; Enter takes the
// default. Input that is not a terminal and never answers ends the program.
int AskOption(const char* options, int lowest, int highest, int defaultNumber);
