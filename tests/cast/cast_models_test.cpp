// The actor models as the game loads them from the data folder.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_draw.h"
#include "actors/behaviour.h"
#include "app/shared_assets.h"
#include "assets/model.h"

namespace {

// Model indices of each kind's part slots; -1 where the kind has none.
struct KindModels {
  int kind, animations;
  int parts[ACTOR_PART_COUNT];   // body, head, left, right, weapon, helmet, shield, potion
  int slot;                      // the roster slot the fixture fills with this kind
};
const KindModels KINDS[] = {
    {KIND_HERO, 14, {0, 1, 2, 3, 4, -1, -1, 5}, 0},
    {KIND_RAIDER1, 11, {6, 7, 8, 9, 10, -1, -1, -1}, 2},
    {KIND_RAIDER2, 11, {11, 12, 13, 14, 15, 16, -1, -1}, 3},
    {KIND_KNIGHT, 10, {17, 18, 19, 20, 21, 22, 23, -1}, 4},
};

// Loads every actor model twice: as written, and with the durations the game imposes.
class CastModels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    ASSERT_EQ(chdir(bin), 0);
    for (int i = 0; i < ACTOR_MODEL_COUNT; ++i) {
      loaded[i] = LoadModel(ACTOR_MODEL_FILES[i], &actorModels[i]) && LoadModel(ACTOR_MODEL_FILES[i], &asWritten[i]);
      ASSERT_TRUE(loaded[i]) << ACTOR_MODEL_FILES[i];
    }
    ImposeFrameDurations();
    // The roster points at the shared models the way the game fills it.
    InitHeroes();
    for (const KindModels& k : KINDS)
      if (k.kind != KIND_HERO) SetUpEnemy(k.slot, k.kind, 0, 0, 0, 100, 10);
  }
  static void TearDownTestSuite() {
    for (int i = 0; i < ACTOR_MODEL_COUNT; ++i)
      if (loaded[i]) {
        FreeModel(&actorModels[i]);
        FreeModel(&asWritten[i]);
      }
  }
  static Model asWritten[ACTOR_MODEL_COUNT];
  static bool loaded[ACTOR_MODEL_COUNT];
};
Model CastModels::asWritten[ACTOR_MODEL_COUNT];
bool CastModels::loaded[ACTOR_MODEL_COUNT];

int KindOfModel(int index) {
  for (const KindModels& k : KINDS)
    for (int p : k.parts)
      if (p == index) return static_cast<int>(&k - KINDS);
  return -1;
}

float ModelAnimLength(const Model& m, int a) { return (m.animations[a].frameCount - 1) * m.animations[a].frameDuration; }

TEST_F(CastModels, EveryModelHasItsKindsAnimationsWithinTheLimits) {
  for (int i = 0; i < ACTOR_MODEL_COUNT; ++i) {
    SCOPED_TRACE(ACTOR_MODEL_FILES[i]);
    const Model& m = actorModels[i];
    EXPECT_GT(m.vertexCount, 0);
    EXPECT_LE(m.vertexCount, MODEL_MAX_VERTICES);
    EXPECT_GT(m.triangleCount, 0);
    EXPECT_LE(m.triangleCount, MODEL_MAX_TRIANGLES);
    EXPECT_EQ(m.animationCount, KINDS[KindOfModel(i)].animations);
    for (int a = 0; a < m.animationCount; ++a) {
      EXPECT_GE(m.animations[a].frameCount, 1) << "animation " << a;
      EXPECT_GT(m.animations[a].frameDuration, 0.0f) << "animation " << a;
    }
    for (int t = 0; t < m.triangleCount; ++t)
      for (const ModelCorner& c : m.triangles[t].corners) ASSERT_LT(c.vertex, m.vertexCount) << "triangle " << t;
  }
}

// The files carry the durations the game imposes, so what the review sheets
// show is what plays; the other animations keep the file's own.
TEST_F(CastModels, FileDurationsAreThoseTheGamePlays) {
  for (int i = 0; i < ACTOR_MODEL_COUNT; ++i)
    for (int a = 0; a < actorModels[i].animationCount; ++a)
      EXPECT_NEAR(asWritten[i].animations[a].frameDuration, actorModels[i].animations[a].frameDuration, 1e-6f)
          << ACTOR_MODEL_FILES[i] << " animation " << a;
}

