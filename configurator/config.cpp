// The console configurator: four questions, one key each, then the settings
// file is written. Options it does not ask about pass through unchanged.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "configurator/ask_option.h"
#include "configurator/key_questions.h"
#include "configurator/lock_wait.h"
#include "platform/core/console.h"
#include "platform/core/descriptors.h"
#include "platform/core/paths.h"
#include "settings/settings.h"

namespace {

constexpr int REPORT_MESSAGE_SIZE = 1028;   // bytes of a formatted error message

// The same version as --version and the game's.
constexpr const char* BANNER =
    "Korvath Dunmarrow Configurator " DUNMARROW_VERSION "\n"
    "Copyright (C) the Dunmarrow developers. Free software.\n"
    "\n";

constexpr const char* USAGE =
    "Usage: dunmarrow-config [--help] [--version] [--keys]\n"
    "Asks for the language, resolution, colour depth and full screen of Dunmarrow,\n"
    "one key each (Enter takes the default), and writes the settings file\n"
    "$XDG_CONFIG_HOME/dunmarrow/Dunmarrow.cfg; every other setting passes through.\n"
    "  --keys  asks each player's keys instead, action by action\n"
    "Exit status: 0 when the settings were saved, 1 when they could not be, 2 for a wrong option.\n";

constexpr ConsoleString TEXT_RESOLUTION_QUESTION = {"Select resolution:", "Vyberte rozlišení:"};
constexpr ConsoleString TEXT_RESOLUTION_OPTIONS = {
    "1: 640x480\n2: 800x600\n3: 1024x768\n4: 1280x1024",
    "1: 640x480\n2: 800x600\n3: 1024x768\n4: 1280x1024"};
// Offered, and the default, when the file holds a size the list does not.
constexpr ConsoleString TEXT_RESOLUTION_KEEP = {"\n5: Don't change (%dx%d)", "\n5: Neměnit (%dx%d)"};
constexpr ConsoleString TEXT_DEPTH_QUESTION = {"Select color depth:", "Vyberte barevnou hloubku:"};
constexpr ConsoleString TEXT_DEPTH_OPTIONS = {"1: 16 bits\n2: 32 bits", "1: 16 bitů\n2: 32 bitů"};
// Offered, and the default, when the file holds another depth, so that Enter keeps it.
constexpr ConsoleString TEXT_DEPTH_KEEP_DESKTOP = {"\n3: Don't change (the desktop's depth)",
                                                   "\n3: Neměnit (hloubka plochy)"};
constexpr ConsoleString TEXT_DEPTH_KEEP = {"\n3: Don't change (%d bits)", "\n3: Neměnit (%d bitů)"};
constexpr ConsoleString TEXT_FULLSCREEN_QUESTION = {"Play in full-screen?",
                                                    "Hrát v celoobrazovkovém režimu?"};
constexpr ConsoleString TEXT_FULLSCREEN_OPTIONS = {"1: Yes\n2: No", "1: Ano\n2: Ne"};
constexpr ConsoleString TEXT_SAVED = {"The settings were saved successfully to:\n%s\n",
                                      "Nastavení se uložilo úspěšně do:\n%s\n"};
constexpr ConsoleString TEXT_NOT_SAVED = {"Couldn't save settings to:\n%s",
                                          "Nepodařilo se uložit nastavení do:\n%s"};
constexpr ConsoleString TEXT_ERROR_LINE = {"ERROR: %s\n", "CHYBA: %s\n"};
constexpr ConsoleString TEXT_CLOSE = {"\nPress any key to close", "\nStiskem libovolné klávesy ukončete"};


struct Resolution {
  int32_t width;    // pixels
  int32_t height;   // pixels
};
constexpr Resolution RESOLUTIONS[4] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};


}  // namespace


