/*
 * Builds the demo scenes by number and checks them three ways: frame positions and mesh bounds
 * against a table, rendered pictures against each other, and the texture coordinates held in mesh
 * vertices. BuildScene takes no argument, so a test sets the global SceneId first and then reads
 * the result from DemoRoot, RenderContext, ChromeMesh and ChromeWrap. Objects are known only by
 * their index among DemoRoot's children, so expected values must stay in build order. Frames,
 * meshes and lights obtained through the fixture's helpers are given back with drop or dropAll.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace {

using namespace scenes_test;
using platform::testing::liveObjects;

struct Placed {
  D3DVECTOR position;  // in DemoRoot coordinates
  D3DRMBOX box;        // of the frame's mesh, in DemoRoot coordinates
};

struct SceneCase {
  const char* name;
  int scene;
  std::vector<Placed> objects;  // in build order
};
// GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName uses its output
// as the test's suffix. Names must therefore be unique and hold no spaces or punctuation.
void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

// Takes half extents, not full sizes: centre x 20 with half x 5 gives 15 to 25.
D3DRMBOX around(D3DVECTOR centre, D3DVECTOR half) {
  return {{centre.x - half.x, centre.y - half.y, centre.z - half.z}, {centre.x + half.x, centre.y + half.y, centre.z + half.z}};
}

// Rows are the outer loop, so an object's index is row * 3 + column. Index 4 is row 1, column 1,
// at (0, 10, 0).
std::vector<Placed> materialGrid() {
  std::vector<Placed> grid;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      D3DVECTOR c = {10.0f * (column - 1), 10.0f * row, 0.0f};
      // Ten segments: no rim vertex on the x axis, the widest at 72 degrees.
      grid.push_back({c, around(c, {5 * std::sin(0.4f * 3.1415927f), 5, 5})});
    }
  return grid;
}

const std::vector<SceneCase> kScenes = {
    {"WireframeCube", 0, {{{0, 0, 0}, around({0, 0, 0}, {5, 5, 5})}}},
    // Side by side, boxes apart: cone -10..10, cylinder 15..25, ellipsoid -25..-15.
    {"Solids",
     1,
     {{{0, 0, 0}, around({0, 0, 0}, {10, 10, 10})},
      {{20, 0, 0}, around({20, 0, 0}, {5, 10, 5})},
      {{-20, 0, 0}, around({-20, 0, 0}, {5, 10, 2.5f})}}},
    {"Materials", 2, materialGrid()},
    // The plate sits on the camera's starting position.
    {"TextureWraps",
     3,
     {{{-25, 0, 0}, around({-25, 0, 0}, {7.5f, 7.5f, 7.5f})},
      {{0, 0, 0}, around({0, 0, 0}, {7.5f, 7.5f, 7.5f})},
      {{25, 0, 0}, around({25, 0, 0}, {7.5f, 7.5f, 7.5f})},
      {{0, 0, -50}, around({0, 0, -50}, {12.5f, 7.5f, 0.05f})}}},
};

class SceneContentTest : public SceneFixture, public testing::WithParamInterface<SceneCase> {};

TEST_P(SceneContentTest, RootHoldsOneFramePerObjectEachWithOneMesh) {
  const SceneCase& c = GetParam();
  SceneId = c.scene;
  ASSERT_EQ(BuildScene(), 1);
  EXPECT_TRUE(logBytes().empty());
  // The count covers the whole platform, so the build must have released each builder it used by
  // the time it returns.
  EXPECT_EQ(liveObjects("IDirect3DRMMeshBuilder3"), 0) << "a mesh builder is still referenced";

  std::vector<IDirect3DRMFrame3*> frames = children(DemoRoot);
  // Must stop the test on a mismatch, because the loop indexes c.objects with the frame's index.
  ASSERT_EQ(frames.size(), c.objects.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Placed& want = c.objects[i];
    D3DVECTOR p = positionIn(frames[i], DemoRoot);
    EXPECT_NEAR(p.x, want.position.x, 1e-5) << "object " << i;
    EXPECT_NEAR(p.y, want.position.y, 1e-5) << "object " << i;
    EXPECT_NEAR(p.z, want.position.z, 1e-5) << "object " << i;
    EXPECT_EQ(visualCount(frames[i]), 1u) << "object " << i;
    EXPECT_TRUE(children(frames[i]).empty()) << "object " << i;

    IDirect3DRMMesh* mesh = firstMesh(frames[i]);
    ASSERT_NE(mesh, nullptr) << "object " << i;
    D3DRMBOX b{};
    mesh->GetBox(&b);
    drop(mesh);
    // The mesh reports its box in its own coordinates. Adding the frame's position is enough only
    // while the frame is neither turned nor scaled against DemoRoot. For the cylinder of Solids,
    // 20 + -5 gives the expected 15.
    EXPECT_NEAR(p.x + b.min.x, want.box.min.x, 1e-3) << "object " << i;
    EXPECT_NEAR(p.y + b.min.y, want.box.min.y, 1e-3) << "object " << i;
    EXPECT_NEAR(p.z + b.min.z, want.box.min.z, 1e-3) << "object " << i;
    EXPECT_NEAR(p.x + b.max.x, want.box.max.x, 1e-3) << "object " << i;
    EXPECT_NEAR(p.y + b.max.y, want.box.max.y, 1e-3) << "object " << i;
    EXPECT_NEAR(p.z + b.max.z, want.box.max.z, 1e-3) << "object " << i;
  }
  dropAll(frames);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneContentTest, testing::ValuesIn(kScenes),
                         ::testing::PrintToStringParamName());

class PictureTest : public SceneFixture {
 protected:
  // Takes 0x201820 as the empty picture's colour and compares all 32 bits, so a pixel with a
  // nonzero top byte counts as drawn too.
  static int drawnPixels(const std::vector<std::uint32_t>& picture) {
    int drawn = 0;
    for (std::uint32_t p : picture) drawn += p != 0x201820u;
    return drawn;
  }
};

TEST_F(PictureTest, WireframeCubeIgnoresTheLights) {
  ASSERT_EQ(BuildScene(), 1);
  std::vector<std::uint32_t> lit = render();
  // Without this, two empty pictures would compare equal and the test would pass with no cube
  // drawn.
  ASSERT_GT(drawnPixels(lit), 0);
  // Take every light away: the unlit lines must not change.
  std::vector<IDirect3DRMLight*> ambient = lights(RenderContext.sceneFrame);
  for (IDirect3DRMLight*& light : ambient) {
    // The light leaves the frame first and the list's own reference goes second, so the pointer
    // stays valid through DeleteLight.
    RenderContext.sceneFrame->DeleteLight(light);
    drop(light);
  }
  // Lights can also hang on child frames. The search goes one level below the scene frame and no
  // deeper.
  std::vector<IDirect3DRMFrame3*> kids = children(RenderContext.sceneFrame);
  for (IDirect3DRMFrame3* child : kids) {
    std::vector<IDirect3DRMLight*> carried = lights(child);
    for (IDirect3DRMLight*& light : carried) {
      child->DeleteLight(light);
      drop(light);
    }
  }
  dropAll(kids);
  EXPECT_EQ(render(), lit);
}

TEST_F(PictureTest, SolidsSceneStandsStill) {
  SceneId = 1;
  ASSERT_EQ(BuildScene(), 1);
  std::vector<std::uint32_t> first = render();
  // The integer division gives 153, so at least 154 of the 3072 pixels, about a twentieth, must be
  // drawn.
  EXPECT_GT(drawnPixels(first), 64 * 48 / 20);
  EXPECT_EQ(render(), first);
}

class TextureSceneTest : public SceneFixture {};

struct WrapProbe {
  const char* name;
  int object;         // in build order
  D3DVECTOR model;    // a vertex position in the object's model coordinates
  float u, v;
  // False where u has no single value, as at a sphere's pole, where all longitudes meet. The
  // probe's u is then ignored.
  bool checkU;
};
void PrintTo(const WrapProbe& c, std::ostream* out) { *out << c.name; }

class WrapProbeTest : public TextureSceneTest, public testing::WithParamInterface<WrapProbe> {};

// Looks the vertex up by position, not by index. Several vertices may share one position, and each
// of them must carry the expected coordinates.
TEST_P(WrapProbeTest, VertexGetsTheWrapsCoordinates) {
  const WrapProbe& p = GetParam();
  SceneId = 3;
  ASSERT_EQ(BuildScene(), 1);
  std::vector<IDirect3DRMFrame3*> frames = children(DemoRoot);
  ASSERT_EQ(frames.size(), 4u);
  IDirect3DRMMesh* mesh = firstMesh(frames[p.object]);
  // The mesh was handed out with its own reference, so the frames can go before it is read.
  dropAll(frames);
  ASSERT_NE(mesh, nullptr);
  int matched = 0;
  for (int i = 0; i < mesh->GetVertexCount(); ++i) {
    D3DVECTOR position{}, normal{};
    D3DVALUE u = 0, v = 0;
    mesh->GetVertex(i, &position, &normal, &u, &v);
    if (std::fabs(position.x - p.model.x) > 1e-3 || std::fabs(position.y - p.model.y) > 1e-3 ||
        std::fabs(position.z - p.model.z) > 1e-3)
      continue;
    ++matched;
    if (p.checkU) {
      EXPECT_NEAR(u, p.u, 1e-3) << "vertex " << i;
    }
    EXPECT_NEAR(v, p.v, 1e-3) << "vertex " << i;
  }
  drop(mesh);
  // A probe that meets no vertex would otherwise pass without comparing anything.
  EXPECT_GT(matched, 0);
}

// Flat: u runs 0 to -1 from the left edge to the right, v -1 at the top to 0 at the bottom.
// Cylinder: the middle column faces the camera, v -2 at the top. Sphere: the front centre
// reads the picture's centre, the north pole its top row.
INSTANTIATE_TEST_SUITE_P(
    Wraps, WrapProbeTest,
    testing::Values(WrapProbe{"CubeTopLeftFront", 0, {-7.5f, 7.5f, -7.5f}, 0.0f, -1.0f, true},
                    WrapProbe{"CubeBottomRightFront", 0, {7.5f, -7.5f, -7.5f}, -1.0f, 0.0f, true},
                    WrapProbe{"CylinderTopFront", 1, {0.0f, 7.5f, -7.5f}, 0.5f, -2.0f, true},
                    WrapProbe{"CylinderBottomFront", 1, {0.0f, -7.5f, -7.5f}, 0.5f, -1.0f, true},
                    WrapProbe{"SphereFrontCentre", 2, {0.0f, 0.0f, -7.5f}, 0.5f, 0.5f, true},
                    WrapProbe{"SphereNorthPole", 2, {0.0f, 7.5f, 0.0f}, 0.0f, 0.0f, false}),
    ::testing::PrintToStringParamName());

TEST_F(TextureSceneTest, ChromePlateIsWrappedByTheNextMove) {
  SceneId = 3;
  ASSERT_EQ(BuildScene(), 1);
  ASSERT_NE(ChromeMesh, nullptr);
  ASSERT_NE(ChromeWrap, nullptr);
  // Nothing applied at build time; the scene frame's Move runs the callback.
  D3DVECTOR position{}, normal{};
  D3DVALUE u = 0, v = 0;
  std::vector<std::pair<float, float>> before, after;
  for (int i = 0; i < ChromeMesh->GetVertexCount(); ++i) {
    ChromeMesh->GetVertex(i, &position, &normal, &u, &v);
    before.push_back({u, v});
  }
  RenderContext.sceneFrame->Move(1.0f);
  int changed = 0;
  for (int i = 0; i < ChromeMesh->GetVertexCount(); ++i) {
    ChromeMesh->GetVertex(i, &position, &normal, &u, &v);
    after.push_back({u, v});
    // Exact comparison, but only over half of the vertices must change, since some may land on the
    // values they already had.
    if (after[i] != before[i]) ++changed;
  }
  EXPECT_GT(changed, ChromeMesh->GetVertexCount() / 2);

  // The coordinates follow the camera: turn it and move again.
  RenderContext.cameraFrame->SetOrientation(RenderContext.sceneFrame, 0.3f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  // The direction (0.3, 0, 1) points about 17 degrees away from the z axis, with y still up.
  RenderContext.sceneFrame->Move(1.0f);
  int followed = 0;
  for (int i = 0; i < ChromeMesh->GetVertexCount(); ++i) {
    ChromeMesh->GetVertex(i, &position, &normal, &u, &v);
    // Compared with the values after the first Move, not those from the build, so a callback that
    // ran only once would fail here.
    if (std::make_pair(u, v) != after[i]) ++followed;
  }
  EXPECT_GT(followed, ChromeMesh->GetVertexCount() / 2);
}

TEST_F(TextureSceneTest, SecondBuildReplacesTheChromePair) {
  SceneId = 3;
  ASSERT_EQ(BuildScene(), 1);
  IDirect3DRMWrap* firstWrap = ChromeWrap;
  // This local hides the fixture's firstMesh helper for the rest of the test. Both saved pointers
  // are compared only, never released.
  IDirect3DRMMesh* firstMesh = ChromeMesh;
  DestroyScene();
  // Destroying the scene keeps them.
  EXPECT_EQ(ChromeWrap, firstWrap);
  EXPECT_EQ(ChromeMesh, firstMesh);
  // With the scene gone, the chrome pair is all that remains of its kinds, which also shows that
  // the kept pointers still refer to live objects.
  EXPECT_EQ(liveObjects("IDirect3DRMWrap"), 1);
  EXPECT_EQ(liveObjects("IDirect3DRMMesh"), 1);

  // Started after DestroyScene, so the journal holds only what the second build destroys.
  platform::testing::clearJournal();
  platform::testing::startJournal();
  ASSERT_EQ(BuildScene(), 1);
  platform::testing::stopJournal();
  EXPECT_EQ(liveObjects("IDirect3DRMWrap"), 1) << "the first chrome wrap is still alive";
  EXPECT_EQ(liveObjects("IDirect3DRMMesh"), 4) << "three wrapped meshes and one chrome mesh";
  int destroyedWraps = 0;
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  for (const std::string& entry : platform::testing::journal())
    if (entry.rfind("Destroy IDirect3DRMWrap", 0) == 0) ++destroyedWraps;
  // The three applied wraps of the build, and the first chrome wrap.
  EXPECT_EQ(destroyedWraps, 4);
}

}  // namespace
