// The models, textures and sounds of the actors and the overlay, loaded once at start-up.
#pragma once

#include "assets/model.h"

struct Mix_Chunk;

constexpr int ACTOR_MODEL_COUNT = 24;
constexpr int SHARED_TEXTURE_COUNT = 44;
constexpr int SOUND_COUNT = 13;
constexpr int FONT_TEXTURE_INDEX = 43;

enum SoundId {
  SOUND_FALL = 0,
  SOUND_FOOT_SPLASH = 1,
  SOUND_HERO_ATTACK1 = 2,
  SOUND_HERO_ATTACK2 = 3,
  SOUND_HIT1 = 4,
  SOUND_HIT2 = 5,
  SOUND_HIT3 = 6,
  SOUND_HIT4 = 7,
  SOUND_JUMP = 8,
  SOUND_KNIGHT_ATTACK = 9,
  SOUND_MAGIC = 10,
  SOUND_MISS = 11,    // a blow that met nobody
  SOUND_BLOCK = 12,   // a blow that met a body that turned it aside (down, protected, drinking)
};

// Whole run: filled by start-up, emptied by shutdown; actors only point into them.
extern Model actorModels[ACTOR_MODEL_COUNT];
extern bool modelsLoaded;
extern unsigned int textureIds[SHARED_TEXTURE_COUNT];   // 0 = not loaded
extern Mix_Chunk* soundChunks[SOUND_COUNT];

extern const char* const ACTOR_MODEL_FILES[ACTOR_MODEL_COUNT];
extern const char* const SHARED_TEXTURE_FILES[SHARED_TEXTURE_COUNT - 1];   // the font's name depends on the language
extern const char* const SOUND_FILES[SOUND_COUNT];

// Each failure is fatal with its message.
void LoadActorModels();
// LoadActorModels in two halves: ReadActorModels touches only the files and
// actorModels (no GL, no message) and returns the index of the model that
// failed, with none left loaded, or -1; FinishActorModels reports that
// failure or marks the models loaded.
int ReadActorModels();
void FinishActorModels(int failed);
void ImposeFrameDurations();
void LoadSharedTextures();
void LoadSounds();
// Each does nothing for what was never loaded.
void FreeSounds();
void FreeSharedTextures();
void FreeActorModels();