// The game swaps y and z, a mirror, and shows counter-clockwise faces: so in
// file axes each closed mesh must run clockwise seen from outside (negative
// signed volume), with normals pointing out.
TEST_F(CastModels, MeshesAreWoundToFaceOutwardAfterTheAxisExchange) {
  for (int i = 0; i < ACTOR_MODEL_COUNT; ++i) {
    const Model& m = actorModels[i];
    for (int a = 0; a < m.animationCount; ++a)
      for (int f = 0; f < m.animations[a].frameCount; ++f) {
        const float* p = m.animations[a].frames[f].positions;
        const float* n = m.animations[a].frames[f].normals;
        double volume = 0;
        int inward = 0;
        for (int t = 0; t < m.triangleCount; ++t) {
          const float* v[3];
          for (int k = 0; k < 3; ++k) v[k] = p + 3 * m.triangles[t].corners[k].vertex;
          double e1[3], e2[3], cross[3];
          for (int c = 0; c < 3; ++c) {
            e1[c] = v[1][c] - v[0][c];
            e2[c] = v[2][c] - v[0][c];
          }
          cross[0] = e1[1] * e2[2] - e1[2] * e2[1];
          cross[1] = e1[2] * e2[0] - e1[0] * e2[2];
          cross[2] = e1[0] * e2[1] - e1[1] * e2[0];
          volume += (v[0][0] * cross[0] + v[0][1] * cross[1] + v[0][2] * cross[2]) / 6.0;
          double facing = 0;   // stored normals against the clockwise face's outward side
          for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) facing -= n[t * 9 + k * 3 + c] * cross[c];
          if (facing < 0) ++inward;
        }
        ASSERT_LT(volume, 0.0) << ACTOR_MODEL_FILES[i] << " animation " << a << " frame " << f;
        ASSERT_EQ(inward, 0) << ACTOR_MODEL_FILES[i] << " animation " << a << " frame " << f;
      }
  }
}

// State timing reads the weapon model with the imposed durations: attacks
// strike at 1.25 x the game's animation length of their state.
TEST_F(CastModels, BlowsLandBetweenAThirdAndHalfASecondAfterThePress) {
  for (const KindModels& k : KINDS) {
    std::vector<int> attacks = {STATE_ATTACK1, STATE_ATTACK2};
    if (k.kind == KIND_HERO) attacks.insert(attacks.end(), {STATE_ATTACK3, STATE_JUMP_ATTACK});
    for (int state : attacks) {
      float strike = 1.25f * AnimLength(&actors[k.slot], state);
      EXPECT_GE(strike, 0.3f) << ACTOR_MODEL_FILES[k.parts[PART_WEAPON]] << " state " << state;
      EXPECT_LE(strike, 0.45f) << ACTOR_MODEL_FILES[k.parts[PART_WEAPON]] << " state " << state;
    }
  }
}

TEST_F(CastModels, FallsRisesLeapsAndJumpsFitTheirStates) {
  for (const KindModels& k : KINDS) {
    const Actor* actor = &actors[k.slot];
    const Model& body = actorModels[k.parts[PART_BODY]];
    SCOPED_TRACE(ACTOR_MODEL_FILES[k.parts[PART_BODY]]);
    // The knock-back lasts the fall plus 0.2 s; the fall ends before the 1 s on the ground.
    EXPECT_GE(AnimLength(actor, STATE_DOWN), 0.35f);
    EXPECT_LE(AnimLength(actor, STATE_DOWN), 0.8f);
    EXPECT_GE(AnimLength(actor, STATE_GET_UP), 0.4f);
    EXPECT_LE(AnimLength(actor, STATE_GET_UP), 1.0f);
    // A leap lasts 0.41 s: the looping shield must not run past the held parts.
    EXPECT_GE(AnimLength(actor, STATE_LEAP), 0.41f);
    // The jump attack opens once the rise has played, well before a walking jump (0.575 s) lands.
    EXPECT_GE(ModelAnimLength(body, STATE_JUMP), 0.15f);
    EXPECT_LE(ModelAnimLength(body, STATE_JUMP), 0.4f);
  }
  // The bottle follows the drinking hand frame for frame.
  const Model& potion = actorModels[5];
  const Model& hand = actorModels[3];
  EXPECT_EQ(potion.animations[0].frameCount, hand.animations[STATE_DRINK].frameCount);
  EXPECT_FLOAT_EQ(potion.animations[0].frameDuration, hand.animations[STATE_DRINK].frameDuration);
}