// Prints the error line and the closing prompt, and waits for a key.
void ReportError(const char* format, const char* argument) {
  char message[REPORT_MESSAGE_SIZE];
  snprintf(message, sizeof message, format, argument);
  printf(Text(TEXT_ERROR_LINE).c_str(), message);
  Print(Text(TEXT_CLOSE));
  ReadKeyNoEcho();
}

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  // --help and --version answer and end, --keys asks for keys; anything else is a mistake, said with the usage.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Korvath Dunmarrow Configurator %s\n", DUNMARROW_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--keys") == 0) continue;   // the key dialogue, after the settings are read
    std::fprintf(stderr, "dunmarrow-config: unknown option \"%s\"\n%s", argv[i], USAGE);
    return 2;
  }
  InitConsoleLocale();
  Print(BANNER);

  // A save past the file-size limit then fails with its message instead of killing the program.
  signal(SIGXFSZ, SIG_IGN);

  // The same rule as the game's: no usable folder or an unreadable file
  // means nothing to ask about, since nothing could be saved.
  settingsPath = FindSettingsPath();
  if (settingsPath) LoadSettings(settingsPath);
  // Values the file holds that cannot be used: said once, with what is used instead.
  if (!settingsWarnings.empty()) {
    fflush(stdout);
    fputs(settingsWarnings.c_str(), stderr);
    fputs("\n", stderr);
    fflush(stderr);
  }
  if (!settingsProblem.empty()) {
    ReportError("%s", settingsProblem.c_str());
    free(settingsPath);
    settingsPath = nullptr;
    return 1;
  }

  if (KeysAsked(argc, argv)) return RunKeyDialogue();

  // The language question is always English: czechUi is still false here.
  Print("Select language:");
  const char* detected = DetectLanguageFromLocale();
  std::string languageOptions = "1: English\n2: Cestina\n3: Autodetection: ";
  languageOptions += detected;
  languageOptions += "\n4: Don't change (";
  languageOptions += settings.language;
  languageOptions += ")";
  // Every answer is written, even one that equals what the file held at start;
  // only "Don't change" leaves the key to whatever the file holds at the save.
  const int languageAnswer = AskOption(languageOptions.c_str(), 1, 4, 3);
  switch (languageAnswer) {
    case 1: snprintf(settings.language, sizeof settings.language, "%s", "English"); break;
    case 2: snprintf(settings.language, sizeof settings.language, "%s", "Cestina"); break;
    case 3: snprintf(settings.language, sizeof settings.language, "%s", detected); break;
    default: break;
  }
  if (languageAnswer != 4) MarkSettingChosen("language");
  czechUi = strcmp(settings.language, "Cestina") == 0;

  Print(Text(TEXT_RESOLUTION_QUESTION));
  // A size the list does not hold (one the game or the file set) is offered
  // as it is, and is the default, so that Enter through the questions keeps it.
  int resolutionDefault = 0;
  for (int i = 0; i < 4; ++i)
    if (settings.screenx == RESOLUTIONS[i].width && settings.screeny == RESOLUTIONS[i].height) resolutionDefault = i + 1;
  const bool otherSize = resolutionDefault == 0;
  std::string resolutionOptions = Text(TEXT_RESOLUTION_OPTIONS);
  if (otherSize) {
    char keep[128];
    snprintf(keep, sizeof keep, Text(TEXT_RESOLUTION_KEEP).c_str(), static_cast<int>(settings.screenx),
             static_cast<int>(settings.screeny));
    resolutionOptions += keep;
    resolutionDefault = 5;
  }
  const int resolutionAnswer = AskOption(resolutionOptions.c_str(), 1, otherSize ? 5 : 4, resolutionDefault);
  if (resolutionAnswer != 5) {
    settings.screenx = RESOLUTIONS[resolutionAnswer - 1].width;
    settings.screeny = RESOLUTIONS[resolutionAnswer - 1].height;
    MarkSettingChosen("screenx");
    MarkSettingChosen("screeny");
  }

  Print(Text(TEXT_DEPTH_QUESTION));
  // A depth other than 16 and 32 (0, the desktop's) is offered as it is, and
  // is the default, so that Enter through the questions changes nothing.
  std::string depthOptions = Text(TEXT_DEPTH_OPTIONS);
  const bool otherDepth = settings.screenbpp != 16 && settings.screenbpp != 32;
  if (otherDepth) {
    char keep[128];
    snprintf(keep, sizeof keep, Text(settings.screenbpp == 0 ? TEXT_DEPTH_KEEP_DESKTOP : TEXT_DEPTH_KEEP).c_str(),
             static_cast<int>(settings.screenbpp));
    depthOptions += keep;
  }
  const int depthDefault = otherDepth ? 3 : settings.screenbpp == 32 ? 2 : 1;
  const int depth = AskOption(depthOptions.c_str(), 1, otherDepth ? 3 : 2, depthDefault);
  if (depth != 3) {
    settings.screenbpp = depth == 2 ? 32 : 16;
    MarkSettingChosen("screenbpp");
  }

  Print(Text(TEXT_FULLSCREEN_QUESTION));
  int fullscreen = AskOption(Text(TEXT_FULLSCREEN_OPTIONS).c_str(), 1, 2, settings.fullscreen ? 1 : 2);
  settings.fullscreen = fullscreen == 1;
  MarkSettingChosen("fullscreen");

  // Merged, so that whatever the game saved meanwhile stays; under the lock,
  // however long another program holds it, so that "saved" is never a lie.
  SaveLock lock(settingsPath, SAVE_LOCK_TRY_ONCE);
  if (!WaitForSettingsLock(&lock)) {
    free(settingsPath);
    settingsPath = nullptr;
    return 1;
  }
  std::string problem;
  const bool saved = SaveSettingsMerged(settingsPath, &problem, &lock);
  if (saved) {
    printf(Text(TEXT_SAVED).c_str(), settingsPath);
  } else {
    // The reason on a line of its own; it usually starts with the path again.
    const std::string prefix = std::string(settingsPath) + ": ";
    if (problem.compare(0, prefix.size(), prefix) == 0) problem.erase(0, prefix.size());
    const std::string named = std::string(settingsPath) + (problem.empty() ? "" : "\n(" + problem + ")");
    // ReportError waits for a key of its own, so two presses end the program.
    ReportError(Text(TEXT_NOT_SAVED).c_str(), named.c_str());
  }

  free(settingsPath);
  settingsPath = nullptr;
  Print(Text(TEXT_CLOSE));
  ReadKeyNoEcho();
  return saved ? 0 : 1;
}
