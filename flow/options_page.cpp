/*
 * Runs the menu's options page and a few window and sound helpers that go with it. Key presses
 * enter through OptionsPageKey, which moves the chosen row, leaves a section or hands the row to
 * ChangeGeneral or ChangePlayer; these write straight into the global settings. BuildOptionsPage
 * reads the same settings back and rebuilds the text lines from them, so a change shows without
 * any notice being passed. The two sides share optionsPage: section, row, awaited action, message
 * and language. While a new key is awaited, the next key press goes to TakeNewKey before anything
 * else sees it.
 */
#include "flow/options_page.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "app/joysticks.h"
#include "app/startup.h"
#include "flow/game_state.h"
#include "flow/menu_keys.h"
#include "flow/music.h"
#include "scene/camera.h"
#include "scene/hud.h"
#include "settings/settings.h"

// The row counts within the current section, so whatever changes the section has to set the row
// too. A waitingAction below 0 means that no new key is awaited.
OptionsPageState optionsPage;

namespace {

// The values are both the order on the screen and the number held in optionsPage.row.
// GENERAL_ROW_COUNT has to stay last, since moving up and down wraps at it.
enum GeneralRow {
  ROW_MUSIC = 0,
  ROW_EFFECTS,
  ROW_FULLSCREEN,
  ROW_SCREEN_SIZE,
  ROW_VSYNC,
  ROW_FRAME_LIMIT,
  ROW_DETAIL,
  ROW_LANGUAGE,
  ROW_PLAYER1,
  ROW_PLAYER2,
  GENERAL_ROW_COUNT,
};

// Player rows: the seven actions, then these.
enum PlayerRow {
  // Rows below this one are action numbers themselves and index settings.extra.keys directly, so
  // the actions must stay first.
  ROW_JOYSTICK = PLAYER_ACTION_COUNT,
  ROW_BUTTON_FIRST,   // one per button role
  // With seven actions and four button roles the joystick is row 7, the buttons are 8 to 11, this
  // is 12 and the count is 13.
  ROW_RESTORE = ROW_BUTTON_FIRST + JOY_BUTTON_ROLE_COUNT,
  PLAYER_ROW_COUNT,
};

// 0 means no limit and is shown as "none". Left and right walk this list in a ring, so one step
// right of 240 is 0 again.
constexpr int FRAME_LIMITS[] = {0, 30, 50, 60, 75, 90, 120, 144, 240};
constexpr int VOLUME_STEP = 10;   // percent
// Eleven lines fit above the still life's bottles (which reach up to y 140).
constexpr float OPTIONS_FIRST_ROW_Y = 346.0f;
constexpr float OPTIONS_ROW_SPACING = 20.0f;
constexpr float OPTIONS_ROW_X = 34.0f;
constexpr float OPTIONS_SECOND_COLUMN_X = 300.0f;   // from the first column: past its longest button line
constexpr float OPTIONS_MARK_WIDTH = 12.0f;         // the "> " of the chosen row, one letter left

// The page's words in the two languages the game ships. Written here in
// UTF-8; the font indexes Windows-1250 bytes, so they are converted once.
struct PageWords {
  // Both tables below fill these fields by position: a new field needs its text at the same place
  // in each. The placeholders must also keep the same kinds and order in both languages, because
  // the same arguments are passed to either.
  const char* heading;
  const char* menuItem;
  const char* music;
  const char* effects;
  const char* fullscreen;
  const char* screenSize;
  const char* vsync;
  const char* frameLimit;
  const char* detail;
  const char* language;
  const char* playerControls;   // %d
  const char* on;
  const char* off;
  const char* none;
  const char* usual;            // %s: the usual keys
  const char* actions[PLAYER_ACTION_COUNT];
  const char* joystick;
  const char* buttons[JOY_BUTTON_ROLE_COUNT];
  const char* restore;
  const char* helpGeneral;
  const char* helpPlayer;
  const char* pressKey;         // %s: the action
  const char* clash;            // %s key, %s action, %d player
  const char* reserved;         // %s key
  const char* nextStart;
  const char* restored;
  const char* fullscreenFailed;
};

const PageWords ENGLISH = {
    "Options",
    "F8  Options",
    "Music volume",
    "Effects volume",
    "Full screen",
    "Screen size",
    "Vsync",
    "Frame limit",
    "High detail",
    "Language",
    "Player %d controls",
    "on",
    "off",
    "none",
    "usual (%s)",
    {"Up", "Down", "Left", "Right", "Attack", "Jump", "Potion"},
    "Joystick",
    {"Pad attack button", "Pad jump button", "Pad potion button", "Pad pause button"},
    "F10 Restore the usual keys",
    "Up/Down choose, Left/Right change, Esc back",
    "Return new key, Backspace usual, Esc back",
    "Press the new key for %s (Esc cancels)",
    "%s already serves %s of player %d",
    "%s is kept for the game's own use",
    "This applies at the next start",
    "The usual keys and buttons are back",
    "Full screen could not be switched now: next start",
};

const PageWords CZECH = {
    "Nastavení",
    "F8  Nastavení",
    "Hlasitost hudby",
    "Hlasitost zvuků",
    "Celá obrazovka",
    "Velikost obrazu",
    "Synchronizace",
    "Omezení snímků",
    "Vysoké detaily",
    "Jazyk",
    "Ovládání hráče %d",
    "ano",
    "ne",
    "žádné",
    "výchozí (%s)",
    {"Nahoru", "Dolů", "Vlevo", "Vpravo", "Útok", "Skok", "Lektvar"},
    "Joystick",
    {"Tlačítko útoku", "Tlačítko skoku", "Tlačítko lektvaru", "Tlačítko pauzy"},
    "F10 Obnovit výchozí klávesy",
    "Nahoru/Dolů výběr, Vlevo/Vpravo změna, Esc zpět",
    "Enter nová klávesa, Backspace výchozí, Esc zpět",
    "Stiskněte novou klávesu pro: %s (Esc zruší)",
    "%s už slouží pro: %s, hráč %d",
    "%s si hra nechává pro sebe",
    "Změna platí od příštího spuštění",
    "Výchozí klávesy a tlačítka jsou zpět",
    "Celou obrazovku nelze přepnout hned: příště",
};

// Converts through a buffer of twice the input plus 4 bytes. "Nastavení" is 10 bytes in UTF-8,
// gets 24 bytes of room and comes out as 9, one per letter.
std::string ToFontBytes(const char* utf8) {
  iconv_t converter = iconv_open("CP1250//TRANSLIT", "UTF-8");
  // Without a converter the text is handed back as it came, so the page still has words, though
  // accented letters will not match the font.
  if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* inPointer = in.data();
  size_t inLeft = in.size();
  char* outPointer = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return utf8;
  // iconv lowers outLeft by what it wrote; cutting by the rest removes the unused zero bytes,
  // which would otherwise count as part of the string when texts are joined.
  out.resize(out.size() - outLeft);
  return out;
}

// The language the texts were loaded in: a change of language shows from the next start.
bool Czech() {
  // Latched at the first text asked for. ChangeGeneral can then rewrite settings.language without
  // half the page switching to words the loaded font may not show.
  if (optionsPage.language.empty()) optionsPage.language = settings.language;
  return optionsPage.language == "Cestina";
}

// A word of the page in the font's bytes.
std::string Word(const char* PageWords::*field) {
  // The member pointer picks the same field from either table, so callers name a word once and
  // never test the language themselves. English needs no conversion, being plain ASCII.
  return Czech() ? ToFontBytes(CZECH.*field) : std::string(ENGLISH.*field);
}
// The action is not checked here; callers pass 0 to PLAYER_ACTION_COUNT - 1.
std::string ActionWord(int action) {
  return Czech() ? ToFontBytes(CZECH.actions[action]) : std::string(ENGLISH.actions[action]);
}
std::string ButtonWord(int role) {
  return Czech() ? ToFontBytes(CZECH.buttons[role]) : std::string(ENGLISH.buttons[role]);
}

// Key names on the Czech page, in the words the Czech controls page uses;
// names not listed (letters, digits, F keys) read the same in both.
struct KeyWord {
  const char* english;
  const char* czech;
};
constexpr KeyWord CZECH_KEY_WORDS[] = {
    {"backspace", "Backspace"},      {"tab", "Tab"},
    {"return", "Enter"},             {"space", "mezerník"},
    {"up", "šipka nahoru"},          {"down", "šipka dolů"},
    {"left", "šipka vlevo"},         {"right", "šipka vpravo"},
    {"insert", "Insert"},            {"delete", "Delete"},
    {"home", "Home"},                {"end", "End"},
    {"page up", "Page Up"},          {"page down", "Page Down"},
    {"left shift", "levý Shift"},    {"right shift", "pravý Shift"},
    {"left ctrl", "levý Ctrl"},      {"right ctrl", "pravý Ctrl"},
    {"keypad enter", "num. Enter"},  {",", "čárka"},
};
constexpr const char* CZECH_KEYPAD = "num. ";   // "keypad 5" is "num. 5"
constexpr const char* CZECH_KEY_NUMBER = "klávesa ";

// Whole names are tried first, prefixes second. "keypad enter" must be caught by the table, or the
// prefix rule would make it "num. enter"; "keypad 5" is not in the table and becomes "num. 5".
std::string CzechKeyWord(const std::string& english) {
  for (const KeyWord& word : CZECH_KEY_WORDS)
    if (english == word.english) return ToFontBytes(word.czech);
  for (const auto& [prefix, czech] : {std::pair<std::string, const char*>{"keypad ", CZECH_KEYPAD},
                                      std::pair<std::string, const char*>{"key ", CZECH_KEY_NUMBER}})
    if (english.compare(0, prefix.size(), prefix) == 0) return ToFontBytes(czech) + english.substr(prefix.size());
  return english;
}

// A key's name in the page's language.
std::string PageKeyName(int key) { return Czech() ? CzechKeyWord(KeyName(key)) : KeyName(key); }

// The usual keys of an action, named in the page's language.
std::string PageUsualKeys(int player, int action) {
  // Splits the English list, translates each name and joins them again. "up, keypad 8" gives "up"
  // from 0 to 2, then "keypad 8" from 4 to 12, and comes back as "šipka nahoru, num. 8".
  const std::string english = UsualKeysText(player, action);
  if (!Czech()) return english;
  std::string named;
  size_t start = 0;
  while (start <= english.size()) {
    // The names are joined by ", "; a comma key's own name is ",".
    size_t end = english.find(", ", start + 1);
    if (end == std::string::npos) end = english.size();
    if (!named.empty()) named += ", ";
    named += CzechKeyWord(english.substr(start, end - start));
    // Steps over the separator. After the last name this lands beyond the end of the string, which
    // is what stops the loop.
    start = end + 2;
  }
  return named;
}

// The format must hold exactly one %s and nothing else to fill in. The result is cut at 255 bytes.
std::string Format(const std::string& format, const std::string& a) {
  char line[256];
  std::snprintf(line, sizeof line, format.c_str(), a.c_str());
  return line;
}
// The same for a format with one %d.
std::string Format(const std::string& format, int a) {
  char line[256];
  std::snprintf(line, sizeof line, format.c_str(), a);
  return line;
}

using ScreenSize = std::pair<int, int>;

// The display's own sizes, as SDL lists them for a full-screen GL mode, with
// the current one; a few common ones when SDL lists none or any size.
const std::vector<ScreenSize>& ScreenSizes() {
  // Filled at the first call and kept for the whole run, so the sizes keep their places while the
  // player steps through them.
  static std::vector<ScreenSize> sizes;
  if (!sizes.empty()) return sizes;
  SDL_Rect** modes = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_ListModes(nullptr, SDL_OPENGL | SDL_FULLSCREEN) : nullptr;
  // SDL_ListModes answers null for no mode and -1 for any size; neither is an array that can be
  // walked.
  if (modes && modes != reinterpret_cast<SDL_Rect**>(-1)) {
    // The array has no count: a null pointer ends it.
    for (int i = 0; modes[i]; ++i) sizes.push_back({modes[i]->w, modes[i]->h});
  } else {
    sizes = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
  }
  const ScreenSize current{settings.screenx, settings.screeny};
  if (std::find(sizes.begin(), sizes.end(), current) == sizes.end()) sizes.push_back(current);
  // Pairs sort by width, then height, so 1280 x 720 comes before 1280 x 1024 and a step right goes
  // to the next larger.
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// The language files in the data folder (the current folder).
const std::vector<std::string>& Languages() {
  static std::vector<std::string> names;
  if (!names.empty()) return names;
  if (DIR* folder = opendir("texts")) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      // "Cestina.lng" is listed as "Cestina". A file called just ".lng" would give an empty name
      // and is passed over, as is a name too long for the settings.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lng") == 0 &&
          name.size() - 4 < SETTINGS_LANGUAGE_SIZE)
        names.push_back(name.substr(0, name.size() - 4));
    }
    closedir(folder);
  }
  // The current language is listed even when the folder cannot be opened. The list is therefore
  // never empty, which Step relies on when it divides by the count.
  if (std::find(names.begin(), names.end(), std::string(settings.language)) == names.end())
    names.push_back(settings.language);
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

