// The device drawing the four demo scenes, built by the demo's own scene code, into a
// small off-screen back buffer; compared with reference pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/core/object.h"
#include "platform/ddraw/surface.h"
#include "platform/d3drm.h"
#include "rm/render_context.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"
#include "tests/platform/ddraw/ddraw_fixture.h"
#include "tests/platform/raster/canvas.h"

namespace {

using ddraw_test::Ref;

class DeviceScenes : public ddraw_test::SurfaceTest {
 protected:
  static constexpr int kWidth = 128, kHeight = 96;

  void SetUp() override {
    ddraw_test::SurfaceTest::SetUp();
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(std::string(LUMIVEX_SOURCE_DIR) + "/resources");
  }

  void TearDown() override {
    DestroyScene();
    core::releaseAndClear(ChromeWrap);
    core::releaseAndClear(ChromeMesh);
    RenderContext = {};
    SceneId = 0;
    commonSetUpDone = 0;
    viewport.reset();
    camera.reset();
    scene.reset();
    device.reset();
    rm.reset();
    depth.reset();
    back.reset();
    dd.reset();
    std::filesystem::current_path(previousDirectory_);
    ddraw_test::SurfaceTest::TearDown();
  }

  // A windowed set-up as the rendering context makes it, into a plain back buffer.
  void setUpDevice(int bits, const GUID& guid) {
    open(dd, false);
    plain(dd.get(), back, kWidth, kHeight, bits);
    DDSURFACEDESC zd = ddraw_test::depthDesc(kWidth, kHeight, 16);
    ASSERT_EQ(dd->CreateSurface(&zd, depth.out(), nullptr), DD_OK);
    ASSERT_EQ(back->AddAttachedSurface(depth.get()), DD_OK);
    Ref<IDirect3DRM> first;
    ASSERT_EQ(Direct3DRMCreate(first.out()), D3DRM_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirect3DRM3, rm.outVoid()), S_OK);
    GUID g = guid;
    ASSERT_EQ(rm->CreateDeviceFromSurface(&g, dd.get(), back.get(), 0, device.out()), D3DRM_OK);
    device->SetQuality(D3DRMRENDER_GOURAUD);
    device->SetTextureQuality(D3DRMTEXTURE_LINEARMIPLINEAR);
    device->SetRenderMode(D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR);
    device->SetShades(bits == 16 ? 32 : 256);
    device->SetDither(bits == 16 ? TRUE : FALSE);
    ASSERT_EQ(rm->CreateFrame(nullptr, scene.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateFrame(scene.get(), camera.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateViewport(device.get(), camera.get(), 0, 0, kWidth, kHeight, viewport.out()), D3DRM_OK);
    viewport->SetField(1.0f);
    RenderContext.retainedMode = rm.get();
    RenderContext.device = device.get();
    RenderContext.sceneFrame = scene.get();
    RenderContext.cameraFrame = camera.get();
    RenderContext.viewport = viewport.get();
  }

  core::PixelBuffer renderScene(int id) {
    SceneId = id;
    EXPECT_EQ(BuildScene(), 1);
    scene->Move(1.0f);
    EXPECT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
    EXPECT_EQ(viewport->Render(scene.get()), D3DRM_OK);
    EXPECT_EQ(device->Update(), D3DRM_OK);
    core::PixelBuffer pixels;
    EXPECT_TRUE(ddraw::surfacePixels(back.get(), &pixels));
    return pixels;
  }

  Ref<IDirectDraw> dd;
  Ref<IDirectDrawSurface> back, depth;
  Ref<IDirect3DRM3> rm;
  Ref<IDirect3DRMDevice3> device;
  Ref<IDirect3DRMFrame3> scene, camera;
  Ref<IDirect3DRMViewport2> viewport;

 private:
  std::filesystem::path previousDirectory_;
};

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
  setUpDevice(c.bits, c.ramp ? IID_IDirect3DRampDevice : IID_IDirect3DRGBDevice);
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

// Clear touches the viewport's rectangle only: background colour, depth far.
TEST_F(DeviceScenes, ClearFillsTheViewportOnly) {
  setUpDevice(32, IID_IDirect3DRGBDevice);
  Ref<IDirect3DRMViewport2> small;
  ASSERT_EQ(rm->CreateViewport(device.get(), camera.get(), 10, 20, 30, 40, small.out()), D3DRM_OK);
  scene->SetSceneBackground(0xFF102030);
  ASSERT_EQ(small->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
  core::PixelBuffer pixels;
  ASSERT_TRUE(ddraw::surfacePixels(back.get(), &pixels));
  ddraw::DepthBuffer z;
  ASSERT_TRUE(ddraw::depthOf(depth.get(), &z));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool in = x >= 10 && x < 40 && y >= 20 && y < 60;
      ASSERT_EQ(core::readPixel(pixels, x, y), in ? 0x102030u : 0u) << x << ", " << y;
      std::uint16_t d;
      std::memcpy(&d, z.memory + y * z.pitch + x * 2, 2);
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

}  // namespace
