/*
 * Checks the part of scene building that all scenes share: the common set-up of lights, camera and
 * viewport, done once per context, and the root frame made anew by each build and removed by
 * DestroyScene. The flag commonSetUpDone links the two, since it decides whether a build repeats
 * the set-up. Leaks are looked for by counting frames and live objects around builds, and the
 * scene's children are expected to be the camera, the light frame and at most one root.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace {

using namespace scenes_test;
using platform::testing::liveObjects;
using platform::testing::liveObjectsTotal;

// The helpers return references that must be dropped, or the live-object check in the fixture's
// tear-down fails.
class FrameworkTest : public SceneFixture {
 protected:
  // SceneFrame's lights and its light frame (the child that is neither camera nor root).
  struct Lighting {
    int ambient = 0;
    int other = 0;
    int lightFrames = 0;
    int directionalOnLightFrames = 0;
    D3DVECTOR lightPosition{};
    D3DVECTOR lightDirection{};
  };
  // Takes a fresh census of the scene frame on each call and releases every light and frame it was
  // handed before returning.
  Lighting lighting() {
    Lighting l;
    std::vector<IDirect3DRMLight*> onScene = lights(RenderContext.sceneFrame);
    for (IDirect3DRMLight*& light : onScene) {
      (light->GetType() == D3DRMLIGHT_AMBIENT ? l.ambient : l.other)++;
      drop(light);
    }
    std::vector<IDirect3DRMFrame3*> kids = children(RenderContext.sceneFrame);
    for (IDirect3DRMFrame3* child : kids) {
      // Whatever is left after this test counts as a light frame, so a leaked root of an earlier
      // scene would raise lightFrames above 1.
      if (child == RenderContext.cameraFrame || child == DemoRoot) continue;
      ++l.lightFrames;
      std::vector<IDirect3DRMLight*> carried = lights(child);
      for (IDirect3DRMLight*& light : carried) {
        if (light->GetType() == D3DRMLIGHT_DIRECTIONAL) ++l.directionalOnLightFrames;
        drop(light);
      }
      // Overwritten for each light frame, so position and direction are meaningful only when
      // lightFrames is 1.
      l.lightPosition = positionIn(child, RenderContext.sceneFrame);
      D3DVECTOR up{};
      child->GetOrientation(RenderContext.sceneFrame, &l.lightDirection, &up);
    }
    dropAll(kids);
    return l;
  }

  // Destroys the old scene before SceneId changes. The result of BuildScene is dropped, so callers
  // must check the scene themselves.
  void switchTo(int scene) {
    DestroyScene();
    SceneId = scene;
    BuildScene();
  }
};

TEST_F(FrameworkTest, FirstBuildMakesTheCommonSetUpAndTheRoot) {
  ASSERT_EQ(BuildScene(), 1);
  EXPECT_EQ(commonSetUpDone, 1);
  ASSERT_NE(DemoRoot, nullptr);
  IDirect3DRMFrame3* parent = nullptr;
  DemoRoot->GetParent(&parent);
  EXPECT_EQ(parent, RenderContext.sceneFrame);
  // GetParent hands out a reference, which has to be returned even though only the address was
  // compared.
  drop(parent);

  Lighting l = lighting();
  EXPECT_EQ(l.ambient, 1);
  EXPECT_EQ(l.other, 0);
  EXPECT_EQ(l.lightFrames, 1);
  EXPECT_EQ(l.directionalOnLightFrames, 1);
  // Further back than the camera at z = -50, so the light shines past the camera onto the scene.
  EXPECT_FLOAT_EQ(l.lightPosition.z, -100.0f);
  EXPECT_NEAR(l.lightDirection.z, 1.0f, 1e-6);  // shines along +z into the scene

  D3DVECTOR camera = positionIn(RenderContext.cameraFrame, RenderContext.sceneFrame);
  EXPECT_FLOAT_EQ(camera.x, 0.0f);
  EXPECT_FLOAT_EQ(camera.y, 0.0f);
  EXPECT_FLOAT_EQ(camera.z, -50.0f);
  EXPECT_NEAR(cameraUp.x, 0.0f, 1e-6);
  EXPECT_NEAR(cameraUp.y, 1.0f, 1e-6);
  EXPECT_NEAR(cameraUp.z, 0.0f, 1e-6);
  // The mask drops the top byte, so only the colour is compared.
  EXPECT_EQ(RenderContext.sceneFrame->GetSceneBackground() & 0x00FFFFFFu, 0x00201820u);
  EXPECT_EQ(RenderContext.viewport->GetBack(), 10000.0f);
}

TEST_F(FrameworkTest, SwitchingKeepsOneOfEachLightAndTheMovedCamera) {
  ASSERT_EQ(BuildScene(), 1);
  // Moves the camera away from its initial place. A build that repeated the common set-up would
  // put it back to z = -50.
  RenderContext.cameraFrame->SetPosition(RenderContext.sceneFrame, 3.0f, 4.0f, -20.0f);
  // Scene 1 comes twice and scene 0 returns at the end, so going back to an earlier scene is
  // covered too.
  for (int scene : {1, 2, 1, 3, 0}) {
    switchTo(scene);
    Lighting l = lighting();
    EXPECT_EQ(l.ambient, 1) << "after scene " << scene;
    EXPECT_EQ(l.other, 0) << "after scene " << scene;
    EXPECT_EQ(l.lightFrames, 1) << "after scene " << scene;
    EXPECT_EQ(l.directionalOnLightFrames, 1) << "after scene " << scene;
    std::vector<IDirect3DRMFrame3*> kids = children(RenderContext.sceneFrame);
    EXPECT_EQ(kids.size(), 3u) << "camera, light frame and one root after scene " << scene;
    dropAll(kids);
  }
  D3DVECTOR camera = positionIn(RenderContext.cameraFrame, RenderContext.sceneFrame);
  EXPECT_FLOAT_EQ(camera.x, 3.0f);
  EXPECT_FLOAT_EQ(camera.z, -20.0f);
}

TEST_F(FrameworkTest, NewContextRepeatsTheCommonSetUpOnItsOwnObjects) {
  ASSERT_EQ(BuildScene(), 1);
  // What a rebuild of the context does: the scene goes, the flag is cleared, new frames.
  DestroyScene();
  // Without this the next build would take the set-up as done, and the new scene frame would get
  // no lights.
  commonSetUpDone = 0;
  drop(RenderContext.cameraFrame);
  drop(RenderContext.sceneFrame);
  ASSERT_EQ(RenderContext.retainedMode->CreateFrame(nullptr, &RenderContext.sceneFrame), D3DRM_OK);
  ASSERT_EQ(RenderContext.retainedMode->CreateFrame(RenderContext.sceneFrame, &RenderContext.cameraFrame), D3DRM_OK);
  ASSERT_EQ(BuildScene(), 1);
  Lighting l = lighting();
  EXPECT_EQ(l.ambient, 1);
  EXPECT_EQ(l.directionalOnLightFrames, 1);
  // Back at the initial distance, which shows that the set-up ran on the new camera frame.
  EXPECT_FLOAT_EQ(positionIn(RenderContext.cameraFrame, RenderContext.sceneFrame).z, -50.0f);
}

TEST_F(FrameworkTest, DestroyWithoutRootChangesNothing) {
  ASSERT_EQ(BuildScene(), 1);
  DestroyScene();
  EXPECT_EQ(DemoRoot, nullptr);
  // Taken after the first DestroyScene, so the count shows only what the two calls without a root
  // do.
  int live = liveObjectsTotal();
  DestroyScene();
  DestroyScene();
  EXPECT_EQ(liveObjectsTotal(), live);
  std::vector<IDirect3DRMFrame3*> kids = children(RenderContext.sceneFrame);
  EXPECT_EQ(kids.size(), 2u);  // the camera and the light frame
  dropAll(kids);
}

TEST_F(FrameworkTest, UnknownSceneBuildsAnEmptyRoot) {
  // One value below the known range of 0 to 3, one just above it and one far above.
  for (int scene : {-1, 4, 99}) {
    DestroyScene();
    SceneId = scene;
    EXPECT_EQ(BuildScene(), 1) << scene;
    ASSERT_NE(DemoRoot, nullptr) << scene;
    std::vector<IDirect3DRMFrame3*> kids = children(DemoRoot);
    EXPECT_TRUE(kids.empty()) << scene;
    dropAll(kids);
  }
}

TEST_F(FrameworkTest, SecondBuildInARowDoesNotLeakTheFirstRoot) {
  ASSERT_EQ(BuildScene(), 1);
  // The count already includes the first root and its cube frame. If the second build left them
  // behind, the count would grow and the scene frame would have a fourth child.
  int frames = framesSinceStart();
  ASSERT_EQ(BuildScene(), 1);
  EXPECT_EQ(framesSinceStart(), frames);
  std::vector<IDirect3DRMFrame3*> kids = children(RenderContext.sceneFrame);
  EXPECT_EQ(kids.size(), 3u);
  dropAll(kids);
}

struct Silent {
  const char* name;
  const char* operation;
  // Counted from the very first build, common set-up included: call 1 of CreateFrame makes the
  // light frame and call 2 the root. This differs from tests that run the set-up before they arm a
  // fault.
  int nth;
  int scene;
};
void PrintTo(const Silent& c, std::ostream* out) { *out << c.name; }

class SilentFailureTest : public FrameworkTest, public testing::WithParamInterface<Silent> {};

// The common set-up and the root are not checked: the build goes on, writes nothing, and
// whatever was made is still released.
TEST_P(SilentFailureTest, BuildGoesOnWithoutARecord) {
  platform::testing::failCall(GetParam().operation, GetParam().nth, D3DRMERR_BADALLOC);
  SceneId = GetParam().scene;
  // Success is expected even when the root could not be made. The fixture's tear-down then checks
  // the release, by comparing live objects with the count at the start.
  EXPECT_EQ(BuildScene(), 1);
  platform::testing::clearFaults();
  // The flag is set even though part of the set-up failed, so later builds on this context won't
  // try it again.
  EXPECT_EQ(commonSetUpDone, 1);
  EXPECT_TRUE(logBytes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommonSetUp, SilentFailureTest,
    testing::Values(Silent{"AmbientLight", "IDirect3DRM3::CreateLightRGB", 1, 0},
                    Silent{"DirectionalLight", "IDirect3DRM3::CreateLightRGB", 2, 0},
                    Silent{"LightFrame", "IDirect3DRM3::CreateFrame", 1, 0},
                    Silent{"RootOfTheCube", "IDirect3DRM3::CreateFrame", 2, 0},
                    Silent{"RootOfTheWraps", "IDirect3DRM3::CreateFrame", 2, 3}),
    ::testing::PrintToStringParamName());

class CycleTest : public FrameworkTest, public testing::WithParamInterface<int> {};

TEST_P(CycleTest, LiveObjectsStayFlatOverBuildAndDestroy) {
  SceneId = GetParam();
  ASSERT_EQ(BuildScene(), 1);
  DestroyScene();
  // The first round is the baseline because it leaves things behind for good: the common set-up
  // and, for scene 3, the chrome mesh and wrap.
  int afterFirst = liveObjectsTotal();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(BuildScene(), 1);
    DestroyScene();
    // For scene 3 this also shows that each build releases the chrome pair it replaces; otherwise
    // the count would rise every round.
    EXPECT_EQ(liveObjectsTotal(), afterFirst) << "round " << round << "\n" << platform::testing::liveObjectsReport();
  }
  EXPECT_EQ(liveObjects("IDirect3DRMMeshBuilder3"), 0);
  // Only the lights' frame, the camera and the scene frame remain; the chrome plate's
  // frame went with the scene, its mesh and wrap stay.
  EXPECT_EQ(framesSinceStart(), 3);
  EXPECT_EQ(liveObjects("IDirect3DRMWrap"), GetParam() == 3 ? 1 : 0);
  EXPECT_EQ(liveObjects("IDirect3DRMMesh"), GetParam() == 3 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CycleTest, testing::Values(0, 1, 2, 3));

}  // namespace