template <typename T>
int IndexIn(const std::vector<T>& list, const T& value) {
  // A value that is not in the list counts as the first entry. A frame limit of 100 from the
  // settings, for example, steps right to 30 and left to 240.
  const auto found = std::find(list.begin(), list.end(), value);
  return found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

// Wraps at both ends; count must be above 0. The remainder of a negative number is negative in
// C++, so count is added before the second remainder: from row 0 of 10 upwards, -1 becomes 9.
int Step(int index, int count, int direction) { return ((index + direction) % count + count) % count; }

// Stops at the ends instead of wrapping: 95 goes up to 100 and stays there, 5 goes down to 0.
int StepVolume(int volume, int direction) {
  return std::clamp(volume + direction * VOLUME_STEP, 0, 100);
}

void SayNextStart() { optionsPage.message = Word(&PageWords::nextStart); }

// Writes the new value into settings at once and applies it where that works while the game runs.
// The message is cleared first, so that one set by a case below is what the page shows next.
void ChangeGeneral(int row, int direction) {
  ExtraSettings& extra = settings.extra;
  optionsPage.message.clear();
  switch (row) {
    case ROW_MUSIC:
      extra.musicvolume = StepVolume(extra.musicvolume, direction);
      ApplyMusicVolume();
      break;
    case ROW_EFFECTS:
      extra.soundvolume = StepVolume(extra.soundvolume, direction);
      ApplySoundVolume();
      break;
    case ROW_FULLSCREEN:
      // On success ToggleFullScreen has already brought settings.fullscreen up to date. Only after
      // a failure is the wish flipped here, to be followed at the next start.
      if (!ToggleFullScreen()) {
        settings.fullscreen = !settings.fullscreen;
        SayNextStart();
      }
      break;
    case ROW_SCREEN_SIZE: {
      const std::vector<ScreenSize>& sizes = ScreenSizes();
      const int index = Step(IndexIn(sizes, ScreenSize{settings.screenx, settings.screeny}),
                             static_cast<int>(sizes.size()), direction);
      settings.screenx = sizes[index].first;
      settings.screeny = sizes[index].second;
      SayNextStart();   // SDL 1.2 would lose the GL context and every texture with a new mode
      break;
    }
    case ROW_VSYNC:
      settings.vsync = !settings.vsync;
      SayNextStart();   // asked for when the window is made
      break;
    case ROW_FRAME_LIMIT: {
      const std::vector<int> limits(std::begin(FRAME_LIMITS), std::end(FRAME_LIMITS));
      // From 60, right gives 75 and left gives 50.
      const int index = Step(IndexIn(limits, static_cast<int>(extra.maxfps)), static_cast<int>(limits.size()), direction);
      extra.maxfps = limits[index];
      break;
    }
    case ROW_DETAIL:
      settings.highdetails = !settings.highdetails;
      break;
    case ROW_LANGUAGE: {
      const std::vector<std::string>& names = Languages();
      const int index = Step(IndexIn(names, std::string(settings.language)), static_cast<int>(names.size()), direction);
      // Copies into the fixed array and always ends it with a zero.
      std::snprintf(settings.language, sizeof settings.language, "%s", names[index].c_str());
      SayNextStart();   // the texts and the font are loaded once
      break;
    }
    case ROW_PLAYER1:
    case ROW_PLAYER2:
      // The section opens on its first action row. Elsewhere the player's number is taken as
      // section - OPTIONS_PLAYER1, so the two player sections must stay next to each other.
      optionsPage.section = row == ROW_PLAYER1 ? OPTIONS_PLAYER1 : OPTIONS_PLAYER2;
      optionsPage.row = 0;
      break;
    default:
      break;
  }
}

// Resets both players, whichever section asked for it. A stored key of 0 stands for the usual
// keys, while the buttons take the values of a fresh ExtraSettings. The joystick choice is left
// alone.
void RestoreUsualControls() {
  const ExtraSettings defaults;
  for (int player = 0; player < PLAYER_COUNT; ++player) {
    for (int action = 0; action < PLAYER_ACTION_COUNT; ++action) settings.extra.keys[player][action] = 0;
    for (int role = 0; role < JOY_BUTTON_ROLE_COUNT; ++role)
      settings.extra.joybuttons[player][role] = defaults.joybuttons[player][role];
  }
  optionsPage.message = Word(&PageWords::restored);
}

void ChangePlayer(int player, int row, int direction) {
  ExtraSettings& extra = settings.extra;
  optionsPage.message.clear();
  if (row < PLAYER_ACTION_COUNT) {
    // From here the next key press is taken as the new key, whatever it normally does on the page.
    optionsPage.waitingAction = row;
    optionsPage.message = Format(Word(&PageWords::pressKey), ActionWord(row));
  } else if (row == ROW_JOYSTICK) {
    // None, then every joystick SDL sees; one joystick drives one player.
    const int choices = std::max(OpenJoystickCount(), extra.joy[player]) + 1;
    int joy = extra.joy[player];
    // Steps on past the joystick the other player holds; 0, for none, may be shared. With two
    // joysticks and the other player on 1, right from 0 skips to 2. The choices include a stored
    // number above those now open, and a full round always meets 0, so the loop ends on a valid
    // choice.
    for (int tries = 0; tries < choices; ++tries) {
      joy = Step(joy, choices, direction);
      if (joy == 0 || extra.joy[1 - player] != joy) break;
    }
    extra.joy[player] = joy;
  } else if (row < ROW_RESTORE) {
    // A reference, so the step below writes into the settings. Button numbers run from 0 to
    // JOY_BUTTON_LIMIT - 1 and wrap.
    int32_t& button = extra.joybuttons[player][row - ROW_BUTTON_FIRST];
    button = Step(button, JOY_BUTTON_LIMIT, direction);
  } else if (row == ROW_RESTORE) {
    RestoreUsualControls();
  }
}

// The key pressed while a new key is awaited.
void TakeNewKey(int key) {
  const int player = optionsPage.section - OPTIONS_PLAYER1;
  const int action = optionsPage.waitingAction;
  // Cleared before any of the returns below: whether the key is taken, refused or cancelled, the
  // wait is over and the page's keys work again.
  optionsPage.waitingAction = -1;
  optionsPage.message.clear();
  // The binding stays as it was.
  if (key == SDLK_ESCAPE) return;
  int otherPlayer, otherAction;
  // A clashing key is refused and the old one kept. The two outputs say who has it: a negative
  // player means the game itself, otherwise the player and action named in the message.
  if (KeyClashes(settings.extra, player, action, key, &otherPlayer, &otherAction)) {
    const std::string name = PageKeyName(key);
    if (otherPlayer < 0) {
      optionsPage.message = Format(Word(&PageWords::reserved), name);
    } else {
      // A diagonal of the usual layout has no action of its own; it is named by the player only.
      const std::string what = otherAction >= 0 ? ActionWord(otherAction) : std::string("-");
      char line[256];
      // Players count from 0 in the code and from 1 on the screen.
      std::snprintf(line, sizeof line, Word(&PageWords::clash).c_str(), name.c_str(), what.c_str(), otherPlayer + 1);
      optionsPage.message = line;
    }
    return;
  }
  settings.extra.keys[player][action] = key;
}

// Appends one text to the overlay. When the list is full the line is dropped without a sign.
void AddLine(OverlayList* list, float x, float y, const std::string& text, float alpha, bool bright) {
  if (list->count >= HUD_ITEM_CAPACITY) return;
  OverlayItem* item = &list->items[list->count++];
  // Fields not set below must be zero, since the slot may still hold an earlier item.
  std::memset(item, 0, sizeof(*item));
  const float f = fadeLevel;
  item->isText = true;
  item->x0 = x;
  item->y0 = y;
  item->red = f;
  item->green = f;
  // Lines that are not bright lose a fifth of their blue and of their alpha, which makes them
  // slightly yellow and fainter. The fade level scales the colour, the caller's alpha the opacity.
  item->blue = bright ? f : 0.8f * f;
  item->alpha = bright ? alpha : 0.8f * alpha;
  std::snprintf(item->text, sizeof(item->text), "%s", text.c_str());
}

std::string OnOff(bool on) { return Word(on ? &PageWords::on : &PageWords::off); }

// Reads the live settings for each row, so it must cover the same rows as ChangeGeneral. An
// unknown row gives an empty text.
std::string GeneralRowText(int row) {
  const ExtraSettings& extra = settings.extra;
  auto labelled = [](const char* PageWords::*label, const std::string& value) { return Word(label) + ": " + value; };
  // A volume of 0 reads as "off" rather than "0 %".
  auto percent = [&](int volume) { return volume == 0 ? OnOff(false) : std::to_string(volume) + " %"; };
  switch (row) {
    case ROW_MUSIC: return labelled(&PageWords::music, percent(extra.musicvolume));
    case ROW_EFFECTS: return labelled(&PageWords::effects, percent(extra.soundvolume));
    case ROW_FULLSCREEN: return labelled(&PageWords::fullscreen, OnOff(settings.fullscreen));
    case ROW_SCREEN_SIZE:
      return labelled(&PageWords::screenSize, std::to_string(settings.screenx) + " x " + std::to_string(settings.screeny));
    case ROW_VSYNC: return labelled(&PageWords::vsync, OnOff(settings.vsync));
    case ROW_FRAME_LIMIT:
      return labelled(&PageWords::frameLimit, extra.maxfps == 0 ? Word(&PageWords::none) : std::to_string(extra.maxfps) + " fps");
    case ROW_DETAIL: return labelled(&PageWords::detail, OnOff(settings.highdetails));
    case ROW_LANGUAGE: return labelled(&PageWords::language, settings.language);
    case ROW_PLAYER1: return Format(Word(&PageWords::playerControls), 1);
    case ROW_PLAYER2: return Format(Word(&PageWords::playerControls), 2);
    default: return "";
  }
}

std::string PlayerRowText(int player, int row) {
  const ExtraSettings& extra = settings.extra;
  if (row < PLAYER_ACTION_COUNT) {
    const int key = extra.keys[player][row];
    // A key of 0 shows the usual keys in brackets, so the player can tell a default from a choice
    // of their own.
    const std::string value = key != 0 ? PageKeyName(key) : Format(Word(&PageWords::usual), PageUsualKeys(player, row));
    return ActionWord(row) + ": " + value;
  }
  if (row == ROW_JOYSTICK) {
    std::string value = Word(&PageWords::none);
    if (extra.joy[player] > 0) {
      // The settings number joysticks from 1, leaving 0 for none, while JoystickName counts from
      // 0.
      value = std::to_string(extra.joy[player]) + " " + JoystickName(extra.joy[player] - 1);
      // Long device names are cut so that the row stays short.
      if (value.size() > 32) value.resize(32);
    } else if (settings.assignjoy == player + 1) {
      value = "1 (F4)";   // the main page's single assignment
    }
    return Word(&PageWords::joystick) + ": " + value;
  }
  if (row < ROW_RESTORE) {
    const int role = row - ROW_BUTTON_FIRST;
    // Numbered from 0, as SDL and the settings file number them.
    return ButtonWord(role) + ": " + std::to_string(extra.joybuttons[player][role]);
  }
  return Word(&PageWords::restore);
}

// The line and column a row of a player's section takes: the four pad
// buttons two to a line, so that the section ends above the bottles.
void PlayerRowPlace(int row, int* line, int* column) {
  *line = row;
  *column = 0;
  if (row >= ROW_BUTTON_FIRST && row < ROW_RESTORE) {
    const int role = row - ROW_BUTTON_FIRST;
    *line = ROW_BUTTON_FIRST + role / 2;
    *column = role % 2;
  } else if (row == ROW_RESTORE) {
    *line = ROW_BUTTON_FIRST + (JOY_BUTTON_ROLE_COUNT + 1) / 2;
  }
}

}  // namespace

