// The corner arrays built after loading: which file corners share an entry,
// that every entry draws what its file corners said, and the bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/model.h"
#include "assets/model_mesh.h"
#include "content/writers/writers.h"
#include "fixture_files.h"

namespace {

// A quad of two triangles sharing the diagonal 0-2, two key frames.
ModelData Quad() {
  ModelData data;
  data.vertexCount = 4;
  ModelTriangleData a, b;
  a.corners[0] = {0, 0, 0};
  a.corners[1] = {1, 1, 0};
  a.corners[2] = {2, 1, 1};
  b.corners[0] = {0, 0, 0};
  b.corners[1] = {2, 1, 1};
  b.corners[2] = {3, 0, 1};
  data.triangles = {a, b};
  ModelAnimationData animation;
  const std::vector<float> up = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  animation.frames.push_back({{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, up});
  animation.frames.push_back({{0, 2, 0, 1, 2, 0, 1, 2, 3, 0, 2, 1}, up});
  data.animations = {animation};
  return data;
}

Model Load(const ModelData& data) {
  Model model{};
  const std::string path = FixturePath("mesh.dnm");
  EXPECT_TRUE(WriteModelFile(path, data));
  EXPECT_TRUE(LoadModel(path.c_str(), &model));
  return model;
}

TEST(ModelMesh, SharesOnlyCornersThatDrawAlike) {
  struct Case {
    const char* name;
    void (*change)(ModelData*);
    int corners;
  } cases[] = {
      {"shared diagonal", [](ModelData*) {}, 4},
      {"same vertex, other texture point", [](ModelData* d) { d->triangles[1].corners[0].s = 0.5f; }, 5},
      // Corner 0 of triangle 1 is file corner 3: its normal at offset 9.
      {"normal differs in a later key frame only", [](ModelData* d) { d->animations[0].frames[1].normals[9] = 0.5f; }, 5},
      {"second animation tells them apart",
       [](ModelData* d) {
         ModelAnimationData other = d->animations[0];
         other.frames.resize(1);
         other.frames[0].normals[5 * 3] = -1.0f;   // file corner 5: triangle 1, corner 2 (vertex 3 alone)
         other.frames[0].normals[1 * 3] = -1.0f;   // file corner 1: vertex 1 alone
         other.frames[0].normals[2 * 3] = -1.0f;   // file corner 2: the diagonal's vertex 2, in triangle 0 only
         d->animations.push_back(other);
       },
       5},
  };
  for (const Case& c : cases) {
    ModelData data = Quad();
    c.change(&data);
    Model model = Load(data);
    ASSERT_NE(model.mesh, nullptr) << c.name;
    const ModelMesh& mesh = *model.mesh;
    EXPECT_EQ(mesh.cornerCount, c.corners) << c.name;
    // Whatever was shared, each file corner's entry draws exactly that corner.
    for (int corner = 0; corner < model.triangleCount * 3; ++corner) {
      const ModelCorner& file = model.triangles[corner / 3].corners[corner % 3];
      const int entry = mesh.indices[corner];
      ASSERT_LT(entry, mesh.cornerCount) << c.name;
      EXPECT_EQ(mesh.vertexOf[entry], file.vertex) << c.name << " corner " << corner;
      EXPECT_EQ(mesh.texCoords[entry * 2], file.s) << c.name << " corner " << corner;
      EXPECT_EQ(mesh.texCoords[entry * 2 + 1], file.t) << c.name << " corner " << corner;
      for (int a = 0; a < model.animationCount; ++a) {
        for (int f = 0; f < model.animations[a].frameCount; ++f) {
          const float* normals = model.animations[a].frames[f].normals;
          EXPECT_EQ(std::memcmp(normals + mesh.normalOf[entry] * 3, normals + corner * 3, 3 * sizeof(float)), 0)
              << c.name << " corner " << corner << " animation " << a << " frame " << f;
        }
      }
    }
    FreeModel(&model);
  }
}

TEST(ModelMesh, BoundsCoverEveryKeyFrameInSceneAxes) {
  Model model = Load(Quad());
  ASSERT_NE(model.mesh, nullptr);
  // File (x, y, z) is scene (x, z, y): file y spans 0..2 over the two frames, z 0..3.
  const float low[3] = {0, 0, 0}, high[3] = {1, 3, 2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(model.mesh->boxMin[k], low[k]) << "axis " << k;
    EXPECT_EQ(model.mesh->boxMax[k], high[k]) << "axis " << k;
  }
  // Two key frames: corners are gathered at every draw, none kept ready.
  EXPECT_EQ(model.mesh->staticPositions, nullptr);
  FreeModel(&model);

  ModelData still = Quad();
  still.animations[0].frames.resize(1);
  Model stillModel = Load(still);
  ASSERT_NE(stillModel.mesh, nullptr);
  ASSERT_NE(stillModel.mesh->staticPositions, nullptr);
  // Vertex 2 of the only frame, (1, 0, 1) in the file, is (1, 1, 0) in the scene.
  const int entry = stillModel.mesh->indices[2];
  EXPECT_EQ(stillModel.mesh->staticPositions[entry * 3], 1.0f);
  EXPECT_EQ(stillModel.mesh->staticPositions[entry * 3 + 1], 1.0f);
  EXPECT_EQ(stillModel.mesh->staticPositions[entry * 3 + 2], 0.0f);
  EXPECT_EQ(stillModel.mesh->staticNormals[entry * 3 + 1], 1.0f);   // file +z is scene +y
  FreeModel(&stillModel);
}

}  // namespace
