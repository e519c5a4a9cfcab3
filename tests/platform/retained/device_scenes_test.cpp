// The device drawing the four demo scenes, built by the demo's own scene code, into a
// small off-screen back buffer; compared with reference pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/core/workers.h"
#include "tests/platform/raster/canvas.h"
#include "tests/platform/retained/demo_scene_fixture.h"
#include "tests/support/allocation_count.h"

namespace {

using devicetest::Ref;

using DeviceScenes = devicetest::DemoSceneTest;

struct SceneCase {
  const char* name;
  int scene;
  int bits;
  bool ramp;
  int maxChannel;   // largest channel difference that does not count
  double maxShare;  // share of pixels allowed beyond it
};

class Scenes : public DeviceScenes, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(Scenes, MatchReference) {
  const SceneCase& c = GetParam();
  setUpDemo(c.bits, c.ramp ? IID_IDirect3DRampDevice : IID_IDirect3DRGBDevice);
  core::PixelBuffer picture = renderScene(c.scene);
  ASSERT_TRUE(picture.pixels);
  EXPECT_TRUE(rastertest::matchesGolden(std::string("device_") + c.name, picture, c.maxChannel, c.maxShare));
}

// Tolerances: lighting and interpolation are float, so a channel may move by a rounding
// step; textured scenes also by the mip estimate; 565 pictures by one dithered step.
INSTANTIATE_TEST_SUITE_P(Demo, Scenes,
                         ::testing::Values(SceneCase{"cube", 0, 32, false, 0, 0.0},
                                           SceneCase{"solids", 1, 32, false, 2, 0.01},
                                           SceneCase{"materials", 2, 32, false, 2, 0.01},
                                           SceneCase{"wraps", 3, 32, false, 4, 0.02},
                                           SceneCase{"materials_ramp_565", 2, 16, true, 8, 0.02}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame is drawn tile by tile on all threads: the picture is the same on one thread
// and on many, in every scene, depth and device, and with the chrome plate filling it.
struct ThreadCase {
  const char* name;
  int scene;
  int bits;
  bool ramp;
  bool closeUp;  // the camera just behind the chrome plate
};

void PrintTo(const ThreadCase& c, std::ostream* out) { *out << c.name; }

class AnyThreads : public DeviceScenes, public ::testing::WithParamInterface<ThreadCase> {
 protected:
  void TearDown() override {
    core::setWorkerThreads(0);
    DeviceScenes::TearDown();
  }
};

TEST_P(AnyThreads, DrawTheSamePicture) {
  const ThreadCase& c = GetParam();
  setUpDemo(c.bits, c.ramp ? IID_IDirect3DRampDevice : IID_IDirect3DRGBDevice, 300, 220);
  SceneId = c.scene;
  ASSERT_EQ(BuildScene(), 1);
  if (c.closeUp) {
    camera->SetPosition(scene.get(), 0.0f, 0.0f, -58.0f);
    camera->SetOrientation(scene.get(), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  }
  // The one Move: the chrome plate's wrap follows the camera from here on. The device sets
  // this first frame up from nothing; the ones after take what it kept, but for frames
  // from a camera moved aside and back, which have every mesh lit and set up anew.
  std::vector<std::uint32_t> reference = rastertest::pixelsOf(draw());
  D3DVECTOR at{};
  ASSERT_EQ(camera->GetPosition(scene.get(), &at), D3DRM_OK);
  std::vector<std::uint32_t> asideReference;
  for (int threads : {1, 2, 5, 16}) {
    SCOPED_TRACE(threads);
    core::setWorkerThreads(threads);
    for (const bool aside : {false, true}) {
      SCOPED_TRACE(aside ? "camera aside" : "camera back");
      ASSERT_EQ(camera->SetPosition(scene.get(), at.x + (aside ? 0.5f : 0.0f), at.y, at.z), D3DRM_OK);
      ASSERT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
      ASSERT_EQ(viewport->Render(scene.get()), D3DRM_OK);
      ASSERT_EQ(device->Update(), D3DRM_OK);
      const std::vector<std::uint32_t> picture = rastertest::pixelsOf(look());
      if (threads == 1) {
        const auto background = std::count(picture.begin(), picture.end(), picture.back());
        ASSERT_GT(static_cast<long>(picture.size()) - background, 200) << "the scene is in the picture";
        if (aside) asideReference = picture;
      }
      EXPECT_TRUE(picture == (aside ? asideReference : reference))
          << "see " << rastertest::saveForLook(std::string("threads-") + c.name, look());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, AnyThreads,
                         ::testing::Values(ThreadCase{"cube", 0, 32, false, false},
                                           ThreadCase{"solids", 1, 32, false, false},
                                           ThreadCase{"materials", 2, 32, false, false},
                                           ThreadCase{"textures", 3, 32, false, false},
                                           ThreadCase{"closeup", 3, 32, false, true},
                                           ThreadCase{"solids_565", 1, 16, false, false},
                                           ThreadCase{"textures_888", 3, 24, false, false},
                                           ThreadCase{"materials_ramp_565", 2, 16, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame is drawn after Render returns: the textures it samples stay alive until then,
// even when the scene lets go of them first.
TEST_F(DeviceScenes, ASceneReleasedBeforeUpdateIsDrawnWhole) {
  setUpDemo(32, IID_IDirect3DRGBDevice);
  const std::vector<std::uint32_t> whole = rastertest::pixelsOf(renderScene(3));
  ASSERT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
  ASSERT_EQ(viewport->Render(scene.get()), D3DRM_OK);
  DestroyScene();
  ASSERT_EQ(device->Update(), D3DRM_OK);
  EXPECT_TRUE(rastertest::pixelsOf(look()) == whole);
}

// Clear touches the viewport's rectangle only: background colour, depth far.
TEST_F(DeviceScenes, ClearFillsTheViewportOnly) {
  setUpDevice(32, IID_IDirect3DRGBDevice);
  Ref<IDirect3DRMViewport2> small;
  ASSERT_EQ(rm->CreateViewport(device.get(), camera.get(), 10, 20, 30, 40, small.out()), D3DRM_OK);
  scene->SetSceneBackground(0xFF102030);
  ASSERT_EQ(small->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
  const core::PixelBuffer pixels = look();
  const core::DepthBuffer z = lookAtDepth();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool in = x >= 10 && x < 40 && y >= 20 && y < 60;
      ASSERT_EQ(core::readPixel(pixels, x, y), in ? 0x102030u : 0u) << x << ", " << y;
      std::uint16_t d;
      std::memcpy(&d, z.bits + y * z.pitch + x * 2, 2);
      ASSERT_EQ(d, in ? 0xFFFF : 0) << x << ", " << y;
    }
}

TEST_F(DeviceScenes, DeviceReportsItsModelAndDefaults) {
  setUpDevice(32, IID_IDirect3DRampDevice);
  EXPECT_EQ(device->GetColorModel(), D3DCOLOR_MONO);
  EXPECT_EQ(device->GetWidth(), DWORD(kWidth));
  EXPECT_EQ(device->GetHeight(), DWORD(kHeight));
  EXPECT_EQ(device->SetShades(0), D3DRMERR_BADVALUE);
  Ref<IDirect3DRMWinDevice> win;
  EXPECT_EQ(device->QueryInterface(IID_IDirect3DRMWinDevice, win.outVoid()), S_OK);
  Ref<IDirect3DRMDevice3> fresh;
  GUID unknown = IID_IDirect3DRM;
  EXPECT_EQ(rm->CreateDeviceFromSurface(&unknown, dd.get(), back.get(), 0, fresh.out()), D3DRMERR_BADDEVICE);
  GUID rgb = IID_IDirect3DRGBDevice;
  ASSERT_EQ(rm->CreateDeviceFromSurface(&rgb, dd.get(), back.get(), 0, fresh.out()), D3DRM_OK);
  EXPECT_EQ(fresh->GetColorModel(), D3DCOLOR_RGB);
  EXPECT_EQ(fresh->GetQuality(), D3DRMRENDER_FLAT);
  EXPECT_EQ(fresh->GetTextureQuality(), D3DRMTEXTURE_NEAREST);
  EXPECT_EQ(fresh->GetShades(), 32u);
  EXPECT_EQ(fresh->GetDither(), TRUE);
  EXPECT_EQ(fresh->GetRenderMode(), 0u);
}

// A camera that moves every frame, aside and back, has every mesh lit and set up anew;
// once both places have been drawn into both of the bins' frames, Clear, Render and Update
// find all the storage they need, in every scene. On one thread, where the caller lights
// and sets up everything itself: on more, which thread takes which mesh may change.
TEST_F(DeviceScenes, MovingCameraFramesAllocateNothing) {
  core::setWorkerThreads(1);
  for (int sceneId : {0, 1, 2, 3}) {
    SCOPED_TRACE(sceneId);
    setUpDemo(32, IID_IDirect3DRGBDevice, 300, 220);
    SceneId = sceneId;
    ASSERT_EQ(BuildScene(), 1);
    D3DVECTOR at{};
    ASSERT_EQ(camera->GetPosition(scene.get(), &at), D3DRM_OK);
    for (int frame = 0; frame < 8; ++frame) {
      ASSERT_EQ(camera->SetPosition(scene.get(), at.x + (frame % 2 ? 0.5f : 0.0f), at.y, at.z), D3DRM_OK);
      allocation_count::start();
      viewport->Clear(D3DRMCLEAR_ALL);
      viewport->Render(scene.get());
      device->Update();
      const int allocations = allocation_count::stop();
      if (frame >= 4) {
        EXPECT_EQ(allocations, 0) << "frame " << frame;
      }
    }
    releaseDemo();
  }
  core::setWorkerThreads(0);
}

}  // namespace