int OptionsRowCount(int section) {
  return section == OPTIONS_GENERAL ? static_cast<int>(GENERAL_ROW_COUNT) : static_cast<int>(PLAYER_ROW_COUNT);
}

void OptionsPageKey(int key) {
  // Tested before the switch, so that Escape cancels the wait instead of leaving the section, and
  // F10 or an arrow is offered as a new key.
  if (optionsPage.waitingAction >= 0) {
    TakeNewKey(key);
    return;
  }
  const int count = OptionsRowCount(optionsPage.section);
  const int player = optionsPage.section - OPTIONS_PLAYER1;
  const bool general = optionsPage.section == OPTIONS_GENERAL;
  switch (key) {
    case SDLK_UP:
    case SDLK_KP8:
      optionsPage.row = Step(optionsPage.row, count, -1);
      optionsPage.message.clear();
      break;
    case SDLK_DOWN:
    case SDLK_KP2:
      optionsPage.row = Step(optionsPage.row, count, 1);
      optionsPage.message.clear();
      break;
    case SDLK_LEFT:
    case SDLK_KP4:
    case SDLK_RIGHT:
    case SDLK_KP6:
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
      // Return counts as a step to the right, so it also turns a switch or opens a player's
      // section.
      const int direction = key == SDLK_LEFT || key == SDLK_KP4 ? -1 : 1;
      // Left and right change a value; they do not start waiting for a key.
      const bool isKeyRow = !general && optionsPage.row < PLAYER_ACTION_COUNT;
      if (isKeyRow && key != SDLK_RETURN && key != SDLK_KP_ENTER) break;
      if (general)
        ChangeGeneral(optionsPage.row, direction);
      else
        ChangePlayer(player, optionsPage.row, direction);
      break;
    }
    case SDLK_BACKSPACE:
    case SDLK_DELETE:
      // 0 brings back the usual keys of this one action. On other rows the key does nothing.
      if (!general && optionsPage.row < PLAYER_ACTION_COUNT) settings.extra.keys[player][optionsPage.row] = 0;
      break;
    case SDLK_F10:   // not F9: that opens the online page from the main page
      RestoreUsualControls();
      break;
    case SDLK_ESCAPE:
    case SDLK_F8:
      optionsPage.message.clear();
      if (general) {
        SetMenuPage(MENU_PAGE_MAIN, true);
      } else {
        // Puts the mark back on the row that opened this section. It has to come before the next
        // line, which overwrites the section it reads.
        optionsPage.row = optionsPage.section == OPTIONS_PLAYER1 ? ROW_PLAYER1 : ROW_PLAYER2;
        optionsPage.section = OPTIONS_GENERAL;
      }
      break;
    default:
      break;
  }
}

