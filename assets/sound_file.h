// Sound effect files: a header check before SDL_mixer sees the bytes.
#pragma once

#include <cstddef>

struct Mix_Chunk;

constexpr size_t WAV_MAX_FILE_SIZE = 64u << 20;   // bytes; no effect of ours comes near it

// True when bytes are a RIFF WAVE file of the one kind the game ships:
// uncompressed 16-bit PCM, mono or stereo, with every chunk inside the file.
// SDL_mixer's own WAV reader trusts chunk sizes and block alignment, so a
// damaged file must be refused before it gets there.
bool WavHeaderUsable(const unsigned char* bytes, size_t size);

// Reads path, checks it and decodes it with Mix_LoadWAV_RW. Null on any
// failure, with SDL_GetError() saying why (as Mix_LoadWAV_RW does).
Mix_Chunk* LoadCheckedWav(const char* path);
