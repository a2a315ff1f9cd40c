#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shared_assets.h"
#include "assets/texture.h"
#include "platform/game/termination.h"
#include "content/writers/writers.h"
#include "settings/texts.h"

namespace {

constexpr float FILE_DURATION = 9.0f;   // a value no row of the table imposes

// An in-memory model with the given number of animations, each without frames.
struct FakeModels {
  std::vector<std::vector<ModelAnimation>> animations;
  explicit FakeModels(const std::vector<int>& counts) : animations(ACTOR_MODEL_COUNT) {
    for (int m = 0; m < ACTOR_MODEL_COUNT; ++m) {
      animations[m].assign(counts[m], ModelAnimation{FILE_DURATION, 0, nullptr});
      actorModels[m] = Model{0, 0, counts[m], nullptr, animations[m].empty() ? nullptr : animations[m].data(), nullptr};
    }
  }
  ~FakeModels() {
    for (Model& model : actorModels) model = Model{};
  }
};

// Animation counts as the cast has them: hero 14, potion 1, raiders 11, knights 10.
std::vector<int> CastAnimationCounts() {
  std::vector<int> counts(ACTOR_MODEL_COUNT);
  for (int m = 0; m < ACTOR_MODEL_COUNT; ++m) counts[m] = m <= 5 ? 14 : m <= 16 ? 11 : 10;
  counts[5] = 1;
  return counts;
}

TEST(SharedAssets, ImposedDurationsLandOnTheRightAnimations) {
  FakeModels fake(CastAnimationCounts());
  ImposeFrameDurations();
  struct Case {
    int model, animation;
    float duration;
  };
  const Case cases[] = {
      // hero, models 0..4
      {0, 0, 0.25f}, {0, 1, FILE_DURATION}, {0, 2, 0.041667f}, {0, 3, 0.07f}, {0, 4, FILE_DURATION},
      {0, 5, FILE_DURATION}, {0, 6, 0.040625f}, {0, 8, 0.040625f}, {0, 9, FILE_DURATION},
      {0, 10, 0.040625f}, {4, 11, 0.040625f}, {4, 12, FILE_DURATION}, {3, 13, FILE_DURATION},
      // the potion keeps its own
      {5, 0, FILE_DURATION},
      // raider1, models 6..10
      {6, 0, 0.25f}, {10, 1, 0.078125f}, {8, 2, 0.059524287f}, {7, 3, 0.07f}, {9, 7, 0.040625f},
      {10, 9, FILE_DURATION}, {6, 10, FILE_DURATION},
      // raider2, models 11..16
      {11, 1, 0.06944445f}, {16, 2, 0.05208375f}, {16, 0, 0.25f}, {13, 8, 0.040625f}, {12, 10, FILE_DURATION},
      // knight, models 17..23
      {17, 0, 0.5f}, {23, 1, 0.08928572f}, {20, 2, 0.059524287f}, {22, 3, 0.07f}, {21, 6, 0.0325f},
      {18, 7, 0.040625f}, {19, 9, FILE_DURATION}, {23, 4, FILE_DURATION},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(actorModels[c.model].animations[c.animation].frameDuration, c.duration)
        << "model " << c.model << " animation " << c.animation;
  }
}

TEST(SharedAssets, ModelsWithFewerAnimationsAreTouchedOnlyWhereTheyHaveThem) {
  std::vector<int> counts = CastAnimationCounts();
  counts[0] = 3;    // hero body: stand, walk, run
  counts[23] = 0;   // knight shield without animations
  FakeModels fake(counts);
  ImposeFrameDurations();   // under the sanitizer, writing past animation 2 would be caught here
  EXPECT_FLOAT_EQ(actorModels[0].animations[2].frameDuration, 0.041667f);
  EXPECT_FLOAT_EQ(actorModels[0].animations[1].frameDuration, FILE_DURATION);
}

// A scratch folder holding model files written with the content writers;
// the test moves into it, as the game does into its own folder.
class ModelFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  std::filesystem::path previous;
  char* savedText = nullptr;
  bool savedLoaded = false;

  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("dm_app_models_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    savedText = texts[TEXT_MODEL_LOAD_FAILED];
    savedLoaded = textsLoaded;
    texts[TEXT_MODEL_LOAD_FAILED] = const_cast<char*>("Could not load the model %s.");
    textsLoaded = true;
  }
  void TearDown() override {
    texts[TEXT_MODEL_LOAD_FAILED] = savedText;
    textsLoaded = savedLoaded;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }

  // One triangle, every animation one frame long with the given file duration.
  static ModelData TinyModel(int animations, float duration) {
    ModelData model;
    model.vertexCount = 3;
    ModelTriangleData triangle;
    for (int i = 0; i < 3; ++i) triangle.corners[i].vertex = static_cast<uint16_t>(i);
    model.triangles.push_back(triangle);
    for (int a = 0; a < animations; ++a) {
      ModelAnimationData animation;
      animation.frameDuration = duration;
      ModelFrameData frame;
      frame.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1};
      frame.normals = {0, -1, 0, 0, -1, 0, 0, -1, 0};
      animation.frames.push_back(frame);
      model.animations.push_back(animation);
    }
    return model;
  }
  static void WriteModels(int count, float duration) {
    std::vector<int> counts = CastAnimationCounts();
    for (int m = 0; m < count; ++m) {
      ASSERT_TRUE(WriteModelFile(ACTOR_MODEL_FILES[m], TinyModel(counts[m], duration))) << ACTOR_MODEL_FILES[m];
    }
  }
};

TEST_F(ModelFolderTest, FileDurationsGiveWayOnlyWhereTheTableSaysSo) {
  WriteModels(ACTOR_MODEL_COUNT, 0.3f);
  LoadActorModels();
  ASSERT_TRUE(modelsLoaded);
  ImposeFrameDurations();
  EXPECT_FLOAT_EQ(actorModels[0].animations[2].frameDuration, 0.041667f);   // hero run
  EXPECT_FLOAT_EQ(actorModels[0].animations[1].frameDuration, 0.3f);        // hero walk keeps the file's
  EXPECT_FLOAT_EQ(actorModels[5].animations[0].frameDuration, 0.3f);        // the potion
  EXPECT_FLOAT_EQ(actorModels[23].animations[0].frameDuration, 0.5f);       // knight shield stand
  FreeActorModels();
  EXPECT_FALSE(modelsLoaded);
  FreeActorModels();   // a second call frees nothing
}

void FreeAtExit() { FreeActorModels(); }

TEST_F(ModelFolderTest, MissingShieldFreesTheOthersOnceAndNamesThePath) {
  WriteModels(ACTOR_MODEL_COUNT - 1, 0.1f);
  // The exit handler frees the models again if modelsLoaded were wrongly
  // set; that double free would abort instead of exiting with 1.
  EXPECT_EXIT(
      {
        std::atexit(FreeAtExit);
        LoadActorModels();
      },
      // Anchored at the end: a sanitizer's report after the message fails the test.
      ::testing::ExitedWithCode(1),
      "Could not load the model models/actors/knight/shield\\.dnm\\.\n(Replays of the last games[^\n]*/replays/\n)?$");
}

// A signal during start-up stops the model reader before its next file, so
// that the game can end at once; nothing it read stays allocated.
TEST_F(ModelFolderTest, ATerminationStopsTheReaderAndATextureLoadEndsTheGame) {
  WriteModels(ACTOR_MODEL_COUNT, 0.1f);
  SetTerminationRequested(true);
  EXPECT_EQ(ReadActorModels(), 0);
  EXPECT_EQ(actorModels[0].triangles, nullptr);
  unsigned int id = 7;
  EXPECT_EXIT(LoadTexture("textures/any.bmp", &id, false), ::testing::ExitedWithCode(0), "");
  SetTerminationRequested(false);
  EXPECT_EQ(ReadActorModels(), -1);
  FinishActorModels(-1);
  FreeActorModels();
}

TEST_F(ModelFolderTest, DamagedFirstModelIsFatalToo) {
  WriteModels(ACTOR_MODEL_COUNT, 0.1f);
  ASSERT_TRUE(WriteFileBytes(ACTOR_MODEL_FILES[0], {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'}));
  EXPECT_EXIT(LoadActorModels(), ::testing::ExitedWithCode(1), "models/actors/hero/body\\.dnm");
}

}  // namespace