// Adds the heading, the help or message line and all rows of the current section to list; nothing
// is kept between calls.
void BuildOptionsPage(float alpha, OverlayList* list) {
  const bool general = optionsPage.section == OPTIONS_GENERAL;
  const int player = optionsPage.section - OPTIONS_PLAYER1;
  const std::string heading = general ? Word(&PageWords::heading) : Format(Word(&PageWords::playerControls), player + 1);
  AddLine(list, 10, 400, heading, alpha, true);
  // What the last change did takes the place of the help line; both stay
  // clear of the logos and the credits at the bottom.
  if (optionsPage.message.empty())
    AddLine(list, 10, 374, Word(general ? &PageWords::helpGeneral : &PageWords::helpPlayer), alpha, false);
  else
    AddLine(list, 10, 374, optionsPage.message, alpha, true);
  const int count = OptionsRowCount(optionsPage.section);
  for (int row = 0; row < count; ++row) {
    const bool chosen = row == optionsPage.row;
    const std::string text = general ? GeneralRowText(row) : PlayerRowText(player, row);
    int line = row, column = 0;
    if (!general) PlayerRowPlace(row, &line, &column);
    const float x = OPTIONS_ROW_X + OPTIONS_SECOND_COLUMN_X * static_cast<float>(column);
    // The chosen row starts 12 further left to make room for its mark, so its words stay in line
    // with the others: at 22 instead of 34 in the first column, 322 instead of 334 in the second.
    AddLine(list, chosen ? x - OPTIONS_MARK_WIDTH : x, OPTIONS_FIRST_ROW_Y - OPTIONS_ROW_SPACING * line,
            chosen ? "> " + text : text, alpha, chosen);
  }
}

