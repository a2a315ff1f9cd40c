// Actors, shadows and blasts drawn with the real models and skins in a GL
// window (Xvfb + Mesa), and a picture of a stage with the whole cast.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/assets/gl_window.h"
#include "actors/actor_draw.h"
#include "scene/hit_sparks.h"
#include "app/shared_assets.h"
#include "cast_fixture.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "world/stage.h"
#include "world/terrain_draw.h"
#include "world/terrain_query.h"

namespace {

// At 640 x 480 TopView comes to exactly 32 pixels a unit both ways (640 / 20 and 480 / 15), and
// the shadow and blast tests turn units into pixels with that number. Change the size and those
// limits must change with it.
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;

// Records a failure instead of ending the run; texturesLoaded then stays false and SetUp stops
// each test before it draws.
bool OpenWindow() {
  if (OpenGlWindow(WINDOW_WIDTH, WINDOW_HEIGHT)) return true;
  ADD_FAILURE() << "no GL window: " << SDL_GetError();
  return false;
}

// The state start-up leaves for the whole run, with day light at full brightness.
void GameGlState() {
  SetRunGlState();
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
  glMateriali(GL_FRONT, GL_SHININESS, 128);
  // The plain material the tests compare against: a diffuse of 0.8 with alpha 1 means no effect
  // has touched it.
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  const GLfloat light[] = {0.5f, 0.5f, 0.5f, 1.0f};
  for (GLenum l : {GL_LIGHT0, GL_LIGHT1}) {
    glLightfv(l, GL_AMBIENT, light);
    glLightfv(l, GL_DIFFUSE, light);
    glEnable(l);
  }
  glColor4f(1, 1, 1, 1);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// The play projection and the camera of a frame of play looking at (x, y).
void PlayView(float x, float y) {
  // The game's (x, y, height) is GL's (x, height, y). The eye stands 10 units nearer and 15 high,
  // about 14.8 from the point looked at (10 down, 10.9 along y), well inside the depth range of 6
  // to 27.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, 4.0 / 3.0, 6.0, 27.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(x, 15.0, y + 10.0, x, 5.0, y - 0.9, 0, 1, 0);
  const GLfloat sun[] = {-20, 100, -20, 0};
  const GLfloat sky[] = {0, 100, 100, 0};
  // GL turns a light's position by the modelview matrix of the moment, so both are set after
  // gluLookAt; the w of 0 makes them directions, not places.
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT1, GL_POSITION, sky);
}

// Straight down on the stage: 20 x 15 units around (x, y), one unit = 32 pixels;
// screen right is +x, screen up is -y.
void TopView(float x, float y) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -7.5, 7.5, 1, 200);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(x, 100.0, y, x, 0.0, y, 0, 0, -1);
}

std::array<uint8_t, 3> Pixel(int x, int y) {
  std::array<uint8_t, 3> p{};
  glFinish();
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p.data());
  return p;
}

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> rgb(WINDOW_WIDTH * WINDOW_HEIGHT * 3);
  glFinish();
  glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

bool SaveFrame(const std::string& path) {
  const std::vector<uint8_t> rgb = Frame();
  // The masks name red as the lowest byte, which on a little-endian machine is the first in
  // memory, as GL_RGB delivers it.
  SDL_Surface* surface =
      SDL_CreateRGBSurface(SDL_SWSURFACE, WINDOW_WIDTH, WINDOW_HEIGHT, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!surface) return false;
  for (int y = 0; y < WINDOW_HEIGHT; ++y)   // GL rows run bottom-up
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                &rgb[static_cast<size_t>(WINDOW_HEIGHT - 1 - y) * WINDOW_WIDTH * 3], WINDOW_WIDTH * 3);
  const bool saved = SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

