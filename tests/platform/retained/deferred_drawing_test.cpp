// The device keeps a frame's drawing back until the frame ends or someone looks at the
// back buffer: every way of looking sees the finished picture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/platform/raster/canvas.h"
#include "tests/platform/retained/device_fixture.h"

namespace {

using devicetest::Ref;

std::vector<std::uint8_t> bytesOf(const core::DepthBuffer& z) {
  return {z.bits, z.bits + static_cast<std::size_t>(z.pitch) * static_cast<std::size_t>(z.height)};
}

// Equal pictures, or where the first difference lies.
template <class T>
::testing::AssertionResult same(const std::vector<T>& actual, const std::vector<T>& expected) {
  if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure() << "first difference at cell " << i << " of " << actual.size() << ": "
                                           << std::hex << +actual[i] << " instead of " << +expected[i];
  return ::testing::AssertionSuccess();
}

class DeferredDrawing : public devicetest::DeviceTest {
 protected:
  // Larger than one tile, with part tiles on the right and at the bottom.
  static constexpr int kW = 200, kH = 150;

  void SetUp() override {
    devicetest::DeviceTest::SetUp();
    setUpDevice(32, IID_IDirect3DRGBDevice, kW, kH);
    scene->SetSceneBackground(0xFF102030);
    // Opaque squares crossing the tile borders, a translucent one over them.
    square(10, 5, 0xFF0000FF, D3DRMRENDER_GOURAUD);
    square(14, 9, 0xFFFF8000, D3DRMRENDER_GOURAUD);
    square(8, 2, 0x8000FF00);
    Ref<IDirect3DRMLight> sun;
    ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 0.8f, 0.8f, 0.8f, sun.out()), D3DRM_OK);
    ASSERT_EQ(camera->AddLight(sun.get()), D3DRM_OK);
  }

  // A frame up to the end of Render, over a back buffer and z-buffer full of something else.
  void frameWithoutUpdate() {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x00ABCDEF;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    fx.dwFillColor = 0x1234;
    ASSERT_EQ(depth->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    scene->Move(1.0f);
    ASSERT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
    ASSERT_EQ(viewport->Render(scene.get()), D3DRM_OK);
  }

  std::vector<std::uint32_t> backPixels() {
    core::PixelBuffer pixels;
    EXPECT_TRUE(ddraw::surfacePixels(back.get(), &pixels));
    return rastertest::pixelsOf(pixels);
  }
  // Through a Lock of the z-buffer: a frame's depth is written once someone looks at it.
  std::vector<std::uint8_t> depthBytes() { return bytesOf(lookAtDepth()); }
};

TEST_F(DeferredDrawing, EveryLookInTheMiddleOfAFrameSeesItFinished) {
  const std::vector<std::uint32_t> finished = rastertest::pixelsOf(draw());
  const std::vector<std::uint8_t> finishedDepth = bytesOf(lookAtDepth());
  ASSERT_NE(finished[0], finished[kW / 2 + kH / 2 * kW]) << "the squares are drawn";

  struct Look {
    const char* name;
    std::function<std::vector<std::uint32_t>()> colors;
  };
  const Look looks[] = {
      {"Lock", [this] { return rastertest::pixelsOf(look()); }},
      {"GetDC",
       [this] {
         HDC dc = nullptr;
         EXPECT_EQ(back->GetDC(&dc), DD_OK);
         std::vector<std::uint32_t> seen = backPixels();
         EXPECT_EQ(back->ReleaseDC(dc), DD_OK);
         return seen;
       }},
      {"Blt from it",
       [this] {
         Ref<IDirectDrawSurface> copy;
         plain(dd.get(), copy, kW, kH, 32);
         EXPECT_EQ(copy->Blt(nullptr, back.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
         core::PixelBuffer pixels;
         EXPECT_TRUE(ddraw::surfacePixels(copy.get(), &pixels));
         return rastertest::pixelsOf(pixels);
       }},
      {"Lock of the z-buffer",
       [this] {
         lookAtDepth();
         return backPixels();
       }},
      {"the device's Update",
       [this] {
         EXPECT_EQ(device->Update(), D3DRM_OK);
         return backPixels();
       }},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.name);
    frameWithoutUpdate();
    EXPECT_TRUE(same(l.colors(), finished));
    EXPECT_TRUE(same(depthBytes(), finishedDepth));
  }
}

// A frame that clears only the colour draws against the last frame's depth, whether or not
// anyone looked at the z-buffer in between, and leaves the same depth.
TEST_F(DeferredDrawing, AFrameThatKeepsTheDepthDrawsAgainstTheLastOne) {
  struct Run {
    std::vector<std::uint32_t> colors;
    std::vector<std::uint8_t> depth;
  };
  auto run = [this](bool lookBetween) {
    draw();
    if (lookBetween) lookAtDepth();
    square(12, 12, 0xFFFFFFFF, D3DRMRENDER_GOURAUD);  // behind the first square, in front of the second
    scene->SetSceneBackground(0xFF405060);
    EXPECT_EQ(viewport->Clear(D3DRMCLEAR_TARGET), D3DRM_OK);
    EXPECT_EQ(viewport->Render(scene.get()), D3DRM_OK);
    EXPECT_EQ(device->Update(), D3DRM_OK);
    return Run{rastertest::pixelsOf(look()), depthBytes()};
  };
  const Run looked = run(true);
  ASSERT_NE(looked.colors[kW / 2 + kH / 2 * kW], looked.colors[0]) << "the squares are drawn";
  TearDown();
  SetUp();
  const Run unlooked = run(false);
  EXPECT_TRUE(same(unlooked.colors, looked.colors));
  EXPECT_TRUE(same(unlooked.depth, looked.depth));
}

// A colour fill of the back buffer after Render lands on top of the frame, not under it.
TEST_F(DeferredDrawing, WritesThroughTheSurfaceComeAfterTheFrame) {
  frameWithoutUpdate();
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x00445566;
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(device->Update(), D3DRM_OK);
  for (std::uint32_t p : backPixels()) ASSERT_EQ(p, 0x445566u);
}

// A second device on the same back buffer: the first one's work is drawn before the second
// one's, and releasing a device with work kept back draws it.
TEST_F(DeferredDrawing, DevicesSharingABackBufferDrawInTurn) {
  const std::vector<std::uint32_t> finished = rastertest::pixelsOf(draw());
  Ref<IDirect3DRMDevice3> second;
  GUID rgb = IID_IDirect3DRGBDevice;
  ASSERT_EQ(rm->CreateDeviceFromSurface(&rgb, dd.get(), back.get(), 0, second.out()), D3DRM_OK);
  Ref<IDirect3DRMViewport2> corner;
  ASSERT_EQ(rm->CreateViewport(second.get(), camera.get(), 0, 0, 20, 10, corner.out()), D3DRM_OK);

  frameWithoutUpdate();
  scene->SetSceneBackground(0xFF00FF00);
  ASSERT_EQ(corner->Clear(D3DRMCLEAR_TARGET), D3DRM_OK);
  std::vector<std::uint32_t> expected = finished;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) expected[static_cast<std::size_t>(y * kW + x)] = 0x00FF00;
  corner.reset();
  second.reset();
  EXPECT_TRUE(same(backPixels(), expected));
  EXPECT_TRUE(same(rastertest::pixelsOf(look()), expected));
}

