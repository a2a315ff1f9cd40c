// The cast's kinds, parts and the texture windows their meshes and skins share.
#pragma once

#include <string>
#include <vector>

#include "content/cast/mesh.h"

enum CastKind { CAST_HERO, CAST_RAIDER1, CAST_RAIDER2, CAST_KNIGHT, CAST_KIND_COUNT };

enum CastPart {
  CAST_BODY,
  CAST_HEAD,
  CAST_HAND_LEFT,
  CAST_HAND_RIGHT,
  CAST_WEAPON,
  CAST_HELMET,
  CAST_SHIELD,
  CAST_POTION,
  CAST_PART_COUNT
};

const char* CastKindFolder(CastKind kind);                 // "hero", ...
const char* CastPartFile(CastKind kind, CastPart part);    // "body", "sword", ...; null when the kind lacks it
int CastAnimationCount(CastKind kind);                     // 14, 11, 11, 10

// Texture windows (s0, t0, s1, t1); t0 is the top row.
namespace skin {
// body skins
constexpr UvRect TORSO{0.0f, 0.0f, 0.5f, 0.375f};
constexpr UvRect ABDOMEN{0.0f, 0.375f, 0.5f, 0.5f};
constexpr UvRect HIPS{0.5f, 0.0f, 1.0f, 0.25f};
constexpr UvRect THIGH{0.5f, 0.25f, 0.75f, 0.5f};
constexpr UvRect SHIN{0.75f, 0.25f, 1.0f, 0.5f};
constexpr UvRect FOOT{0.0f, 0.5f, 0.25f, 0.75f};
constexpr UvRect PAULDRON{0.25f, 0.5f, 0.5f, 0.75f};
constexpr UvRect TASSET{0.5f, 0.5f, 1.0f, 0.75f};
// head skins
constexpr UvRect HEAD{0.0f, 0.0f, 1.0f, 0.75f};
constexpr UvRect NECK{0.0f, 0.75f, 0.5f, 1.0f};
constexpr UvRect EAR{0.5f, 0.75f, 0.75f, 1.0f};
constexpr UvRect NOSE{0.75f, 0.75f, 1.0f, 1.0f};
// hand skins
constexpr UvRect UPPER_ARM{0.0f, 0.0f, 0.5f, 0.5f};
constexpr UvRect FOREARM{0.5f, 0.0f, 1.0f, 0.5f};
constexpr UvRect FIST{0.0f, 0.5f, 0.5f, 1.0f};
constexpr UvRect SHOULDER{0.5f, 0.5f, 1.0f, 1.0f};
// sword skins
constexpr UvRect BLADE{0.0f, 0.0f, 0.5f, 1.0f};
constexpr UvRect GRIP{0.5f, 0.0f, 0.75f, 0.5f};
constexpr UvRect GUARD{0.75f, 0.0f, 1.0f, 0.5f};
constexpr UvRect POMMEL{0.5f, 0.5f, 1.0f, 1.0f};
// club and axe skins
constexpr UvRect HAFT{0.0f, 0.0f, 0.5f, 1.0f};
constexpr UvRect CLUB_HEAD{0.5f, 0.0f, 1.0f, 1.0f};
constexpr UvRect AXE_FACE{0.5f, 0.0f, 1.0f, 0.75f};
constexpr UvRect AXE_EDGE{0.5f, 0.75f, 1.0f, 1.0f};
// helmet skins
constexpr UvRect DOME{0.0f, 0.0f, 1.0f, 0.5f};
constexpr UvRect HORN{0.0f, 0.5f, 0.5f, 1.0f};
constexpr UvRect CREST{0.5f, 0.5f, 1.0f, 1.0f};
// shield skins
constexpr UvRect SHIELD_FACE{0.0f, 0.0f, 1.0f, 0.75f};
constexpr UvRect SHIELD_RIM{0.0f, 0.75f, 1.0f, 1.0f};
// potion skin
constexpr UvRect GLASS{0.0f, 0.0f, 1.0f, 0.75f};
constexpr UvRect CORK{0.0f, 0.75f, 1.0f, 1.0f};
}  // namespace skin

Part BuildPart(CastKind kind, CastPart part);

