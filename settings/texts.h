// The language texts: 33 entries from texts/<language>.lng, Windows-1250 bytes.
#pragma once

#include <string>

#include "net/net_words.h"

constexpr int TEXT_COUNT = 33;
constexpr int TEXT_LINE_SIZE = 4096;   // bytes per line, including the zero

enum TextId {
  TEXT_ERROR_CAPTION = 0,
  TEXT_SDL_INIT_FAILED = 1,
  TEXT_VIDEO_MODE_FAILED = 2,
  TEXT_MODEL_LOAD_FAILED = 3,
  TEXT_SETTINGS_SAVE_FAILED = 4,
  TEXT_TEXTURE_LOAD_FAILED = 5,
  TEXT_STAGE_LOAD_FAILED = 6,
  TEXT_MENU_FIRST_LINE = 7,
  TEXT_MENU_ONE_PLAYER = 8,
  TEXT_MENU_TWO_PLAYERS = 9,
  TEXT_MENU_EASY = 10,
  TEXT_MENU_NORMAL = 11,
  TEXT_MENU_HARD = 12,
  TEXT_MENU_JOY_NONE = 13,
  TEXT_MENU_JOY_PLAYER1 = 14,
  TEXT_MENU_JOY_PLAYER2 = 15,
  TEXT_MENU_LINE16 = 16,
  TEXT_MENU_LINE17 = 17,
  TEXT_MENU_LINE18 = 18,
  TEXT_MENU_LINE19 = 19,
  TEXT_QUIT_PROMPT = 20,
  TEXT_PAUSED = 21,
  TEXT_LIVES = 22,
  TEXT_STAGE = 23,
  TEXT_AUDIO_OPEN_FAILED = 24,
  TEXT_SOUND_LOAD_FAILED = 25,
  TEXT_MUSIC_LOAD_FAILED = 26,
  TEXT_DEFEAT = 27,
  TEXT_PAGE1 = 28,
  TEXT_PAGE2 = 29,
  TEXT_PAGE4 = 30,
  TEXT_PAGE5 = 31,
  TEXT_HIGH_SCORES = 32,
};

// Texts the game has beyond the 33 entries: they follow them in a language
// file, and a file that stops after the 33 still loads (English stands in).
enum ExtraTextId {
  EXTRA_STAGE_NAME1 = 0,   // names of stages 1 to 4, in order
  EXTRA_STAGE_NAME2 = 1,
  EXTRA_STAGE_NAME3 = 2,
  EXTRA_STAGE_NAME4 = 3,
  EXTRA_STAGE_CLEARED = 4,
  EXTRA_VICTORY = 5,
  EXTRA_NET_FIRST = 6,     // then the network's sayings, in the order of net/net_words.h
};
constexpr int EXTRA_TEXT_COUNT = EXTRA_NET_FIRST + NET_SAYING_COUNT;
extern const char* const EXTRA_TEXT_ENGLISH[EXTRA_TEXT_COUNT];
// Loaded with the table: the entries after the 33rd, null where the file had none.
extern char* extraTexts[EXTRA_TEXT_COUNT];
// The entry, or its English form when the language file lacks it.
const char* ExtraText(int id);

// Lives for the whole run once loaded; entries are malloc'd, owned here.
extern char* texts[TEXT_COUNT];
extern bool textsLoaded;

// False when the file cannot be opened, ends before 33 entries, or a copy
// cannot be allocated; nothing stays allocated then, and textsProblem names
// the file and says why ("texts/English.lng: empty").
bool LoadTexts(const char* path);
extern std::string textsProblem;
void FreeTexts();