// Models, textures and the window are set up once for the suite, GL state and actors before each
// test. texturesLoaded is the gate between the two: it is true only when folder, models, window
// and textures all came through.
class ActorDrawGl : public CastTest {
 protected:
  static void SetUpTestSuite() {
    // Comes first, since it sets loaded and enters the data folder, from which relative paths such
    // as maps/stage1.dnmx are then read.
    CastTest::SetUpTestSuite();
    if (!loaded || !OpenWindow()) return;
    GameGlState();
    LoadSharedTextures();   // fatal (ends the process) when a texture is missing
    texturesLoaded = true;
  }
  static void TearDownTestSuite() {
    // stage is shared by the tests and loaded by the first that calls NeedStage, so it is freed
    // here and not after a test.
    FreeStage(&stage);
    FreeSharedTextures();
    CastTest::TearDownTestSuite();
  }
  void SetUp() override {
    CastTest::SetUp();
    ASSERT_TRUE(texturesLoaded);
    GameGlState();
    // DrawShadows and DrawExplosions are given no actor and work from the roster, so heroes from
    // InitHeroes or actors of an earlier test would show in the picture unless switched off.
    for (Actor& actor : actors) actor.active = false;
    cameraX = 10.0f;
    cameraY = 12.0f;
  }
  // One stage's cells for the support under shadows, and terrain for the picture.
  void NeedStage() {
    if (stage) return;
    ASSERT_TRUE(LoadStage("maps/stage1.dnmx", &stage));
  }
  static bool texturesLoaded;
};
bool ActorDrawGl::texturesLoaded = false;

void ExpectMatrixEq(const GLfloat* a, const GLfloat* b) {
  for (int i = 0; i < 16; ++i) ASSERT_FLOAT_EQ(a[i], b[i]) << "element " << i;
}