// Full screen, a Flip moves the drawn memory to the front and the next frame is drawn into
// the other buffer: each frame shown is whole, and the same as one drawn on a plain surface.
class FlippedFrames : public devicetest::DeviceTest {
 protected:
  static constexpr int kW = 320, kH = 240;

  void SetUp() override {
    devicetest::DeviceTest::SetUp();
    open(dd, true);
    ASSERT_EQ(dd->SetDisplayMode(kW, kH, 32), DD_OK);
    DDSURFACEDESC p = ddraw_test::fullScreenPrimaryDesc();
    ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(primary->GetAttachedSurface(&caps, chainBack.out()), DD_OK);
    plain(dd.get(), back, kW, kH, 32);
    for (IDirectDrawSurface* colour : {chainBack.get(), back.get()}) {
      Ref<IDirectDrawSurface> z;
      DDSURFACEDESC zd = ddraw_test::depthDesc(kW, kH, 16);
      ASSERT_EQ(dd->CreateSurface(&zd, z.out(), nullptr), DD_OK);
      ASSERT_EQ(colour->AddAttachedSurface(z.get()), DD_OK);
    }
    Ref<IDirect3DRM> first;
    ASSERT_EQ(Direct3DRMCreate(first.out()), D3DRM_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirect3DRM3, rm.outVoid()), S_OK);
    ASSERT_EQ(rm->CreateFrame(nullptr, scene.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateFrame(scene.get(), camera.out()), D3DRM_OK);
    GUID rgb = IID_IDirect3DRGBDevice;
    ASSERT_EQ(rm->CreateDeviceFromSurface(&rgb, dd.get(), back.get(), 0, device.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateDeviceFromSurface(&rgb, dd.get(), chainBack.get(), 0, chainDevice.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateViewport(device.get(), camera.get(), 0, 0, kW, kH, viewport.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateViewport(chainDevice.get(), camera.get(), 0, 0, kW, kH, chainViewport.out()), D3DRM_OK);
    for (IDirect3DRMDevice3* d : {device.get(), chainDevice.get()}) d->SetQuality(D3DRMRENDER_GOURAUD);
    for (IDirect3DRMViewport2* v : {viewport.get(), chainViewport.get()}) v->SetField(1.0f);
    scene->SetSceneBackground(0xFF102030);  // not what fresh memory holds
    square(10, 5, 0xFF0000FF, D3DRMRENDER_GOURAUD);
    square(14, 9, 0xFFFF8000, D3DRMRENDER_GOURAUD);
    Ref<IDirect3DRMLight> sun;
    ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 0.8f, 0.8f, 0.8f, sun.out()), D3DRM_OK);
    ASSERT_EQ(camera->AddLight(sun.get()), D3DRM_OK);
  }

  void TearDown() override {
    chainViewport.reset();
    chainDevice.reset();
    chainBack.reset();
    primary.reset();
    devicetest::DeviceTest::TearDown();
  }

  Ref<IDirectDrawSurface> primary, chainBack;
  Ref<IDirect3DRMDevice3> chainDevice;
  Ref<IDirect3DRMViewport2> chainViewport;
};

TEST_F(FlippedFrames, EachShowsTheWholeFrame) {
  std::vector<std::uint32_t> previous;
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(camera->AddRotation(D3DRMCOMBINE_BEFORE, 0, 0, 1, 0.3f), D3DRM_OK);
    const std::vector<std::uint32_t> expected = rastertest::pixelsOf(draw());
    ASSERT_EQ(chainViewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
    ASSERT_EQ(chainViewport->Render(scene.get()), D3DRM_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    lockAndUnlock(primary.get());
    core::PixelBuffer front;
    ASSERT_TRUE(ddraw::surfacePixels(primary.get(), &front));
    const std::vector<std::uint32_t> shown = rastertest::pixelsOf(front);
    EXPECT_TRUE(same(shown, expected));
    EXPECT_FALSE(shown == previous) << "the camera turns from frame to frame";
    previous = shown;
  }
}

}  // namespace
