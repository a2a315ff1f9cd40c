// How the game picks, per actor part and state, which key frame or time to
// draw: the first frame, the animation looping, or played once and held.
// Shared by the contact-sheet renderer and the cast's tests; no GL here.
#pragma once

#include "assets/model.h"

enum ReviewKind { REVIEW_HERO, REVIEW_RAIDER1, REVIEW_RAIDER2, REVIEW_KNIGHT };
enum ReviewPart {
  REVIEW_BODY,
  REVIEW_HEAD,
  REVIEW_HAND_LEFT,
  REVIEW_HAND_RIGHT,
  REVIEW_WEAPON,
  REVIEW_HELMET,
  REVIEW_SHIELD,
  REVIEW_POTION,
  REVIEW_PART_COUNT
};

struct PartDraw {
  bool visible = false;
  int animation = 0;
  bool atFrame = false;   // draw key frame `frame` exactly, else blend at `time`
  int frame = 0;
  float time = 0;         // inside [0, length) of the animation
};

// state and stateTime as the actor holds them; body supplies the frame
// duration that decides when a held part stops.
PartDraw ChoosePartDraw(int kind, int part, int state, float stateTime, const Model& body, const Model& model);

// The blended position of every vertex for a choice, as the drawing does it.
void PartPositions(const Model& model, const PartDraw& draw, float* out);   // vertexCount * 3
