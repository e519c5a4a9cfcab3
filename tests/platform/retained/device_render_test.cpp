// What Render makes of simple scenes on the RGB device (render_rules.h) and on the ramp
// device.
#include <gtest/gtest.h>

#include "tests/platform/retained/render_rules.h"

namespace {

using devicetest::Ref;
using devicetest::Render;

INSTANTIATE_TEST_SUITE_P(Rgb, Render, ::testing::Values(&IID_IDirect3DRGBDevice));

class RampRender : public devicetest::DeviceTest {
 protected:
  static constexpr int kW = 64, kH = 48;

  void SetUp() override {
    devicetest::DeviceTest::SetUp();
    setUpDevice(32, IID_IDirect3DRGBDevice, kW, kH);
  }

  std::uint32_t centre() { return core::readPixel(draw(), kW / 2, kH / 2); }
};

// The ramp device keeps the face's hue and quantises its brightness.
TEST_F(RampRender, RampDeviceQuantisesBrightness) {
  Ref<IDirect3DRMDevice3> rampDevice;
  GUID ramp = IID_IDirect3DRampDevice;
  ASSERT_EQ(rm->CreateDeviceFromSurface(&ramp, dd.get(), back.get(), 0, rampDevice.out()), D3DRM_OK);
  rampDevice->SetShades(3);  // levels 0, 0.5, 1
  viewport.reset();
  ASSERT_EQ(rm->CreateViewport(rampDevice.get(), camera.get(), 0, 0, kW, kH, viewport.out()), D3DRM_OK);
  viewport->SetField(1.0f);
  square(10, 4, 0xFFFF8000, D3DRMRENDER_FLAT);
  Ref<IDirect3DRMLight> ambient;
  ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.6f, 0.3f, 0.0f, ambient.out()), D3DRM_OK);  // grey 0.3
  ASSERT_EQ(scene->AddLight(ambient.get()), D3DRM_OK);
  EXPECT_EQ(centre(), 0x804000u);  // 0.3 rounds to the 0.5 level
}

}  // namespace
