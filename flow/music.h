// The one music stream that loops behind the menu or a whole game.
#pragma once

struct _Mix_Music;

constexpr float MENU_MUSIC_VOLUME = 0.6f;    // fraction of the mixer's full music volume
constexpr float GAME_MUSIC_VOLUME = 0.15f;
constexpr char MENU_MUSIC_FILE[] = "music/menu.ogg";
constexpr char GAME_MUSIC_FILE[] = "music/ingame.ogg";

// Whole run; null when nothing is loaded (always null with enablemusic off).
extern _Mix_Music* currentMusic;

// Replaces the current music with path, looping for ever from its start, at
// volume 0..1. Returns true; a file that can't be loaded ends the program.
bool PlayMusic(const char* path, float volume);
// After a change of the musicvolume setting: louder, softer, stopped at 0 or started again.
void ApplyMusicVolume();
// Frees the current music, if any.
void FreeMusic();
