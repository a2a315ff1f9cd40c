#include "configurator/ask_option.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/core/console.h"

bool czechUi = false;

namespace {

constexpr ConsoleString TEXT_PROMPT = {"\nEnter your option [%d]: ", "\nZadejte vaší volbu [%d]: "};
constexpr ConsoleString TEXT_INVALID = {"INCORRECT OPTION! These are the correct options:",
                                        "NEPLATNÁ VOLBA! Tady jsou spravné volby:"};
constexpr ConsoleString TEXT_GIVE_UP = {
    "\nToo many incorrect options in a row from input that is not a terminal; nothing was saved.\n",
    "\nPříliš mnoho neplatných voleb za sebou ze vstupu, který není terminál; nic se neuložilo.\n"};

// Input that is not a terminal (a file, a pipe, /dev/zero) may never give a
// valid answer; after this many wrong ones in a row the program gives up.
constexpr int MAX_INVALID_FROM_INPUT = 20;

}  // namespace

std::string Text(const ConsoleString& text) { return ConsoleText(czechUi ? text.czech : text.english); }

void Print(const std::string& text) { fputs(text.c_str(), stdout); }

int AskOption(const char* options, int lowest, int highest, int defaultNumber) {
  Print("\n");
  const bool fromTerminal = isatty(STDIN_FILENO) != 0;
  for (int invalid = 0;; ++invalid) {
    if (!fromTerminal && invalid >= MAX_INVALID_FROM_INPUT) {
      Print(Text(TEXT_GIVE_UP));
      fflush(stdout);
      exit(1);
    }
    Print(options);
    printf(Text(TEXT_PROMPT).c_str(), defaultNumber);
    int key = ReadKeyNoEcho();
    // A terminal sends CR or LF for Enter depending on its mode.
    const bool enter = key == KEY_ENTER || key == '\n';
    int number = enter ? defaultNumber : key - '0';
    // What was typed is echoed as typed (a letter as the letter, not its distance from '0').
    if (enter) {
      printf("%d\n", number);
    } else {
      printf("%c\n", key > ' ' && key < 127 ? key : '?');
    }
    if (number >= lowest && number <= highest) {
      Print("\n");
      return number;
    }
    Print(Text(TEXT_INVALID) + "\n");
  }
}
