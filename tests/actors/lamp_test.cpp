// The lamp of a lost hero, checked on a real GL context (the tests run under Xvfb).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "tests/assets/gl_window.h"
#include "actor_fixture.h"
#include "actors/behaviour.h"
#include "app/step_effects.h"
#include "scene/camera.h"

namespace {

class LampTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // The window stays until the process ends, as every GL test's does.
    ASSERT_TRUE(OpenGlWindow(64, 64));
    // Lets the lamp code make its real GL calls. The flag is shared with other tests, so TearDown
    // sets it back.
    headlessLights = false;
    glEnable(GL_LIGHT2);
    glEnable(GL_LIGHT3);
    // Starting at half brightness makes the later rise to 0.8 visible.
    const GLfloat halved[4] = {0.5f, 0.5f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT2, GL_DIFFUSE, halved);
    glLightfv(GL_LIGHT3, GL_DIFFUSE, halved);
  }
  void TearDown() override {
    headlessLights = true;
    ActorTest::TearDown();
  }
};

TEST_F(LampTest, TheSurvivorsLampGoesToFullBrightness) {
  for (int lost = 0; lost < 2; ++lost) {
    SCOPED_TRACE(lost);
    // The previous round switched one of the lamps off, so both are lit again before the next hero
    // is lost.
    glEnable(GL_LIGHT2);
    glEnable(GL_LIGHT3);
    fadeLevel = 0.8f;
    PlaceHero(1 - lost, 20.5f, 7.5f);
    Actor* hero = PlaceHero(lost, 20.5f, 5.5f);
    // With no life, no extra lives and 7 s already spent lying down, a single UpdateActor takes
    // the hero out of play.
    hero->extraLives = 0;
    hero->life = 0;
    hero->state = STATE_DOWN;
    hero->stateTime = 7.0f;
    // Emptied first, so that a lampLost flag can only come from the update below.
    stepEvents = StepEvents{};
    UpdateActor(hero);
    ASSERT_FALSE(hero->active);
    ASSERT_TRUE(stepEvents.lampLost[lost]);
    PlayStepEvents(stepEvents, STEP_EVENTS_ALL);
    const GLenum lostLamp = lost == 0 ? GL_LIGHT2 : GL_LIGHT3;
    const GLenum survivorLamp = lost == 0 ? GL_LIGHT3 : GL_LIGHT2;
    EXPECT_FALSE(glIsEnabled(lostLamp));
    EXPECT_TRUE(glIsEnabled(survivorLamp));
    GLfloat diffuse[4] = {};
    glGetLightfv(survivorLamp, GL_DIFFUSE, diffuse);
    // Red and green follow fadeLevel, 0.8 here, while blue stays at 0 and alpha at 1.
    EXPECT_FLOAT_EQ(diffuse[0], 0.8f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.8f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.0f);
    EXPECT_FLOAT_EQ(diffuse[3], 1.0f);
  }
}

}  // namespace
