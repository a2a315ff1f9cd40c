#include "flow/music.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/errors.h"
#include "platform/core/file_read.h"
#include "settings/settings.h"
#include "settings/texts.h"

Mix_Music* currentMusic = nullptr;

bool PlayMusic(const char* path, float volume) {
  // With music off nothing is even opened, so a missing file goes unnoticed.
  if (!settings.enablemusic) return true;
  FreeMusic();
  // The mixer streams the file itself; a FIFO or a device would hang it or
  // never end, so only a regular file is handed over.
  if (CheckReadableFile(path) == FILE_READ_OK) {
    currentMusic = Mix_LoadMUS(path);
  } else {
    SDL_SetError("not a readable regular file");
  }
  if (!currentMusic) FatalErrorF2(texts[TEXT_MUSIC_LOAD_FAILED], path, SDL_GetError());
  Mix_VolumeMusic(static_cast<int>(volume * MIX_MAX_VOLUME));
  Mix_PlayMusic(currentMusic, -1);
  return true;
}

void FreeMusic() {
  if (!currentMusic) return;
  Mix_FreeMusic(currentMusic);   // also stops it
  currentMusic = nullptr;
}
