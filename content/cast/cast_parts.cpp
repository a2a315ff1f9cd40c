// The meshes of every part, each piece modelled in the space of the bone that carries it.
#include "content/cast/cast.h"

namespace {

// What sets one kind's body and arms apart from another's. bulk scales ring half-widths and not
// ring heights, so a heavier kind keeps the same limb lengths and still fits the shared bones.
struct Build {
  float bulk;       // girth of torso and limbs; the knight wears plate
  bool armoured;    // knight: pauldrons, tassets, sabatons
};

// The knight is the default case, so a kind added to the enum without a case here gets plate
// armour.
Build BuildOf(CastKind kind) {
  switch (kind) {
    case CAST_HERO: return {1.0f, false};
    case CAST_RAIDER1: return {1.05f, false};
    case CAST_RAIDER2: return {1.1f, false};
    default: return {1.18f, true};
  }
}

// Stacks three torso lathes, then builds each leg, then adds the knight's tassets. Each piece
// names its own bone, so the one model can bend at hips, knees and ankles.
Part BodyPart(CastKind kind) {
  Build b = BuildOf(kind);
  float k = b.bulk;
  Part part;
  // Half-widths, not diameters: the knight's widest hip ring is 0.165 x 1.18 = 0.195 to each side.
  part.push_back(Lathe(BONE_PELVIS,
                       {{-0.13f, 0.12f * k, 0.095f * k}, {-0.07f, 0.165f * k, 0.115f * k},
                        {0.02f, 0.165f * k, 0.115f * k}, {0.10f, 0.145f * k, 0.10f * k}, {0.13f, 0.12f * k, 0.09f * k}},
                       12, skin::HIPS));
  part.push_back(Lathe(BONE_SPINE,
                       {{-0.04f, 0.14f * k, 0.1f * k}, {0.08f, 0.15f * k, 0.105f * k, 0, 0.005f},
                        {0.22f, 0.165f * k, 0.115f * k, 0, 0.01f}},
                       12, skin::ABDOMEN));
  // The positive centre offsets push the chest forward, since +y is the front. The last ring
  // carries no bulk factor because the neck it meets, in HeadPart, has the same size for every
  // kind.
  part.push_back(Lathe(BONE_CHEST,
                       {{-0.04f, 0.16f * k, 0.112f * k, 0, 0.01f},
                        {0.06f, 0.19f * k, 0.128f * k, 0, 0.018f},
                        {0.15f, 0.2f * k, 0.125f * k, 0, 0.01f},
                        {0.21f, 0.18f * k, 0.105f * k},
                        {0.245f, 0.09f * k, 0.07f * k},
                        {0.255f, 0.05f, 0.045f}},
                       12, skin::TORSO));
  // Both legs use the same rings: these have no sideways offset, so only the bones differ between
  // right and left.
  for (int side = 0; side < 2; ++side) {
    bool right = side == 0;
    int thigh = right ? BONE_THIGH_R : BONE_THIGH_L;
    int shin = right ? BONE_SHIN_R : BONE_SHIN_L;
    int foot = right ? BONE_FOOT_R : BONE_FOOT_L;
    part.push_back(Lathe(thigh,
                         {{-0.45f, 0.058f * k, 0.062f * k}, {-0.37f, 0.068f * k, 0.072f * k},
                          {-0.16f, 0.082f * k, 0.088f * k}, {-0.02f, 0.09f * k, 0.095f * k},
                          {0.05f, 0.07f * k, 0.075f * k}},
                         10, skin::THIGH));
    // The third ring is set back by 0.008, which gives the calf its bulge behind the shin.
    part.push_back(Lathe(shin,
                         {{-0.43f, 0.052f * k, 0.056f * k}, {-0.32f, 0.056f * k, 0.06f * k},
                          {-0.13f, 0.066f * k, 0.074f * k, 0, -0.008f}, {-0.01f, 0.062f * k, 0.066f * k},
                          {0.03f, 0.045f * k, 0.05f * k}},
                         10, skin::SHIN));
    // The cap's lathe is pitched to point forward, so its ring heights become depth: from 0.035 -
    // 0.05 = -0.015 behind the joint to 0.035 + 0.06 = 0.095 in front. It hangs on the shin and so
    // follows the knee as it bends.
    if (b.armoured) {
      // Knee cops: a plate cap over each knee.
      part.push_back(Lathe(shin, {{-0.05f, 0.045f, 0.02f}, {0.0f, 0.07f, 0.045f}, {0.04f, 0.06f, 0.04f}, {0.06f, 0.0f, 0.0f}},
                           8, skin::TASSET, Place({-90, 0, 0}, {0, 0.035f, -0.005f}), 0.0f, true));
    }
    // The foot lathe also lies forward, so toe is a length along +y. Its second half-widths are
    // vertical and carry no k: the sole stays 0.035 + 0.042 = 0.077 below the foot bone's origin
    // for every kind, and a bulkier foot does not sink into the ground.
    float toe = b.armoured ? 0.2f : 0.18f;
    part.push_back(Lathe(foot,
                         {{-0.065f, 0.04f * k, 0.032f}, {-0.03f, 0.052f * k, 0.042f}, {0.05f, 0.052f * k, 0.04f},
                          {0.12f, 0.048f * k, 0.032f}, {toe, 0.032f * k, 0.02f}},
                         8, skin::FOOT, Place({-90, 0, 0}, {0, 0, -0.035f})));
  }
  // These sizes are absolute because only the armoured build gets here. The skirt widens downward
  // from 0.175 to 0.19, is shaded flat, and hangs on the pelvis, so the thighs move beneath it
  // without bending it.
  if (b.armoured) {
    // Tassets over the hips: plates that read as plate armour from afar.
    part.push_back(Lathe(BONE_PELVIS,
                         {{-0.2f, 0.19f, 0.135f}, {-0.1f, 0.185f, 0.13f}, {0.0f, 0.175f, 0.125f}},
                         12, skin::TASSET, Xform{}, 0.0f, false));
  }
  return part;
}

// Head and neck take no bulk factor; kinds differ by jaw width and by hair. Every piece but the
// neck rides on the head bone, so nose, ears and hair turn with the skull.
Part HeadPart(CastKind kind) {
  Part part;
  // Widens two low rings sideways only. Even raider2's 0.08 x 1.12 = 0.0896 stays under the 0.092
  // of the ring above, so the face still narrows toward the chin.
  float jaw = kind == CAST_RAIDER2 ? 1.12f : kind == CAST_RAIDER1 ? 1.06f : 1.0f;
  part.push_back(Lathe(BONE_NECK, {{-0.05f, 0.055f, 0.055f}, {0.04f, 0.052f, 0.05f}, {0.11f, 0.05f, 0.05f}}, 8,
                       skin::NECK));
  part.push_back(Lathe(BONE_HEAD,
                       {{-0.02f, 0.03f, 0.03f, 0, 0.025f},
                        {0.0f, 0.06f * jaw, 0.065f, 0, 0.02f},
                        {0.04f, 0.08f * jaw, 0.092f, 0, 0.01f},
                        {0.1f, 0.092f, 0.104f},
                        {0.155f, 0.094f, 0.104f},
                        {0.195f, 0.08f, 0.09f, 0, -0.005f},
                        {0.225f, 0.048f, 0.056f, 0, -0.008f},
                        {0.238f, 0.012f, 0.014f, 0, -0.008f}},
                       12, skin::HEAD));
  if (kind == CAST_HERO || kind == CAST_RAIDER1) {
    // A shell of hair over the crown, tilted so that it clears the brow and
    // covers the back of the head; raider2 and the knight wear helmets.
    constexpr UvRect HAIR{0.0f, 0.0f, 1.0f, 0.12f};   // the hair band of the head skin
    // A positive pitch tips the shell's top backward and lifts its front rim. The last ring has no
    // width, so the crown closes in a point without a cap.
    part.push_back(Lathe(BONE_HEAD,
                         {{0.0f, 0.1f, 0.113f}, {0.05f, 0.104f, 0.116f}, {0.095f, 0.09f, 0.1f}, {0.12f, 0.055f, 0.062f},
                          {0.132f, 0.0f, 0.0f}},
                         12, HAIR, Place({18, 0, 0}, {0, -0.006f, 0.125f})));
  }
  // Nose and ears give the head a front and a side at play distance.
  part.push_back(Lathe(BONE_HEAD, {{0.0f, 0.012f, 0.012f}, {0.03f, 0.016f, 0.02f}, {0.045f, 0.014f, 0.014f},
                                   {0.05f, 0.0f, 0.0f}},
                       6, skin::NOSE, Place({-155, 0, 0}, {0, 0.088f, 0.125f})));
  // side gives the sign of x, so the roll of side * 90 points the lathe's axis outward at either
  // ear. Turning the piece instead of mirroring it keeps the triangle winding valid.
  for (float side : {RIGHT_X, LEFT_X})
    part.push_back(Lathe(BONE_HEAD, {{-0.01f, 0.012f, 0.025f}, {0.015f, 0.018f, 0.03f}, {0.02f, 0.005f, 0.01f}}, 6,
                         skin::EAR, Place({0, side * 90, 0}, {side * 0.088f, -0.005f, 0.11f})));
  return part;
}

// Builds a whole arm, not just the hand: upper arm, forearm and fist sit on three bones, and
// shoulder armour is added by kind. The fist has no bulk factor, so the grips, which are not
// scaled by kind either, fit every hand.
Part HandPart(CastKind kind, bool right) {
  Build b = BuildOf(kind);
  float k = b.bulk;
  Part part;
  int upper = right ? BONE_UPPER_ARM_R : BONE_UPPER_ARM_L;
  int fore = right ? BONE_FOREARM_R : BONE_FOREARM_L;
  int hand = right ? BONE_HAND_R : BONE_HAND_L;
  // The arm hangs down -z from its bone; the rings above 0 round off the shoulder and keep the
  // joint filled as the arm turns.
  part.push_back(Lathe(upper,
                       {{-0.3f, 0.046f * k, 0.05f * k}, {-0.2f, 0.052f * k, 0.058f * k},
                        {-0.06f, 0.06f * k, 0.064f * k}, {0.02f, 0.062f * k, 0.064f * k},
                        {0.06f, 0.035f * k, 0.035f * k}},
                       10, skin::UPPER_ARM));
  part.push_back(Lathe(fore,
                       {{-0.27f, 0.038f * k, 0.034f * k}, {-0.2f, 0.044f * k, 0.04f * k},
                        {-0.06f, 0.054f * k, 0.05f * k}, {0.02f, 0.046f * k, 0.046f * k},
                        {0.04f, 0.03f * k, 0.03f * k}},
                       10, skin::FOREARM));
  // A closed fist, knuckles forward so a grip runs along +y through it.
  part.push_back(Lathe(hand,
                       {{-0.11f, 0.026f, 0.03f, 0, 0.005f}, {-0.095f, 0.04f, 0.048f, 0, 0.008f},
                        {-0.035f, 0.044f, 0.05f, 0, 0.008f}, {0.0f, 0.034f, 0.036f}},
                       8, skin::FIST));
  if (kind == CAST_HERO) {
    // Leather pauldrons: the heroes' shoulders read broader than the raiders'.
    float side = right ? RIGHT_X : LEFT_X;
    // Rolling by side * -10 leans the top toward the neck and swings the lower rim out on both
    // sides. The rings clear the sleeve: 0.072 against the arm's 0.06 at height -0.06.
    part.push_back(Lathe(upper,
                         {{-0.06f, 0.072f, 0.078f}, {0.0f, 0.08f, 0.085f}, {0.05f, 0.062f, 0.07f}, {0.075f, 0.015f, 0.02f}},
                         10, skin::SHOULDER, Place({0, side * -10, 0}, {side * 0.008f, 0, 0}), 0.0f, true));
  }
  if (b.armoured) {
    float side = right ? RIGHT_X : LEFT_X;
    // Larger than the hero's pair, since the knight's sleeve is already 0.06 x 1.18 = 0.071 wide
    // here, and shaded flat so that the facets look like plate.
    part.push_back(Lathe(upper,
                         {{-0.07f, 0.085f, 0.09f}, {0.0f, 0.095f, 0.1f}, {0.06f, 0.075f, 0.085f},
                          {0.085f, 0.02f, 0.03f}},
                         10, skin::SHOULDER, Place({0, side * -12, 0}, {side * 0.01f, 0, 0}), 0.0f, false));
  }
  return part;
}

// Grip runs along the fist's +y axis through its middle.
constexpr float GRIP_Z = -0.065f;

// Guard and blade are both lathes of four segments. The guard's offset of PI / 4 turns its corners
// between the axes and makes a flat-sided bar; the blade's zero offset leaves them on the axes and
// makes a diamond.
Part SwordPart(CastKind kind) {
  bool knight = kind == CAST_KNIGHT;
  // Measured from the blade's root at 0.08, so the knight's point lies at 0.08 + 0.98 = 1.06 along
  // the grip and the shorter sword's at 0.93.
  float length = knight ? 0.98f : 0.85f;
  // A half-width: the knight's blade is 0.076 from edge to edge at its root.
  float width = knight ? 0.038f : 0.032f;
  Part part;
  // Maps ring heights onto the hand's +y and the lathe's y onto -z. A ring's second half-width is
  // therefore vertical, which is why the blade puts width there and its thickness first.
  Xform grip = Place({-90, 0, 0}, {0, 0, GRIP_Z});
  part.push_back(Lathe(BONE_HAND_R, {{-0.09f, 0.016f, 0.016f}, {0.08f, 0.016f, 0.016f}}, 6, skin::GRIP, grip));
  // Starts and ends at zero width, so Lathe adds no caps; its upper end runs into the grip, which
  // begins at -0.09.
  part.push_back(Lathe(BONE_HAND_R, {{-0.13f, 0.0f, 0.0f}, {-0.115f, 0.028f, 0.028f}, {-0.09f, 0.026f, 0.026f},
                                     {-0.075f, 0.0f, 0.0f}},
                       8, skin::POMMEL, grip));
  // Cross-guard: a flat bar across the blade's edges.
  part.push_back(Lathe(BONE_HAND_R, {{-0.11f, 0.014f, 0.016f}, {0.11f, 0.014f, 0.016f}}, 4, skin::GUARD,
                       Compose(grip, Place({-90, 0, 0}, {0, 0, 0.09f})), PI / 4, false));
  // Blade: diamond section, edges up and down at rest.
  part.push_back(Lathe(BONE_HAND_R,
                       {{0.08f, 0.011f, width}, {0.3f, 0.01f, width * 0.95f}, {0.08f + length * 0.85f, 0.008f, width * 0.8f},
                        {0.08f + length, 0.0f, 0.0f}},
                       4, skin::BLADE, grip, 0.0f, false));
  return part;
}

Part ClubPart() {
  Part part;
  Xform grip = Place({-90, 0, 0}, {0, 0, GRIP_Z});
  // One lathe forms handle and head, swelling from 0.022 at the fist to 0.06 near the end, and the
  // CLUB_HEAD window covers its whole length. The HAFT window goes to the studs.
  part.push_back(Lathe(BONE_HAND_R,
                       {{-0.12f, 0.0f, 0.0f}, {-0.11f, 0.024f, 0.024f}, {0.0f, 0.022f, 0.022f}, {0.25f, 0.028f, 0.028f},
                        {0.5f, 0.045f, 0.045f}, {0.66f, 0.06f, 0.058f}, {0.72f, 0.045f, 0.045f}, {0.75f, 0.0f, 0.0f}},
                       8, skin::CLUB_HEAD, grip));
  // Iron studs near the head.
  for (int i = 0; i < 4; ++i) {
    // Gives 45, 135, 225 and 315 degrees, which are also corners of the eight-sided club.
    float a = i * 90.0f + 45.0f;
    // Read from the right: point the stud outward and move it 0.045 from the axis, spin it to its
    // angle and raise it to 0.6, then lay it along the grip. The club is about 0.054 thick there,
    // so the stud's base is buried and its tip, at 0.08, stands clear.
    Xform at = Compose(grip, Compose(Place({0, 0, a}, {0, 0, 0.6f}), Place({-90, 0, 0}, {0, 0.045f, 0})));
    part.push_back(Lathe(BONE_HAND_R, {{0.0f, 0.016f, 0.016f}, {0.035f, 0.0f, 0.0f}}, 4, skin::HAFT, at, 0, false));
  }
  return part;
}

Part AxePart() {
  Part part;
  Xform grip = Place({-90, 0, 0}, {0, 0, GRIP_Z});
  // The haft ends in points at both ends and reaches 0.8, a little beyond the 0.72 where the blade
  // is centred.
  part.push_back(Lathe(BONE_HAND_R,
                       {{-0.12f, 0.0f, 0.0f}, {-0.11f, 0.022f, 0.022f}, {0.0f, 0.021f, 0.021f}, {0.5f, 0.02f, 0.022f}, {0.78f, 0.022f, 0.024f},
                        {0.8f, 0.0f, 0.0f}},
                       6, skin::HAFT, grip));
  // Bearded blade below the haft's end, its edge leading the downward chop.
  std::vector<Vec3> blade = {{0.0f, 0.04f, 0}, {0.0f, -0.05f, 0}, {-0.12f, -0.11f, 0}, {-0.2f, -0.08f, 0},
                             {-0.22f, 0.02f, 0}, {-0.18f, 0.1f, 0}, {-0.1f, 0.07f, 0}};
  // outline x runs down from the haft, y along the haft
  Xform head = Place({0, 90, 0}, {0, 0.72f, GRIP_Z + 0.01f});
  // The roll of 90 turns the prism's thickness across the hand's x. The outline's x = 0 side lies
  // only 0.01 from the haft's axis, inside its radius of about 0.02, so blade and haft overlap and
  // show no gap.
  part.push_back(Prism(BONE_HAND_R, blade, 0.022f, skin::AXE_FACE, skin::AXE_EDGE, head));
  return part;
}

// Raider2 gets a horned dome and every other kind the great helm. Both are modelled on the head
// bone in the same space as the skull, so their rings must stay outside HeadPart's.
Part HelmetPart(CastKind kind) {
  Part part;
  if (kind == CAST_RAIDER2) {
    // Clears the skull all round: 0.106 against 0.094 at height 0.155, and a top at 0.255 against
    // 0.238.
    part.push_back(Lathe(BONE_HEAD,
                         {{0.135f, 0.104f, 0.114f}, {0.155f, 0.106f, 0.116f}, {0.2f, 0.092f, 0.102f},
                          {0.23f, 0.062f, 0.07f}, {0.255f, 0.0f, 0.0f}},
                         12, skin::DOME, Xform{}, 0.0f, true));
    for (float side : {RIGHT_X, LEFT_X}) {
      // The first horn section leans 75 degrees from upright, almost straight out from the side of
      // the dome.
      Xform base = Place({0, side * 75, 0}, {side * 0.085f, 0, 0.17f});
      part.push_back(Lathe(BONE_HEAD, {{-0.01f, 0.036f, 0.036f}, {0.06f, 0.03f, 0.03f}, {0.12f, 0.023f, 0.023f}}, 8,
                           skin::HORN, base));
      // Composed onto base, so position and angle are relative to the first section: 75 - 45 = 30
      // degrees from upright. It starts at 0.115, before that section ends at 0.12, and is
      // slightly wider than its end, which hides the joint.
      Xform bend = Compose(base, Place({0, side * -45, 0}, {0, 0, 0.115f}));
      part.push_back(Lathe(BONE_HEAD, {{0.0f, 0.024f, 0.024f}, {0.08f, 0.016f, 0.016f}, {0.11f, 0.012f, 0.012f}}, 8,
                           skin::HORN, bend));
      // Chained the same way: 30 - 40 = -10, so the tip leans slightly inward. Changing base or
      // bend moves everything that follows.
      Xform tip = Compose(bend, Place({0, side * -40, 0}, {0, 0, 0.105f}));
      part.push_back(Lathe(BONE_HEAD, {{0.0f, 0.013f, 0.013f}, {0.07f, 0.005f, 0.005f}, {0.09f, 0.0f, 0.0f}}, 6,
                           skin::HORN, tip));
    }
  } else {
    // Great helm: a flat-topped can over the whole head, a ridge and a crest.
    part.push_back(Lathe(BONE_HEAD,
                         {{-0.06f, 0.1f, 0.115f, 0, 0.012f}, {0.05f, 0.112f, 0.125f, 0, 0.012f},
                          {0.18f, 0.112f, 0.122f, 0, 0.006f}, {0.24f, 0.1f, 0.108f}, {0.262f, 0.07f, 0.078f},
                          {0.265f, 0.0f, 0.0f}},
                         12, skin::DOME, Xform{}, 0.0f, true));
    // Placed along the head's midline: outline x becomes forward, outline y up and the thickness
    // sideways. The peak stands at 0.25 + 0.11 = 0.36 in the head's space.
    std::vector<Vec3> crest = {{-0.14f, 0.0f, 0}, {0.12f, 0.0f, 0}, {0.08f, 0.07f, 0}, {-0.04f, 0.11f, 0},
                               {-0.16f, 0.06f, 0}};
    part.push_back(Prism(BONE_HEAD, crest, 0.03f, skin::CREST, skin::CREST, Place({90, 0, 90}, {0, 0, 0.25f})));
  }
  return part;
}

Part ShieldPart() {
  Part part;
  // Heater shield on the outside of the left forearm; outline x runs down, y forward.
  std::vector<Vec3> outline = {{-0.24f, -0.21f, 0}, {-0.24f, 0.21f, 0}, {0.02f, 0.2f, 0}, {0.18f, 0.12f, 0},
                               {0.3f, 0.0f, 0},     {0.18f, -0.12f, 0}, {0.02f, -0.2f, 0}};
  // The roll sends outline x to -z, so the top edge lies at -0.14 + 0.24 = 0.1 and the point at
  // -0.14 - 0.3 = -0.44. Prism runs s along outline x and t along y, so on the skin the shield
  // lies on its side, with its top at s0 and its forward edge at t0.
  part.push_back(Prism(BONE_FOREARM_L, outline, 0.035f, skin::SHIELD_FACE, skin::SHIELD_RIM,
                       Place({0, 90, 0}, {LEFT_X * 0.08f, 0.0f, -0.14f})));
  return part;
}

Part PotionPart() {
  Part part;
  // Held like a grip: the body in the fist, the neck out past the thumb.
  Xform grip = Place({-90, 0, 0}, {0, 0, GRIP_Z});
  // The last ring keeps a width of 0.018, wider than the neck below it, so it forms a lip and gets
  // a cap.
  part.push_back(Lathe(BONE_HAND_R,
                       {{-0.06f, 0.0f, 0.0f}, {-0.058f, 0.036f, 0.036f}, {0.0f, 0.046f, 0.046f}, {0.035f, 0.04f, 0.04f},
                        {0.06f, 0.016f, 0.016f}, {0.095f, 0.014f, 0.014f}, {0.1f, 0.018f, 0.018f}},
                       10, skin::GLASS, grip));
  // Begins at 0.095 inside the neck, where 0.012 fits within 0.014, and sticks out to 0.125.
  part.push_back(Lathe(BONE_HAND_R, {{0.095f, 0.012f, 0.012f}, {0.125f, 0.013f, 0.013f}}, 6, skin::CORK, grip));
  return part;
}

}  // namespace