const char* OptionsMenuItem() {
  // Static, because the caller gets a pointer into it. The pointer holds until the next call.
  static std::string item;
  item = Word(&PageWords::menuItem);
  return item.c_str();
}

// Returns false, with the setting untouched, when there is no window or SDL cannot switch it in
// place.
bool ToggleFullScreen() {
  SDL_Surface* surface = SDL_GetVideoSurface();
  if (!surface || !SDL_WM_ToggleFullScreen(surface)) return false;
  // Read back from the surface, so the setting records the mode SDL really reached.
  settings.fullscreen = (SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0;
  // The pointer depends on the window mode, which has just changed.
  ShowPointerOverMenus();
  return true;
}

bool FocusLossPauses(const SDL_ActiveEvent& active) {
  // Only a loss counts, and only of the keyboard or of the window itself when it is minimised; the
  // mouse leaving the window does not pause the game.
  if (active.gain != 0 || !(active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))) return false;
  // In the stage's opening Space would only cut the opening short.
  return gameState == GAME_PLAY && !paused && gameStateTime >= 4.0f;
}

// Works from the present game state and window mode and remembers nothing, so it has to be called
// again after either changes. The pointer shows only over the menus in a window; without a surface
// it is hidden.
void ShowPointerOverMenus() {
  const bool menus = gameState == GAME_MENU_FADE_IN || gameState == GAME_MENU || gameState == GAME_MENU_FADE_OUT ||
                     gameState == GAME_QUIT_FADE_OUT;
  SDL_Surface* surface = SDL_GetVideoSurface();
  const bool window = surface && !(surface->flags & SDL_FULLSCREEN);
  SDL_ShowCursor(menus && window ? SDL_ENABLE : SDL_DISABLE);
}

void ApplySoundVolume() {
  // Channel -1 means all channels. The product comes before the division to keep whole-number
  // precision: 70 percent is 70 * 128 / 100 = 89. Without audio the call is skipped and the
  // setting simply stays stored.
  if (SDL_WasInit(SDL_INIT_AUDIO)) Mix_Volume(-1, settings.extra.soundvolume * MIX_MAX_VOLUME / 100);
}
