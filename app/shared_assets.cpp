/*
 * Loads the models, textures and sound effects from fixed file tables into global arrays, and
 * frees them again at shutdown. A table's order is its meaning, because other code reaches an
 * asset by its index. Reading the models is kept apart from reporting a failure, so start-up can
 * run the reading on a thread and join it before FinishActorModels. Frame durations are imposed
 * after that, since they overwrite values in the loaded models. Textures need the OpenGL window,
 * and sounds need the audio device to be open.
 */
#include "app/shared_assets.h"

#include "assets/sound_file.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>

#include "app/errors.h"
#include "assets/texture.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "platform/game/termination.h"

Model actorModels[ACTOR_MODEL_COUNT];
// True only while all of actorModels is loaded; FreeActorModels relies on it. ShutDown also sets
// it when the reading succeeded but start-up ended before taking the models in.
bool modelsLoaded = false;
unsigned int textureIds[SHARED_TEXTURE_COUNT];
Mix_Chunk* soundChunks[SOUND_COUNT];

// KIND_DURATIONS addresses these by position: 0-5 hero (5 is the potion), 6-10 raider1, 11-16
// raider2, 17-23 knight. Inserting a file shifts every range after it.
const char* const ACTOR_MODEL_FILES[ACTOR_MODEL_COUNT] = {
    "models/actors/hero/body.dnm",        "models/actors/hero/head.dnm",
    "models/actors/hero/hand_left.dnm",   "models/actors/hero/hand_right.dnm",
    "models/actors/hero/sword.dnm",       "models/actors/hero/potion.dnm",
    "models/actors/raider1/body.dnm",     "models/actors/raider1/head.dnm",
    "models/actors/raider1/hand_left.dnm", "models/actors/raider1/hand_right.dnm",
    "models/actors/raider1/club.dnm",     "models/actors/raider2/body.dnm",
    "models/actors/raider2/head.dnm",     "models/actors/raider2/hand_left.dnm",
    "models/actors/raider2/hand_right.dnm", "models/actors/raider2/axe.dnm",
    "models/actors/raider2/helmet.dnm",   "models/actors/knight/body.dnm",
    "models/actors/knight/head.dnm",      "models/actors/knight/hand_left.dnm",
    "models/actors/knight/hand_right.dnm", "models/actors/knight/sword.dnm",
    "models/actors/knight/helmet.dnm",    "models/actors/knight/shield.dnm",
};

// Positions matter here too: the two bottles must stay at 40 and 41 for TextureHasAlpha. The font
// takes the last slot, 43, and is loaded separately.
const char* const SHARED_TEXTURE_FILES[SHARED_TEXTURE_COUNT - 1] = {
    "textures/actors/hero/body1.bmp",     "textures/actors/hero/body2.bmp",
    "textures/actors/hero/head1.bmp",     "textures/actors/hero/head2.bmp",
    "textures/actors/hero/hand1.bmp",     "textures/actors/hero/hand2.bmp",
    "textures/actors/hero/sword.bmp",     "textures/actors/hero/potion.bmp",
    "textures/actors/raider1/body1.bmp",  "textures/actors/raider1/body2.bmp",
    "textures/actors/raider1/body3.bmp",  "textures/actors/raider1/head1.bmp",
    "textures/actors/raider1/head2.bmp",  "textures/actors/raider1/head3.bmp",
    "textures/actors/raider1/hand1.bmp",  "textures/actors/raider1/hand2.bmp",
    "textures/actors/raider1/hand3.bmp",  "textures/actors/raider1/club1.bmp",
    "textures/actors/raider1/club2.bmp",  "textures/actors/raider1/club3.bmp",
    "textures/actors/raider2/body1.bmp",  "textures/actors/raider2/head1.bmp",
    "textures/actors/raider2/hand1.bmp",  "textures/actors/raider2/axe1.bmp",
    "textures/actors/raider2/axe3.bmp",   "textures/actors/raider2/helmet1.bmp",
    "textures/actors/knight/body1.bmp",   "textures/actors/knight/body2.bmp",
    "textures/actors/knight/head1.bmp",   "textures/actors/knight/head2.bmp",
    "textures/actors/knight/hand1.bmp",   "textures/actors/knight/hand2.bmp",
    "textures/actors/knight/sword1.bmp",  "textures/actors/knight/sword2.bmp",
    "textures/actors/knight/helmet1.bmp", "textures/actors/knight/helmet2.bmp",
    "textures/actors/knight/shield1.bmp", "textures/actors/knight/shield2.bmp",
    "textures/actors/shadow.bmp",         "textures/actors/explosion.bmp",
    "textures/hud/bottle_big.bmp",        "textures/hud/bottle_little.bmp",
    "textures/hud/life.bmp",
};

// Only the two HUD bottles and the font have an _a.bmp companion.
static bool TextureHasAlpha(int index) { return index == 40 || index == 41 || index == FONT_TEXTURE_INDEX; }

// In the order of SoundId, so SOUND_BLOCK (12) finds block.wav.
const char* const SOUND_FILES[SOUND_COUNT] = {
    "sounds/fall.wav",         "sounds/foot_splash.wav", "sounds/hero_attack1.wav", "sounds/hero_attack2.wav",
    "sounds/hit1.wav",         "sounds/hit2.wav",        "sounds/hit3.wav",         "sounds/hit4.wav",
    "sounds/jump.wav",         "sounds/knight_attack.wav", "sounds/magic.wav",  "sounds/miss.wav",
    "sounds/block.wav",
};