// Indexed by the enum's value, so the names must keep the order of CastKind; CAST_KIND_COUNT would
// read past the end.
const char* CastKindFolder(CastKind kind) {
  static const char* const NAMES[] = {"hero", "raider1", "raider2", "knight"};
  return NAMES[kind];
}

// Decides which parts a kind has as well as their names. The weapon choice is repeated in
// BuildPart, and the two must agree or a mesh lands under another weapon's name.
const char* CastPartFile(CastKind kind, CastPart part) {
  switch (part) {
    case CAST_BODY: return "body";
    case CAST_HEAD: return "head";
    case CAST_HAND_LEFT: return "hand_left";
    case CAST_HAND_RIGHT: return "hand_right";
    case CAST_WEAPON:
      return kind == CAST_RAIDER1 ? "club" : kind == CAST_RAIDER2 ? "axe" : "sword";
    case CAST_HELMET: return kind == CAST_RAIDER2 || kind == CAST_KNIGHT ? "helmet" : nullptr;
    case CAST_SHIELD: return kind == CAST_KNIGHT ? "shield" : nullptr;
    case CAST_POTION: return kind == CAST_HERO ? "potion" : nullptr;
    default: return nullptr;
  }
}

// Animations are numbered from 0, so the hero has 0 to 13, the raiders 0 to 10 and the knight 0 to
// 9.
int CastAnimationCount(CastKind kind) {
  return kind == CAST_HERO ? 14 : kind == CAST_KNIGHT ? 10 : 11;
}

// Builds whatever is asked without checking that the kind carries it: shield and potion ignore the
// kind altogether. A value outside the listed parts gives an empty part.
Part BuildPart(CastKind kind, CastPart part) {
  switch (part) {
    case CAST_BODY: return BodyPart(kind);
    case CAST_HEAD: return HeadPart(kind);
    case CAST_HAND_LEFT: return HandPart(kind, false);
    case CAST_HAND_RIGHT: return HandPart(kind, true);
    case CAST_WEAPON:
      return kind == CAST_RAIDER1 ? ClubPart() : kind == CAST_RAIDER2 ? AxePart() : SwordPart(kind);
    case CAST_HELMET: return HelmetPart(kind);
    case CAST_SHIELD: return ShieldPart();
    case CAST_POTION: return PotionPart();
    default: return {};
  }
}