// Draws each look in each state at four times, alive and dying, in both details, and after every
// draw checks that DrawActor left no GL error, no blending, and the matrix and stack depth it
// found.
TEST_F(ActorDrawGl, EveryStateOfEveryLookDrawsCleanlyAndRestoresTheState) {
  PlayView(10.0f, 12.0f);
  GLfloat before[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  GLint depthBefore = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
  int draws = 0;
  for (bool high : {true, false}) {
    settings.highdetails = high;
    for (const Look& look : LOOKS) {
      Actor* actor = Place(look, 9, 10.0f, 12.0f, 5.0f);
      const float length = actor->models[PART_WEAPON]->animations[0].frameCount *
                           actor->models[PART_WEAPON]->animations[0].frameDuration;
      for (int state = 0; state < ACTOR_STATE_COUNT; ++state) {
        for (float time : {0.0f, 0.5f * length, length, 4.0f * length}) {
          SCOPED_TRACE(testing::Message() << look.name << " state " << state << " time " << time << " high " << high);
          actor->state = state;
          actor->stateTime = time;
          for (bool dying : {false, true}) {
            actor->life = dying ? 0 : 50;
            actor->invulnerable = look.kind == KIND_HERO && !dying;
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawActor(actor);
            ++draws;
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            ASSERT_FALSE(glIsEnabled(GL_BLEND));
            GLfloat after[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, after);
            ExpectMatrixEq(before, after);
            GLint depth = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
            ASSERT_EQ(depth, depthBefore);
            // Colour is what the effect leaves; without blending it is back at 0.8.
            GLfloat diffuse[4];
            glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(diffuse[k], 0.8f, 1e-5f);
            // In high detail an effect leaves its own alpha behind (0.5 for the ghost), so only
            // low detail can promise 1.
            if (!high) {
              ASSERT_NEAR(diffuse[3], 1.0f, 1e-5f);
            }
            // Put back by hand because of that leftover alpha, which would otherwise carry into
            // the next draw and its checks.
            const GLfloat plain[] = {0.8f, 0.8f, 0.8f, 1.0f};
            glMaterialfv(GL_FRONT, GL_DIFFUSE, plain);
          }
        }
      }
    }
  }
  // 2 details, 10 looks, 4 times and 2 lives make 160 draws a state; a look added to LOOKS must
  // change the 10.
  EXPECT_EQ(draws, 2 * 10 * ACTOR_STATE_COUNT * 4 * 2);
}

// The material and blending while the parts are drawn, and what is left after.
TEST_F(ActorDrawGl, EffectsSetTheMaterialAndBlendingTheyChoose) {
  // In high detail the ghost has alpha 0.5 and a protected hero 0.33. The dead raider fits an
  // alpha of 1 - 0.87 * (time - 3): at 3.5 s that is 0.565. Low detail does not blend: it leaves
  // the ghost plain, darkens the raider to 0.8 * 0.565 = 0.452 and the hero to a flat 0.33.
  const struct {
    const char* look;
    int life;
    bool invulnerable;
    float time;
    bool high;
    bool blending;          // while drawn
    float colour, alpha;    // front diffuse while drawn
    float leftAlpha;        // front diffuse alpha after DrawActor
  } cases[] = {
      {"ghost", 50, false, 0.0f, true, true, 0.8f, 0.5f, 0.5f},
      {"ghost", 50, false, 0.0f, false, false, 0.8f, 1.0f, 1.0f},
      {"hero1", 150, true, 0.0f, true, true, 0.8f, 0.33f, 0.33f},
      {"hero1", 150, true, 0.0f, false, false, 0.33f, 1.0f, 1.0f},
      {"raider2a", 0, false, 3.5f, true, true, 0.8f, 0.565f, 0.565f},
      {"raider2a", 0, false, 3.5f, false, false, 0.452f, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.look << " life " << c.life << " high " << c.high);
    const Look* look = nullptr;
    for (const Look& l : LOOKS)
      if (std::string(l.name) == c.look) look = &l;
    ASSERT_NE(look, nullptr);
    Actor* actor = Place(*look, 9, 10.0f, 12.0f, 5.0f);
    actor->life = c.life;
    actor->invulnerable = c.invulnerable;
    actor->state = c.life <= 0 ? STATE_DOWN : STATE_STAND;
    actor->stateTime = c.time;
    settings.highdetails = c.high;
    // The effect is run by hand here, as its material and blending can be read only between Begin
    // and End; DrawActor further down is then checked for what it leaves.
    const ActorEffect effect = ChooseActorEffect(actor, c.high);
    glPushMatrix();
    BeginActorEffect(effect);
    GLfloat diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blending);
    if (c.blending) {
      GLint source = 0, destination = 0;
      glGetIntegerv(GL_BLEND_SRC, &source);
      glGetIntegerv(GL_BLEND_DST, &destination);
      EXPECT_EQ(source, GL_SRC_ALPHA);
      EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(diffuse[k], c.colour, 1e-5f);
    EXPECT_NEAR(diffuse[3], c.alpha, 1e-5f);
    EndActorEffect(effect);
    glPopMatrix();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    DrawActor(actor);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_NEAR(diffuse[3], c.leftAlpha, 1e-5f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    const GLfloat plain[] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, plain);
  }
}

// Drawn over a red screen: the ghostly raider lets the red through in high
// detail and hides it with high detail off.
TEST_F(ActorDrawGl, TheGhostlyRaiderIsSeeThroughOnlyInHighDetail) {
  const Look ghostLook{"ghost", KIND_RAIDER1, 2};
  // Clears to red, draws one ghost and returns the frame. The clear colour goes straight back to
  // black, which other tests count on when they clear.
  auto redBehind = [&](bool high) {
    settings.highdetails = high;
    PlayView(10.0f, 12.0f);
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    Actor* ghost = Place(ghostLook, 9, 10.0f, 12.0f, 5.0f);
    DrawActor(ghost);
    return Frame();
  };
  const std::vector<uint8_t> solid = redBehind(false);
  const std::vector<uint8_t> seeThrough = redBehind(true);
  // With a solid red of 60 the bar is 60 / 2 + 50 = 80. One half-clear layer shows 30 + 127 = 157,
  // two show about 109, and both pass; the solid body's own 60 does not.
  int covered = 0, redder = 0;
  for (size_t i = 0; i < solid.size(); i += 3) {
    const bool body = !(solid[i] == 255 && solid[i + 1] == 0 && solid[i + 2] == 0);
    if (!body) continue;
    ++covered;
    // Half of the red comes through one layer, a quarter through two
    // overlapping parts: either way far more red than the solid body shows.
    if (seeThrough[i] >= std::min(255, solid[i] / 2 + 50)) ++redder;
  }
  EXPECT_GT(covered, 300) << "the raider covers too little of the screen to tell";
  // A tenth may fall short: three dark layers let through 255 / 8 = 31, under the bar of 50.
  EXPECT_GT(redder, covered * 9 / 10);
}

// A body just struck flashes bright in either detail, and only while its
// flash lasts; the material's emission is back to none afterwards.
TEST_F(ActorDrawGl, AStruckBodyFlashesBrightForAMoment) {
  const Look raiderLook{"raider1a", KIND_RAIDER1, 0};
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "high detail" : "low detail");
    settings.highdetails = high;
    // flashAge is the time since the blow in seconds; negative means no blow. The spark names
    // victim 9, the slot Place gives the raider, and that ties the flash to this body.
    auto draw = [&](float flashAge) {
      ClearHitSparks();
      if (flashAge >= 0.0f) {
        RecordHitSpark(0, 0, 0, 1.0f, 9);
        AgeHitSparks(flashAge);
      }
      PlayView(10.0f, 12.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      DrawActor(Place(raiderLook, 9, 10.0f, 12.0f, 5.0f));
      return Frame();
    };
    const std::vector<uint8_t> plain = draw(-1.0f);
    const std::vector<uint8_t> struck = draw(0.0f);
    // An age of exactly LIGHT_FLASH_SECONDS already counts as over.
    const std::vector<uint8_t> over = draw(LIGHT_FLASH_SECONDS);
    ClearHitSparks();
    int64_t plainSum = 0, struckSum = 0, body = 0;
    for (size_t i = 0; i < plain.size(); i += 3) {
      // The screen is black behind the raider, so any pixel with light in the plain picture is
      // body; the struck picture is summed over the same pixels.
      if (plain[i] + plain[i + 1] + plain[i + 2] == 0) continue;
      ++body;
      plainSum += plain[i] + plain[i + 1] + plain[i + 2];
      struckSum += struck[i] + struck[i + 1] + struck[i + 2];
    }
    EXPECT_GT(body, 300) << "the raider covers too little of the screen to tell";
    EXPECT_GT(struckSum, plainSum * 3 / 2) << "the flash brightens the body";
    EXPECT_EQ(over, plain) << "gone when its time is over";
    GLfloat emission[4] = {1, 1, 1, 1};
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    EXPECT_EQ(emission[0] + emission[1] + emission[2], 0.0f);
  }
}