// Seconds per key frame imposed on every model of a kind; KEEP leaves the file's value.
constexpr float KEEP = -1.0f;
constexpr int DURATION_ANIMATIONS = 14;
struct KindDurations {
  int firstModel, lastModel;                // indices into actorModels, inclusive
  float durations[DURATION_ANIMATIONS];     // by animation (= actor state); beyond the kind's row: KEEP
};
// Each row must spell out all 14 durations: an omitted one would become 0, not KEEP, and would be
// imposed. As an example, animation 0 gets 0.5 seconds a key frame on the knight's models 17 to
// 23, but 0.25 on the other kinds listed.
static const KindDurations KIND_DURATIONS[] = {
    // The hero's potion (model 5) keeps its own timing.
    {0, 4, {0.25f, KEEP, 0.041667f, 0.07f, KEEP, KEEP, 0.040625f, 0.040625f, 0.040625f, KEEP, 0.040625f,
            0.040625f, KEEP, KEEP}},
    {6, 10, {0.25f, 0.078125f, 0.059524287f, 0.07f, KEEP, KEEP, 0.040625f, 0.040625f, 0.040625f, KEEP, KEEP,
             KEEP, KEEP, KEEP}},
    {11, 16, {0.25f, 0.06944445f, 0.05208375f, 0.07f, KEEP, KEEP, 0.040625f, 0.040625f, 0.040625f, KEEP, KEEP,
              KEEP, KEEP, KEEP}},
    {17, 23, {0.5f, 0.08928572f, 0.059524287f, 0.07f, KEEP, KEEP, 0.0325f, 0.040625f, 0.040625f, KEEP, KEEP,
              KEEP, KEEP, KEEP}},
};

int ReadActorModels() {
  for (int k = 0; k < ACTOR_MODEL_COUNT; ++k) {
    // A game asked to end reads no further; start-up then exits before the answer is looked at.
    if (TerminationRequested() || !LoadModel(ACTOR_MODEL_FILES[k], &actorModels[k])) {
      // All or nothing: a failure at k = 3 frees models 0, 1 and 2 and returns 3.
      for (int i = 0; i < k; ++i) FreeModel(&actorModels[i]);
      return k;
    }
  }
  // Not 0, which means that the first model failed.
  return -1;
}

void FinishActorModels(int failed) {
  // modelsLoaded stays false on failure, so shutdown will not free these a second time.
  if (failed >= 0) FatalErrorF(texts[TEXT_MODEL_LOAD_FAILED], ACTOR_MODEL_FILES[failed]);
  modelsLoaded = true;
}

void LoadActorModels() { FinishActorModels(ReadActorModels()); }

void ImposeFrameDurations() {
  for (const KindDurations& kind : KIND_DURATIONS) {
    for (int m = kind.firstModel; m <= kind.lastModel; ++m) {
      Model& model = actorModels[m];
      // Bounded by the model's own count as well, since a file may hold fewer than 14 animations.
      for (int a = 0; a < DURATION_ANIMATIONS && a < model.animationCount; ++a) {
        // The exact float comparison is sound because KEEP is copied into the table, never
        // computed.
        if (kind.durations[a] != KEEP) model.animations[a].frameDuration = kind.durations[a];
      }
    }
  }
}

// Runs after the gamma scale is set, because the scale is applied as the textures are uploaded.
void LoadSharedTextures() {
  for (int i = 0; i < SHARED_TEXTURE_COUNT - 1; ++i) {
    if (!LoadTexture(SHARED_TEXTURE_FILES[i], &textureIds[i], TextureHasAlpha(i))) {
      FatalErrorF2(texts[TEXT_TEXTURE_LOAD_FAILED], SHARED_TEXTURE_FILES[i], SDL_GetError());
    }
  }
  char fontPath[64 + SETTINGS_LANGUAGE_SIZE];
  std::snprintf(fontPath, sizeof fontPath, "texts/%s_font.bmp", settings.language);
  if (!LoadTexture(fontPath, &textureIds[FONT_TEXTURE_INDEX], true)) {
    FatalErrorF2(texts[TEXT_TEXTURE_LOAD_FAILED], fontPath, SDL_GetError());
  }
}

void LoadSounds() {
  for (int i = 0; i < SOUND_COUNT; ++i) {
    // The header is checked first: SDL_mixer's own reader trusts it.
    soundChunks[i] = LoadCheckedWav(SOUND_FILES[i]);
    if (!soundChunks[i]) FatalErrorF2(texts[TEXT_SOUND_LOAD_FAILED], SOUND_FILES[i], SDL_GetError());
    // 128 is SDL_mixer's full chunk volume, so the chunk itself does not lower the sound.
    Mix_VolumeChunk(soundChunks[i], 128);
  }
}

void FreeSounds() {
  // By reference, so that the null reaches the array and a second call frees nothing.
  for (Mix_Chunk*& chunk : soundChunks) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
}

void FreeSharedTextures() {
  for (unsigned int& id : textureIds) {
    // StartUp zeroes the ids before it registers ShutDown, so an early exit skips the slots that
    // were never filled.
    if (id != 0) FreeTexture(&id);
  }
}

void FreeActorModels() {
  if (!modelsLoaded) return;
  for (Model& model : actorModels) FreeModel(&model);
  modelsLoaded = false;
}
