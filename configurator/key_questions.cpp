/*
 * Asks in the console for each player's keys, one action at a time, and saves the settings.
 * RunKeyDialogue offers to leave the keys, walk through them or restore the usual ones, then
 * writes the file under the settings lock, even when nothing was changed. AskKey stores each
 * answer straight into settings.extra.keys, where 0 stands for the usual keys, so later answers
 * are checked against earlier ones. The settings must be loaded and settingsPath set before the
 * dialogue starts.
 */
#include "configurator/key_questions.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "configurator/ask_option.h"
#include "configurator/lock_wait.h"
#include "platform/core/paths.h"
#include "platform/core/console.h"
#include "settings/settings.h"

namespace {

constexpr ConsoleString TEXT_QUESTION = {"Change the controls?", "Změnit ovládání?"};
constexpr ConsoleString TEXT_OPTIONS = {"1: No\n2: Yes, key by key\n3: Restore the usual keys",
                               "1: Ne\n2: Ano, klávesu po klávese\n3: Obnovit výchozí klávesy"};
constexpr ConsoleString TEXT_HELP = {
    "Press the new key of each action: Enter keeps it, Backspace gives the usual keys.\n"
    "Letters, digits and signs are taken here; the game's options page (F8) takes any key.\n",
    "Stiskněte novou klávesu každé akce: Enter ji ponechá, Backspace vrátí výchozí.\n"
    "Zde lze zadat písmena, číslice a znaky; nastavení ve hře (F8) přijme jakoukoli klávesu.\n"};
// Both forms must take their values in the order AskKey passes them: player number, action,
// current key.
constexpr ConsoleString TEXT_PROMPT = {"Player %d, %s [%s]: ", "Hráč %d, %s [%s]: "};
constexpr ConsoleString TEXT_USUAL = {"usual: %s", "výchozí: %s"};
constexpr ConsoleString TEXT_CLASH = {"%s already serves %s of player %d; choose another key.\n",
                             "%s už slouží pro: %s, hráč %d; zvolte jinou klávesu.\n"};
constexpr ConsoleString TEXT_DIAGONAL = {"a diagonal", "úhlopříčku"};
constexpr ConsoleString TEXT_NOT_HERE = {"That key can't be given here; choose another key.\n",
                                "Tuto klávesu zde nelze zadat; zvolte jinou.\n"};
constexpr ConsoleString TEXT_SAVED = {"The settings were saved successfully to:\n%s\n", "Nastavení se uložilo úspěšně do:\n%s\n"};
constexpr ConsoleString TEXT_NOT_SAVED = {"ERROR: Couldn't save settings to:\n%s\n", "CHYBA: Nepodařilo se uložit nastavení do:\n%s\n"};
constexpr ConsoleString TEXT_CLOSE = {"\nPress any key to close", "\nStiskem libovolné klávesy ukončete"};
constexpr ConsoleString TEXT_RESTORED = {"The usual keys are back.\n", "Výchozí klávesy jsou zpět.\n"};
// Indexed by the action number, the second index of settings.extra.keys, so the rows must keep
// that order.
constexpr ConsoleString ACTIONS[PLAYER_ACTION_COUNT] = {
    {"up", "nahoru"},    {"down", "dolů"}, {"left", "vlevo"},      {"right", "vpravo"},
    {"attack", "útok"}, {"jump", "skok"}, {"potion", "lektvar"},
};

// Terminals send either 127 or 8 for the Backspace key, so both are taken.
constexpr int KEY_BACKSPACE = 127;
constexpr int KEY_CONTROL_H = 8;
// As the other questions: input that is not a terminal gives up after so many refusals.
constexpr int MAX_REFUSED_FROM_INPUT = 20;

std::string Format(const std::string& format, const std::string& a) {
  char line[256];
  std::snprintf(line, sizeof line, format.c_str(), a.c_str());
  return line;
}

std::string Current(int player, int action) {
  const int key = settings.extra.keys[player][action];
  if (key != 0) return KeyName(key);
  return Format(Text(TEXT_USUAL), UsualKeysText(player, action));
}

// One action's key; false when the input gave up.
bool AskKey(int player, int action) {
  const bool fromTerminal = isatty(STDIN_FILENO) != 0;
  // The count is for this action alone and starts again at 0 for the next one. Piped input is cut
  // off after 20 refusals, before a 21st prompt; a terminal may go on without limit.
  for (int refused = 0;; ++refused) {
    if (!fromTerminal && refused >= MAX_REFUSED_FROM_INPUT) return false;
    char prompt[512];
    std::snprintf(prompt, sizeof prompt, Text(TEXT_PROMPT).c_str(), player + 1, Text(ACTIONS[action]).c_str(),
                  Current(player, action).c_str());
    fputs(prompt, stdout);
    const int byte = ReadKeyNoEcho();
    if (byte == KEY_ENTER || byte == '\n') {
      fputs("\n", stdout);
      return true;
    }
    if (byte == KEY_BACKSPACE || byte == KEY_CONTROL_H) {
      settings.extra.keys[player][action] = 0;
      // Current runs after the 0 is stored, so the echo already names the usual keys.
      fputs((Current(player, action) + "\n").c_str(), stdout);
      return true;
    }
    // SDL names a letter key by its small letter, whatever the shift.
    const int key = byte > 32 && byte < 127 ? std::tolower(byte) : -1;
    // Both stay at -1 unless KeyClashes fills them in. If otherPlayer is still negative, there is
    // no other action to name and the general message is shown; a known player with a negative
    // otherAction means a diagonal. A space, byte 32, becomes key -1 and is refused without asking
    // KeyClashes.
    int otherPlayer = -1, otherAction = -1;
    if (key < 0 || KeyClashes(settings.extra, player, action, key, &otherPlayer, &otherAction)) {
      if (key < 0 || otherPlayer < 0) {
        fputs(("\n" + Text(TEXT_NOT_HERE)).c_str(), stdout);
      } else {
        const std::string what = otherAction >= 0 ? Text(ACTIONS[otherAction]) : Text(TEXT_DIAGONAL);
        char line[512];
        std::snprintf(line, sizeof line, Text(TEXT_CLASH).c_str(), KeyName(key).c_str(), what.c_str(), otherPlayer + 1);
        fputs(("\n" + std::string(line)).c_str(), stdout);
      }
      continue;
    }
    settings.extra.keys[player][action] = key;
    fputs((KeyName(key) + "\n").c_str(), stdout);
    return true;
  }
}

}  // namespace