// Dark squares under the feet on a white screen, seen from straight above.
TEST_F(ActorDrawGl, ShadowsShrinkAndFadeWithHeightAndSkipTheDeadTheWaterAndTheFar) {
  NeedStage();
  const Look hero{"hero1", KIND_HERO, 0};
  const Look knight{"knight", KIND_KNIGHT, 0};
  const Look bigKnight{"bigknight", KIND_KNIGHT, 1};
  struct Case {
    const char* what;
    const Look* look;
    float lift;   // units above the ground
    int life;
    float z;      // when not NAN: the feet's height instead of the ground's
    float x;      // along the stage
  };
  const float ground = GroundHeight(stage, 10.0f, 14.0f);
  // Feet at 4.6 are the case in the water below; ground no higher than that would cost the
  // standing cases their shadow too.
  ASSERT_GT(ground, 4.6f) << "the test needs dry ground at (10, 14)";
  // Width of the darkened run through the middle of the square, and its darkest value.
  auto shadowAt = [&](const Case& c, int* width, int* darkest) {
    // Heroes land in slot 0 and the knights in slot 9, so without this a hero's shadow would still
    // lie under the next case's knight.
    for (Actor& actor : actors) actor.active = false;
    Actor* actor = Place(*c.look, 9, c.x, 14.0f, std::isnan(c.z) ? ground + c.lift : c.z);
    actor->life = c.life;
    TopView(10.0f, 14.0f);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    DrawShadows();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const int row = WINDOW_HEIGHT / 2;
    // x = 10 is column 320. The hero at 19.05 is at column 609, still in the window, so a shadow
    // drawn for it would be seen.
    const int column = WINDOW_WIDTH / 2 + static_cast<int>((c.x - 10.0f) * 32.0f);
    *width = 0;
    *darkest = 255;
    // The width counts dark pixels less than 40 columns from the actor, but the darkest value is
    // taken over the whole row, so a shadow in the wrong place is noticed as well.
    for (int x = 0; x < WINDOW_WIDTH; ++x) {
      const int v = Pixel(x, row)[0];
      if (v < 250 && std::abs(x - column) < 40) ++*width;
      *darkest = std::min(*darkest, v);
    }
  };
  const Case standing{"standing hero", &hero, 0.0f, 150, NAN, 10.0f};
  int standingWidth = 0, standingDark = 0;
  shadowAt(standing, &standingWidth, &standingDark);
  EXPECT_GT(standingWidth, 8);
  EXPECT_LE(standingWidth, 23) << "a side of 0.7 is 22.4 pixels";
  EXPECT_LT(standingDark, 200);

  int width = 0, dark = 0;
  shadowAt({"jumping hero", &hero, 2.0f, 150, NAN, 10.0f}, &width, &dark);
  EXPECT_LT(width, standingWidth);
  EXPECT_GT(dark, standingDark);
  int knightWidth = 0, bigWidth = 0;
  shadowAt({"knight", &knight, 0.0f, 50, NAN, 10.0f}, &knightWidth, &dark);
  shadowAt({"big knight", &bigKnight, 0.0f, 50, NAN, 10.0f}, &bigWidth, &dark);
  EXPECT_GT(knightWidth, standingWidth);
  EXPECT_GT(bigWidth, knightWidth);

  // Three reasons for no shadow: no life, feet at 4.6, and a place 9.05 units from the camera at
  // 10. The row must stay at 255, the white it was cleared to.
  const Case none[] = {
      {"dead", &hero, 0.0f, 0, NAN, 10.0f},
      {"in the water", &hero, 0.0f, 150, 4.6f, 10.0f},
      {"beyond the camera's reach", &hero, 0.0f, 150, NAN, 19.05f},
  };
  for (const Case& c : none) {
    shadowAt(c, &width, &dark);
    EXPECT_EQ(dark, 255) << c.what;
  }
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_TRUE(depthWrites);
}

