/*
 * Turns an actor part's state and time into either one exact key frame or a time to blend at, then
 * works out vertex positions from that choice. A table of modes per animation and part is looked
 * up first, a few exceptions for raiders and knights are laid over it, and the mode decides
 * between frame and time. The second step relies on the time having been wrapped into the
 * animation by the first.
 */
#include "tools/review/part_modes.h"

#include <cmath>

namespace {

enum Mode { FIRST, LOOP, HOLD };

// Needs animation 0 to 12 and part body to shield, since both index TABLE directly; ChoosePartDraw
// turns other animations away and handles the potion before calling.
Mode ModeOf(int kind, int part, int animation) {
  const bool raider = kind == REVIEW_RAIDER1 || kind == REVIEW_RAIDER2;
  const bool knight = kind == REVIEW_KNIGHT;
  // columns: body, head, left hand, right hand, weapon, helmet, shield
  static const Mode TABLE[13][7] = {
      {FIRST, LOOP, LOOP, LOOP, LOOP, LOOP, LOOP},     // stand
      {LOOP, LOOP, LOOP, LOOP, LOOP, FIRST, LOOP},     // walk
      {LOOP, LOOP, LOOP, LOOP, LOOP, LOOP, LOOP},      // run
      {HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD},      // down
      {LOOP, LOOP, LOOP, LOOP, LOOP, LOOP, LOOP},      // get up
      {HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, LOOP},      // leap
      {HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD},      // attack 1
      {HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD},      // attack 2
      {FIRST, FIRST, FIRST, FIRST, FIRST, FIRST, FIRST},   // hurt
      {HOLD, FIRST, FIRST, FIRST, FIRST, FIRST, LOOP},     // jump
      {HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD},      // attack 3
      {FIRST, FIRST, HOLD, HOLD, HOLD, LOOP, LOOP},    // jump attack
      {FIRST, HOLD, FIRST, HOLD, FIRST, LOOP, LOOP},   // drink
  };
  Mode mode = TABLE[animation][part];
  if (animation == 1 && part == REVIEW_HEAD && raider) mode = FIRST;
  if (animation == 1 && part == REVIEW_HELMET && knight) mode = LOOP;
  if (animation == 6 && knight && (part == REVIEW_BODY || part == REVIEW_HEAD || part == REVIEW_HELMET)) mode = FIRST;
  return mode;
}

float Wrapped(float t, const ModelAnimation& a) {
  float length = a.frameCount * a.frameDuration;
  // Without a positive length the loops below would never end.
  if (!(length > 0)) return 0;
  while (t >= length) t -= length;
  while (t < 0) t += length;
  return t;
}

}  // namespace

PartDraw ChoosePartDraw(int kind, int part, int state, float stateTime, const Model& body, const Model& model) {
  PartDraw draw;
  int a = state;
  float t = stateTime;
  // State 13 has no row in the table: at 0.1 s it is looked up as animation 12 at 0.5 s.
  if (a == 13) {   // the blast is drawn as the drink, 0.4 s on
    a = 12;
    t += 0.4f;
  }
  if (a < 0 || a >= body.animationCount) return draw;
  const float d = body.animations[a].frameDuration;
  if (part == REVIEW_POTION) {
    if (a != 12 || model.animationCount < 1) return draw;
    draw.visible = true;
    const ModelAnimation& own = model.animations[0];
    int last = own.frameCount - 1;
    // The body's frame duration sets the moment of holding: with 4 frames and 0.1 s, frame 3 is
    // held from 0.3 s on.
    if (t >= last * d) {
      draw.atFrame = true;
      draw.frame = last;
    } else {
      draw.time = Wrapped(t, own);
    }
    return draw;
  }
  if (a >= model.animationCount || a > 12) return draw;
  draw.visible = true;
  draw.animation = a;
  const ModelAnimation& anim = model.animations[a];
  switch (ModeOf(kind, part, a)) {
    case FIRST:
      draw.atFrame = true;
      draw.frame = 0;
      break;
    case LOOP:
      draw.time = Wrapped(t, anim);
      break;
    case HOLD: {
      int last = anim.frameCount - 1;
      if (t >= last * d) {
        draw.atFrame = true;
        draw.frame = last;
      } else {
        draw.time = Wrapped(t, anim);
      }
      break;
    }
  }
  return draw;
}

void PartPositions(const Model& model, const PartDraw& draw, float* out) {
  const ModelAnimation& anim = model.animations[draw.animation];
  const int n = model.vertexCount * 3;
  if (draw.atFrame) {
    for (int i = 0; i < n; ++i) out[i] = anim.frames[draw.frame].positions[i];
    return;
  }
  float q = draw.time / anim.frameDuration;
  int i0 = static_cast<int>(q);
  // Rounding in the division can bring q up to frameCount, one past the last frame.
  if (i0 >= anim.frameCount) i0 = anim.frameCount - 1;
  // The last frame blends back into the first: 4 frames of 0.1 s at 0.35 s give q 3.5, so frames 3
  // and 0 are mixed half and half.
  int i1 = i0 + 1 == anim.frameCount ? 0 : i0 + 1;
  float w = q - i0;
  for (int i = 0; i < n; ++i)
    out[i] = (1 - w) * anim.frames[i0].positions[i] + w * anim.frames[i1].positions[i];
}