bool KeysAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--keys") == 0) return true;
  return false;
}

int RunKeyDialogue() {
  // The language question is not asked on this path, so the loaded language picks the texts; this
  // has to come before the first Text call.
  czechUi = std::strcmp(settings.language, "Cestina") == 0;
  fputs(Text(TEXT_QUESTION).c_str(), stdout);
  const int answer = AskOption(Text(TEXT_OPTIONS).c_str(), 1, 3, 1);
  if (answer == 3) {
    for (auto& keys : settings.extra.keys)
      for (int32_t& key : keys) key = 0;
    fputs(Text(TEXT_RESTORED).c_str(), stdout);
  } else if (answer == 2) {
    fputs(Text(TEXT_HELP).c_str(), stdout);
    for (int player = 0; player < PLAYER_COUNT; ++player) {
      for (int action = 0; action < PLAYER_ACTION_COUNT; ++action) {
        if (!AskKey(player, action)) {
          fflush(stdout);
          return 1;   // nothing saved, as with the other questions' endless wrong input
        }
      }
    }
  }
  int status = 0;
  SaveLock lock(settingsPath, SAVE_LOCK_TRY_ONCE);
  if (!WaitForSettingsLock(&lock)) {
    free(settingsPath);
    settingsPath = nullptr;
    return 1;
  }
  // No place for the reason is passed, so a failed save is told by its path alone and by exit
  // status 1.
  if (SaveSettingsMerged(settingsPath, nullptr, &lock)) {
    printf(Text(TEXT_SAVED).c_str(), settingsPath);
  } else {
    printf(Text(TEXT_NOT_SAVED).c_str(), settingsPath);
    status = 1;
  }
  // Freed only now because both messages print it; the null keeps the shared pointer from
  // dangling.
  free(settingsPath);
  settingsPath = nullptr;
  fputs(Text(TEXT_CLOSE).c_str(), stdout);
  ReadKeyNoEcho();
  return status;
}