// ---- Skins ----

struct Rgb {
  double r, g, b;
};

// Mean colour of a texture window (fractions of the sides; t = 0 is the top row).
Rgb MeanColour(SDL_Surface* s, float s0, float t0, float s1, float t1) {
  Rgb sum{0, 0, 0};
  int n = 0;
  const uint8_t* pixels = static_cast<const uint8_t*>(s->pixels);
  for (int y = static_cast<int>(t0 * s->h); y < static_cast<int>(t1 * s->h); ++y)
    for (int x = static_cast<int>(s0 * s->w); x < static_cast<int>(s1 * s->w); ++x, ++n) {
      const uint8_t* p = pixels + y * s->pitch + x * 3;   // BGR
      sum.r += p[2];
      sum.g += p[1];
      sum.b += p[0];
    }
  return {sum.r / n, sum.g / n, sum.b / n};
}

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

TEST_F(CastModels, SkinsAre24BitWithPowerOfTwoSidesAndPaintedDetail) {
  constexpr int SKIN_COUNT = 38;   // the actor skins of the texture table
  for (int i = 0; i < SKIN_COUNT; ++i) {
    SCOPED_TRACE(SHARED_TEXTURE_FILES[i]);
    SDL_Surface* s = SDL_LoadBMP(SHARED_TEXTURE_FILES[i]);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->format->BitsPerPixel, 24);
    EXPECT_TRUE(PowerOfTwo(s->w) && PowerOfTwo(s->h)) << s->w << "x" << s->h;
    // Painted, not flat: the picture's brightness varies across it.
    double lo = 255, hi = 0;
    for (int y = 0; y < s->h; y += 4)
      for (int x = 0; x < s->w; x += 4) {
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 3;
        double v = (p[0] + p[1] + p[2]) / 3.0;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    EXPECT_GT(hi - lo, 60.0);
    SDL_FreeSurface(s);
  }
}

TEST_F(CastModels, PlayerOneWearsBlueAndPlayerTwoRed) {
  SDL_Surface* one = SDL_LoadBMP(SHARED_TEXTURE_FILES[0]);   // hero body1
  SDL_Surface* two = SDL_LoadBMP(SHARED_TEXTURE_FILES[1]);   // hero body2
  ASSERT_TRUE(one && two);
  // The torso window of the body skins.
  Rgb a = MeanColour(one, 0.0f, 0.0f, 0.5f, 0.375f), b = MeanColour(two, 0.0f, 0.0f, 0.5f, 0.375f);
  EXPECT_GT(a.b, 1.5 * a.r);
  EXPECT_GT(b.r, 1.5 * b.b);
  SDL_FreeSurface(one);
  SDL_FreeSurface(two);
}

// ---- Poses as the game composes them ----

// Vertex positions of a part as the drawing blends them for a choice.
std::vector<float> Positions(const Model& m, const PartDraw& d) {
  const ModelAnimation& anim = m.animations[d.animation];
  std::vector<float> out(static_cast<size_t>(m.vertexCount) * 3);
  if (d.keyFrame) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = anim.frames[d.frame].positions[i];
    return out;
  }
  float q = d.time / anim.frameDuration;
  int i0 = static_cast<int>(q);
  int i1 = i0 + 1 == anim.frameCount ? 0 : i0 + 1;
  float w = q - i0;
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (1 - w) * anim.frames[i0].positions[i] + w * anim.frames[i1].positions[i];
  return out;
}

