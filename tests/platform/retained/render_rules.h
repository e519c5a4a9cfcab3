// What Render makes of simple scenes on an RGB device: translucent faces after opaque
// ones, sorting, culling, wireframe, lighting off and on. Probes at the centre of the
// picture; the same values are expected of every RGB device.
#pragma once

#include <gtest/gtest.h>

#include "platform/gl/gl.h"
#include "tests/platform/retained/device_fixture.h"

namespace devicetest {

// Instantiated with the device to test: RGB in test_platform_retained, the hardware
// device in test_platform_gl.
class Render : public DeviceTest, public ::testing::WithParamInterface<const GUID*> {
 protected:
  static constexpr int kW = 64, kH = 48;

  void SetUp() override {
    DeviceTest::SetUp();
    if (*GetParam() == IID_IDirect3DHALDevice && !gl::available()) GTEST_SKIP() << "no OpenGL context here";
    setUpDevice(32, *GetParam(), kW, kH);
  }

  std::uint32_t centre() { return core::readPixel(draw(), kW / 2, kH / 2); }
};

constexpr D3DCOLOR kHalfRed = 0x80FF0000, kBlue = 0xFF0000FF, kHalfGreen = 0x8000FF00;

// The translucent square comes first in the scene but is drawn after the opaque one
// behind it, and writes no depth, so the blue shows through.
TEST_P(Render, TranslucentFacesWaitForTheOpaqueOnes) {
  square(10, 4, kHalfRed);
  square(20, 12, kBlue);
  EXPECT_EQ(centre(), 0x80007Fu);
}

// Translucent faces go in scene order also where meshes, set up in runs, and a builder
// drawn as a visual, face by face, take turns: red, green, blue.
TEST_P(Render, TranslucentMeshesAndBuildersKeepTheSceneOrder) {
  square(10, 4, kHalfRed);
  Ref<IDirect3DRMMeshBuilder3> builder;
  ASSERT_EQ(rm->CreateMeshBuilder(builder.out()), D3DRM_OK);
  D3DVECTOR v[4] = {{-6, 6, 12}, {6, 6, 12}, {6, -6, 12}, {-6, -6, 12}};
  DWORD face[] = {4, 0, 1, 2, 3, 0};
  ASSERT_EQ(builder->AddFaces(4, v, 0, nullptr, face, nullptr), D3DRM_OK);
  builder->SetColor(kHalfGreen);
  builder->SetQuality(D3DRMRENDER_UNLITFLAT);
  Ref<IDirect3DRMFrame3> f;
  ASSERT_EQ(rm->CreateFrame(scene.get(), f.out()), D3DRM_OK);
  ASSERT_EQ(f->AddVisual(builder.get()), D3DRM_OK);
  square(14, 8, 0x800000FF);
  // Each half over what is there: (64, 128, 0) after green, halved under the blue.
  EXPECT_EQ(centre(), 0x204080u);
}

TEST_P(Render, WithoutBlendedTransparencyAlphaIsIgnored) {
  device->SetRenderMode(0);
  square(10, 4, kHalfRed);
  square(20, 12, kBlue);
  EXPECT_EQ(centre(), 0xFF0000u);
}

// Two translucent squares, the near one first: in scene order the far one lands on top
// (translucent faces do not write depth); sorted, the far one goes first.
TEST_P(Render, SortedTransparencyDrawsBackToFront) {
  square(10, 4, kHalfRed);
  square(20, 12, kHalfGreen);
  const std::uint32_t sceneOrder = centre();
  device->SetRenderMode(D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_SORTEDTRANSPARENCY);
  const std::uint32_t sorted = centre();
  // Background 0: red then green gives (64, 128, 0); green then red (128, 64, 0).
  EXPECT_EQ(sceneOrder, 0x408000u);
  EXPECT_EQ(sorted, 0x804000u);
}

// Solid faces seen from behind are culled; a wireframe face is drawn from either side.
TEST_P(Render, BackFacesCulledUnlessWireframe) {
  square(10, 4, kBlue, D3DRMRENDER_UNLITFLAT, false);
  EXPECT_EQ(centre(), 0u);
  square(12, 6, 0xFFFFFFFF, D3DRMRENDER_WIREFRAME, false);
  core::PixelBuffer p = draw();
  // Half-size 6 at depth 12 spans 16 pixels either side of the centre: the top edge row.
  int lit = 0;
  for (int x = 0; x < kW; ++x) lit += core::readPixel(p, x, kH / 2 - 16) == 0xFFFFFFu;
  EXPECT_GE(lit, 30);
  EXPECT_EQ(core::readPixel(p, kW / 2, kH / 2), 0u) << "inside the outline stays empty";
}

// Lit faces: with no light only the (absent) emissive shows; an ambient light scales the
// face colour; a directional light along +z, facing it head on, adds the face colour.
TEST_P(Render, LightingScalesTheFaceColour) {
  square(10, 4, 0xFF8040FF, D3DRMRENDER_FLAT);
  EXPECT_EQ(centre(), 0u);

  Ref<IDirect3DRMLight> ambient;
  ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.5f, 0.5f, 0.5f, ambient.out()), D3DRM_OK);
  ASSERT_EQ(scene->AddLight(ambient.get()), D3DRM_OK);
  EXPECT_EQ(centre(), 0x402080u);  // (128, 64, 255) / 2, rounded

  Ref<IDirect3DRMLight> sun;
  ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 0.25f, 0.25f, 0.25f, sun.out()), D3DRM_OK);
  ASSERT_EQ(camera->AddLight(sun.get()), D3DRM_OK);  // shines along the camera's +z
  EXPECT_EQ(centre(), 0x6030BFu);  // (128, 64, 255) * 0.75
}

}  // namespace devicetest
