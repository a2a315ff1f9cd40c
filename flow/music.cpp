#include "flow/music.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/errors.h"
#include "platform/core/file_read.h"
#include "settings/settings.h"
#include "settings/texts.h"

Mix_Music* currentMusic = nullptr;

// What plays, kept so that a volume turned up from 0 can start it again.
static const char* musicPath = nullptr;
static float musicVolume = 0.0f;

static int MixerMusicVolume() {
  return static_cast<int>(musicVolume * MIX_MAX_VOLUME * static_cast<float>(settings.extra.musicvolume) / 100.0f);
}

bool PlayMusic(const char* path, float volume) {
  musicPath = path;
  musicVolume = volume;
  // With music off nothing is even opened, so a missing file goes unnoticed.
  if (!settings.enablemusic) return true;
  FreeMusic();
  if (settings.extra.musicvolume <= 0) return true;   // volume 0 is no music at all
  // The mixer streams the file itself; a FIFO or a device would hang it or
  // never end, so only a regular file is handed over.
  if (CheckReadableFile(path) == FILE_READ_OK) {
    currentMusic = Mix_LoadMUS(path);
  } else {
    SDL_SetError("not a readable regular file");
  }
  if (!currentMusic) FatalErrorF2(texts[TEXT_MUSIC_LOAD_FAILED], path, SDL_GetError());
  Mix_VolumeMusic(MixerMusicVolume());
  Mix_PlayMusic(currentMusic, -1);
  return true;
}

void FreeMusic() {
  if (!currentMusic) return;
  Mix_FreeMusic(currentMusic);   // also stops it
  currentMusic = nullptr;
}

void ApplyMusicVolume() {
  if (settings.extra.musicvolume <= 0) {
    FreeMusic();
  } else if (!currentMusic) {
    if (musicPath) PlayMusic(musicPath, musicVolume);
  } else {
    Mix_VolumeMusic(MixerMusicVolume());
  }
}