float Gap(const std::vector<float>& a, const std::vector<float>& b) {
  float best = 1e9f;
  for (size_t i = 0; i < a.size(); i += 3)
    for (size_t j = 0; j < b.size(); j += 3) {
      float dx = a[i] - b[j], dy = a[i + 1] - b[j + 1], dz = a[i + 2] - b[j + 2];
      best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
  return std::sqrt(best);
}

float Lowest(const std::vector<float>& p) {
  float z = 1e9f;
  for (size_t i = 2; i < p.size(); i += 3) z = std::min(z, p[i]);
  return z;
}

// State time spans worth sampling: a cycle for loops, up to the blow for attacks.
float Span(const KindModels& k, int state) {
  const Model& weapon = actorModels[k.parts[PART_WEAPON]];
  switch (state) {
    case 0: case 1: case 2: return weapon.animations[state].frameCount * weapon.animations[state].frameDuration;
    case 3: return 1.0f;
    case 4: return ModelAnimLength(weapon, 4);
    case 5: return 0.41f;
    case 8: return 0.3f;
    case 9: return 0.6f;
    case 12: return 0.4f;
    case 13: return 0.5f;
    default: return 1.25f * ModelAnimLength(weapon, state);
  }
}

TEST_F(CastModels, PartsStayTogetherInEveryDrawnPose) {
  constexpr float TOUCH = 0.05f;   // metres between a part and the one it hangs on
  for (const KindModels& k : KINDS) {
    Actor& actor = actors[k.slot];
    ASSERT_EQ(actor.models[PART_BODY], &actorModels[k.parts[PART_BODY]]);
    const int states = k.kind == KIND_HERO ? ACTOR_STATE_COUNT : k.animations;
    for (int state = 0; state < states; ++state) {
      std::vector<float> times;
      for (int s = 0; s <= 12; ++s) times.push_back(Span(k, state) * s / 12.0f * 0.9999f);
      if (state == STATE_JUMP) times.push_back(5.0f);   // falling after a jump attack
      for (float t : times) {
        actor.state = state;
        actor.stateTime = t;
        std::vector<float> at[ACTOR_PART_COUNT];
        for (int p = 0; p < ACTOR_PART_COUNT; ++p) {
          PartDraw d = ChoosePartDraw(&actor, p);
          if (d.draw) at[p] = Positions(*actor.models[p], d);
        }
        const int weaponHand = state >= STATE_DRINK ? PART_LEFT_HAND : PART_RIGHT_HAND;
        const int pairs[][2] = {{PART_HEAD, PART_BODY},       {PART_LEFT_HAND, PART_BODY},
                                {PART_RIGHT_HAND, PART_BODY}, {PART_WEAPON, weaponHand},
                                {PART_HELMET, PART_HEAD},     {PART_SHIELD, PART_LEFT_HAND},
                                {PART_POTION, PART_RIGHT_HAND}};
        for (const auto& pair : pairs) {
          if (at[pair[0]].empty() || at[pair[1]].empty()) continue;
          EXPECT_LE(Gap(at[pair[0]], at[pair[1]]), TOUCH)
              << ACTOR_MODEL_FILES[k.parts[pair[0]]] << " off " << ACTOR_MODEL_FILES[k.parts[pair[1]]] << " in state "
              << state << " at " << t << " s";
        }
        // On the ground in every grounded state: nothing sinks, nothing hovers.
        if (state != STATE_LEAP && state != STATE_JUMP && state != STATE_JUMP_ATTACK) {
          float lowest = std::min({Lowest(at[PART_BODY]), Lowest(at[PART_HEAD]), Lowest(at[PART_LEFT_HAND]),
                                   Lowest(at[PART_RIGHT_HAND])});
          EXPECT_GE(lowest, -0.02f) << ACTOR_MODEL_FILES[k.parts[0]] << " state " << state << " at " << t;
          const float hover = state == STATE_RUN ? 0.1f : 0.04f;   // a run has both feet off the ground between strides
          EXPECT_LE(lowest, hover) << ACTOR_MODEL_FILES[k.parts[0]] << " state " << state << " at " << t;
        }
      }
    }
  }
}

}  // namespace