// A blast lightens a black screen over a square that grows with time, and is
// gone by 0.63 s; only heroes in the blast have one.
TEST_F(ActorDrawGl, TheBlastGrowsAndFades) {
  const Look hero{"hero1", KIND_HERO, 0};
  // Gives the lit width in pixels along the middle row, where the blast is centred, with the
  // brightest red as a second result; 4 or less counts as dark for the width.
  auto litWidth = [&](int state, float time, int* brightest) {
    for (Actor& actor : actors) actor.active = false;
    Actor* actor = Place(hero, 0, 10.0f, 14.0f, 5.0f);
    actor->state = state;
    actor->stateTime = time;
    TopView(10.0f, 14.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawExplosions();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int width = 0;
    *brightest = 0;
    for (int x = 0; x < WINDOW_WIDTH; ++x) {
      const int v = Pixel(x, WINDOW_HEIGHT / 2)[0];
      if (v > 4) ++width;
      *brightest = std::max(*brightest, v);
    }
    return width;
  };
  int early = 0, late = 0, gone = 0, drinking = 0;
  // The half-sides 0.512 and 3.2 make squares of about 33 and 205 pixels, a ratio of 6.25, so the
  // check for more than four times leaves room for faint edges.
  const int earlyWidth = litWidth(STATE_BLAST, 0.1f, &early);
  const int lateWidth = litWidth(STATE_BLAST, 0.25f, &late);
  litWidth(STATE_BLAST, 0.65f, &gone);
  litWidth(STATE_DRINK, 0.25f, &drinking);
  EXPECT_GT(early, late) << "it fades as it grows";
  EXPECT_GT(earlyWidth, 0);
  EXPECT_GT(lateWidth, earlyWidth * 4) << "half-side 0.512 at 0.1 s, 3.2 at 0.25 s";
  EXPECT_LE(lateWidth, 2 * 32 * 32 / 10 + 2) << "no wider than 6.4 units";
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(drinking, 0);
}

// The cast on stage 1 from the play camera: every look, a falling hero, a
// sinking raider, a protected hero, shadows and a blast. Written for a look
// at it; the checks only make sure something was drawn.
TEST_F(ActorDrawGl, PictureOfTheCastOnAStage) {
  NeedStage();
  settings.highdetails = true;
  for (Actor& actor : actors) actor.active = false;
  const float lookX = 10.0f, lookY = 14.0f;
  cameraX = lookX;
  cameraY = lookY;
  auto ground = [](float x, float y) { return GroundHeight(stage, x, y); };
  int slot = 2;
  float x = 5.2f;
  for (const Look& look : LOOKS) {
    if (look.kind == KIND_HERO) continue;
    Actor* actor = Place(look, slot++, x, 13.2f, ground(x, 13.2f));
    actor->state = STATE_WALK;
    actor->stateTime = 0.1f * static_cast<float>(slot);
    actor->facing = 6;
    x += 1.25f;
  }
  Actor* sinking = Place(LOOKS[2], slot++, 7.6f, 15.4f, ground(7.6f, 15.4f));
  sinking->life = 0;
  sinking->state = STATE_DOWN;
  sinking->stateTime = 3.4f;
  Actor* falling = Place(LOOKS[5], slot++, 12.3f, 15.6f, ground(12.3f, 15.6f) + 1.5f);
  falling->state = STATE_DOWN;
  falling->stateTime = 0.05f;
  Actor* blasting = Place(LOOKS[0], 0, 10.0f, 15.0f, ground(10.0f, 15.0f));
  blasting->state = STATE_BLAST;
  blasting->stateTime = 0.18f;
  blasting->facing = 1;
  Actor* protectedHero = Place(LOOKS[1], 1, 13.4f, 16.2f, ground(13.4f, 16.2f) + 1.2f);
  protectedHero->invulnerable = true;
  protectedHero->state = STATE_JUMP;
  protectedHero->stateTime = 0.2f;
  protectedHero->facing = 2;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  PlayView(lookX, lookY);
  auto translucent = [](const Actor& a) { return a.invulnerable || HasGhostSkin(&a); };
  // Blending mixes with what is already in the picture, so solid actors come before see-through
  // ones, and the blast, which lightens what lies under it, comes last.
  DrawTerrain(stage, 0);
  for (const Actor& a : actors)
    if (a.active && !translucent(a) && a.x < cameraX + 9) DrawActor(&a);
  DrawTerrain(stage, 1);
  for (const Actor& a : actors)
    if (a.active && translucent(a)) DrawActor(&a);
  DrawShadows();
  DrawTerrain(stage, 2);
  DrawExplosions();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const std::vector<uint8_t> frame = Frame();
  int lit = 0;
  for (size_t i = 0; i < frame.size(); i += 3) lit += frame[i] + frame[i + 1] + frame[i + 2] > 30 ? 1 : 0;
  EXPECT_GT(lit, WINDOW_WIDTH * WINDOW_HEIGHT / 2);
  // The variable names another place for the picture; unset or empty gives the default. The suite
  // runs inside the data folder, so a relative path is taken from there.
  const char* out = std::getenv("DUNMARROW_ACTORDRAW_PICTURE");
  const std::string path = out && *out ? out : ACTORDRAW_PICTURE_DEFAULT;
  EXPECT_TRUE(SaveFrame(path)) << path;
  std::printf("picture written to %s\n", path.c_str());
}

}  // namespace
