// The hardware device where the host can make an OpenGL context without a display (SDL's
// offscreen driver over EGL): its catalogue entry, the four demo scenes against the
// software RGB device, GetDC text, Lock, lost surfaces and faults. Skipped, saying why,
// where no context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gl/gl.h"
#include "platform/testing/ddraw.h"
#include "tests/platform/raster/canvas.h"
#include "tests/platform/retained/demo_scene_fixture.h"
#include "tests/platform/retained/render_rules.h"

// Under LeakSanitizer: Mesa's driver leaves a few allocations at exit and is unloaded
// before the check runs, so they cannot be suppressed by name. Our own objects are
// counted by the live-object check of every test instead.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

using devicetest::Ref;
using devicetest::Render;
namespace pt = platform::testing;

class HardwareDevice : public devicetest::DemoSceneTest {
 protected:
  void SetUp() override {
    devicetest::DemoSceneTest::SetUp();
    liveAtStart_ = pt::liveObjectsTotal();
    if (!gl::available()) GTEST_SKIP() << "no OpenGL context can be made here (SDL video driver "
                                       << (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default")
                                       << ")";
  }

  void TearDown() override {
    pt::resetInstruments();
    releaseDemo();
    releaseDevice();
    EXPECT_EQ(pt::liveObjectsTotal(), liveAtStart_) << pt::liveObjectsReport();
    devicetest::DemoSceneTest::TearDown();
  }

  int liveAtStart_ = 0;

  // The picture as Lock gives it: for the hardware device, read back from the card.
  std::vector<std::uint32_t> lockedPicture() {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    void* memory = nullptr;
    EXPECT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, &memory), DD_OK);
    if (!memory) return {};
    core::PixelBuffer view{static_cast<std::uint8_t*>(memory), int(desc.dwWidth), int(desc.dwHeight),
                           int(desc.lPitch), core::PixelFormat::Xrgb8888};
    std::vector<std::uint32_t> out = rastertest::pixelsOf(view);
    EXPECT_EQ(back->Unlock(memory), DD_OK);
    return out;
  }

  // A few frames of a scene on one device, the device released after.
  std::vector<std::uint32_t> sceneOn(const GUID& guid, int id, D3DRMTEXTUREQUALITY quality) {
    setUpDemo(32, guid);
    device->SetTextureQuality(quality);
    renderScene(id);
    for (int frame = 0; frame < 2; ++frame) draw();  // the chrome wrap follows the camera
    std::vector<std::uint32_t> picture = lockedPicture();
    releaseDemo();
    releaseDevice();
    return picture;
  }
};

TEST_F(HardwareDevice, IsListedAfterTheSoftwareDevicesAsAnRgbHardwareDevice) {
  pt::ScriptedDriver driver = pt::standardDriver();
  ASSERT_EQ(driver.devices.size(), 3u);
  const pt::ScriptedDevice& hardware = driver.devices.back();
  EXPECT_TRUE(hardware.guid == IID_IDirect3DHALDevice);
  EXPECT_EQ(hardware.name, "Hardware Acceleration");
  EXPECT_EQ(hardware.hardware.dcmColorModel, D3DCOLOR_RGB);
  EXPECT_NE(hardware.hardware.dwDeviceZBufferBitDepth & DDBD_24, 0u);
  EXPECT_EQ(driver.devices[0].hardware.dcmColorModel, 0u);
  // The card's figure, within what the mode budget's signed arithmetic can hold.
  EXPECT_GT(driver.hardwareVidMemFree, 0u);
  EXPECT_LE(driver.hardwareVidMemFree, 1u << 30);
}

// Blending, sorting, culling, wireframe and lighting give the hardware device the very
// values the RGB device gives.
INSTANTIATE_TEST_SUITE_P(Hardware, Render, ::testing::Values(&IID_IDirect3DHALDevice));

struct SceneCase {
  const char* name;
  int scene;
  D3DRMTEXTUREQUALITY quality;
  int maxChannel;   // a channel off by more than this counts as a differing pixel
  double maxShare;  // share of differing pixels allowed
};

class HardwareScenes : public HardwareDevice, public ::testing::WithParamInterface<SceneCase> {};

// Both devices get the same lit, clipped vertices; what may differ is the rounding of
// interpolated colours (a step of 1 or 2), where the card puts edge pixels and walks lines
// (its own sub-pixel grid), and its mip level choice (per 2x2 pixels against ours every
// eight pixels), which moves texture detail. Seen on Mesa: the cube identical; solids and
// materials a few percent of pixels off by 1; wraps at each texture quality 0.02% to 0.4%
// of pixels off by more than 2 (point sampling the most: a sample on a texel border takes
// the neighbour). The shares allow about twice that; a wrong colour, face, texture or
// filter exceeds them.
TEST_P(HardwareScenes, LookLikeTheSoftwareRgbDevice) {
  const SceneCase& c = GetParam();
  std::vector<std::uint32_t> software = sceneOn(IID_IDirect3DRGBDevice, c.scene, c.quality);
  std::vector<std::uint32_t> hardware = sceneOn(IID_IDirect3DHALDevice, c.scene, c.quality);
  ASSERT_EQ(software.size(), hardware.size());
  ASSERT_FALSE(hardware.empty());
  int differing = 0, largest = 0, background = 0;
  for (std::size_t i = 0; i < software.size(); ++i) {
    const int d = rastertest::largestChannelDifference(software[i], hardware[i]);
    largest = std::max(largest, d);
    if (d > c.maxChannel) ++differing;
    if (hardware[i] == 0x201820u) ++background;
  }
  const double share = double(differing) / double(software.size());
  if (share > c.maxShare) {
    const std::filesystem::path dir = rastertest::failureDirectory();
    testsupport::writePng((dir / ("hardware-" + std::string(c.name) + ".png")).string(), hardware, kWidth, kHeight);
    testsupport::writePng((dir / ("software-" + std::string(c.name) + ".png")).string(), software, kWidth, kHeight);
    ADD_FAILURE() << differing << " pixels differ, largest channel difference " << largest << "; pictures in "
                  << dir.string();
  }
  // Not an empty frame that happens to agree: the scene covers part of the background.
  EXPECT_GT(background, int(software.size()) / 4);
  EXPECT_LT(background, int(software.size()));
}

INSTANTIATE_TEST_SUITE_P(Demo, HardwareScenes,
                         ::testing::Values(SceneCase{"cube", 0, D3DRMTEXTURE_LINEARMIPLINEAR, 0, 0.01},
                                           SceneCase{"solids", 1, D3DRMTEXTURE_LINEARMIPLINEAR, 2, 0.005},
                                           SceneCase{"materials", 2, D3DRMTEXTURE_LINEARMIPLINEAR, 2, 0.005},
                                           SceneCase{"wraps", 3, D3DRMTEXTURE_LINEARMIPLINEAR, 2, 0.01},
                                           SceneCase{"wraps_nearest", 3, D3DRMTEXTURE_NEAREST, 2, 0.01},
                                           SceneCase{"wraps_linear", 3, D3DRMTEXTURE_LINEAR, 2, 0.005},
                                           SceneCase{"wraps_mipnearest", 3, D3DRMTEXTURE_MIPNEAREST, 2, 0.005},
                                           SceneCase{"wraps_miplinear", 3, D3DRMTEXTURE_MIPLINEAR, 2, 0.005},
                                           SceneCase{"wraps_linearmipnearest", 3, D3DRMTEXTURE_LINEARMIPNEAREST, 2,
                                                     0.005}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame counter's way: text through GetDC on the back buffer. Opaque, its cell is
// black behind green glyphs; transparent, the frame shows between the glyphs. Either way
// the rest of the frame is untouched.
class HardwareText : public HardwareDevice, public ::testing::WithParamInterface<int> {};

TEST_P(HardwareText, DrawnThroughGetDcShowsOverTheFrame) {
  setUpDevice(32, IID_IDirect3DHALDevice);
  scene->SetSceneBackground(0x00FF00FF);
  draw();  // read back through Lock: a picture of the frame before lies in memory
  scene->SetSceneBackground(0x00336699);
  ASSERT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);  // as a frame is drawn: no Lock
  ASSERT_EQ(device->Update(), D3DRM_OK);
  HDC dc = nullptr;
  ASSERT_EQ(back->GetDC(&dc), DD_OK);
  SetBkMode(dc, GetParam());
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextColor(dc, RGB(0, 255, 0));
  ASSERT_TRUE(TextOutA(dc, 2, 3, "FPS: 12.34", 10));
  SIZE box{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "FPS: 12.34", 10, &box));
  ASSERT_EQ(back->ReleaseDC(dc), DD_OK);
  std::vector<std::uint32_t> picture = lockedPicture();
  ASSERT_EQ(picture.size(), std::size_t(kWidth * kHeight));
  const std::uint32_t behind = GetParam() == OPAQUE ? 0x000000u : 0x336699u;
  int glyph = 0, between = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = picture[std::size_t(y * kWidth + x)];
      if (x >= 2 && x < 2 + box.cx && y >= 3 && y < 3 + box.cy) {
        glyph += p == 0x00FF00u;
        between += p == behind;
      } else {
        ASSERT_EQ(p, 0x336699u) << "frame changed at " << x << ", " << y;
      }
    }
  EXPECT_GT(glyph, 20);
  EXPECT_GT(between, box.cx * box.cy / 3);
}

INSTANTIATE_TEST_SUITE_P(BackgroundModes, HardwareText, ::testing::Values(OPAQUE, TRANSPARENT),
                         [](const auto& info) { return std::string(info.param == OPAQUE ? "Opaque" : "Transparent"); });

TEST_F(HardwareDevice, LockReadsAndWritesThePictureOnTheCard) {
  setUpDevice(32, IID_IDirect3DHALDevice);
  // The device's surfaces say where they now live.
  for (IDirectDrawSurface* surface : {back.get(), depth.get()}) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY), DDSCAPS_VIDEOMEMORY);
  }
  scene->SetSceneBackground(0x00102030);
  draw();
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  void* memory = nullptr;
  ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, &memory), DD_OK);
  auto* row = static_cast<std::uint32_t*>(memory);
  EXPECT_EQ(row[5] & 0xFFFFFFu, 0x102030u);
  row[5] = 0x00ABCDEF;
  ASSERT_EQ(back->Unlock(memory), DD_OK);
  std::vector<std::uint32_t> picture = lockedPicture();
  ASSERT_GT(picture.size(), 6u);
  EXPECT_EQ(picture[5], 0xABCDEFu);
  EXPECT_EQ(picture[6], 0x102030u);
  // A z-buffer on the card has no memory to lock.
  void* z = nullptr;
  EXPECT_EQ(depth->Lock(nullptr, nullptr, DDLOCK_WAIT, &z), DDERR_UNSUPPORTED);
}

// The windowed present: a buffer swap into the window; where the card cannot show there,
// the picture comes down and reaches the window the memory way.
TEST_F(HardwareDevice, AWindowTheCardCannotShowInGetsThePictureFromMemory) {
  setUpDevice(32, IID_IDirect3DHALDevice);
  Ref<IDirectDrawSurface> primary;
  windowedPrimary(dd.get(), primary);
  scene->SetSceneBackground(0x00FF00FF);
  draw();  // read back through Lock: a picture of the frame before lies in memory
  scene->SetSceneBackground(0x00336699);
  ASSERT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
  ASSERT_EQ(device->Update(), D3DRM_OK);
  RECT dest{kWindowX, kWindowY, kWindowX + kWidth, kWindowY + kHeight};
  EXPECT_EQ(primary->Blt(&dest, back.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  pt::failCall("OpenGL present", 1, E_FAIL);
  EXPECT_EQ(primary->Blt(&dest, back.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  pt::Picture shown = pt::clientPicture(window);
  ASSERT_GT(shown.width, 10);
  ASSERT_GT(shown.height, 10);
  EXPECT_EQ(shown.pixels[std::size_t(10 * shown.width + 10)] & 0xFFFFFFu, 0x336699u);
}

TEST_F(HardwareDevice, LostSurfacesComeBackClearedOnRestore) {
  setUpDevice(32, IID_IDirect3DHALDevice);
  scene->SetSceneBackground(0x00102030);
  draw();
  pt::loseSurfaces();
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  void* memory = nullptr;
  EXPECT_EQ(back->Lock(nullptr, nullptr, DDLOCK_WAIT, &memory), DDERR_SURFACELOST);
  EXPECT_EQ(back->Restore(), DD_OK);
  EXPECT_EQ(depth->Restore(), DD_OK);
  std::vector<std::uint32_t> picture = lockedPicture();
  ASSERT_FALSE(picture.empty());
  EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](std::uint32_t p) { return p == 0; }));
  draw();
  EXPECT_EQ(lockedPicture()[0], 0x102030u);
}

// Each fault at set-up is the result of CreateDeviceFromSurface, which the rendering core
// logs with its error text; nothing is left half made.
struct SetUpFault {
  const char* operation;
  HRESULT expected;
};

class HardwareSetUpFaults : public HardwareDevice, public ::testing::WithParamInterface<SetUpFault> {};

TEST_P(HardwareSetUpFaults, FailTheDeviceCreationAndLeaveNothingBehind) {
  setUpDevice(32, IID_IDirect3DRGBDevice);
  const int devices = pt::liveObjects("IDirect3DRMDevice3");
  pt::failCall(GetParam().operation, 1, E_FAIL);
  GUID hal = IID_IDirect3DHALDevice;
  Ref<IDirect3DRMDevice3> made;
  EXPECT_EQ(rm->CreateDeviceFromSurface(&hal, dd.get(), back.get(), 0, made.out()), GetParam().expected);
  EXPECT_FALSE(made);
  EXPECT_EQ(pt::liveObjects("IDirect3DRMDevice3"), devices);
  // The software device still takes the same back buffer.
  pt::clearFaults();
  GUID rgb = IID_IDirect3DRGBDevice;
  EXPECT_EQ(rm->CreateDeviceFromSurface(&rgb, dd.get(), back.get(), 0, made.out()), D3DRM_OK);
}

INSTANTIATE_TEST_SUITE_P(Faults, HardwareSetUpFaults,
                         ::testing::Values(SetUpFault{"host OpenGL context", DDERR_NO3D},
                                           SetUpFault{"OpenGL shader build", D3DRMERR_BADDEVICE}),
                         [](const auto& info) {
                           return std::string(info.param.expected == DDERR_NO3D ? "NoContext" : "ShadersRefused");
                         });

// A reset context: the card's surfaces are lost for good and say so; nothing crashes.
TEST_F(HardwareDevice, ALostContextLosesTheSurfacesForGood) {
  setUpDevice(32, IID_IDirect3DHALDevice);
  draw();
  pt::failEveryCall("OpenGL context lost", E_FAIL);
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->Restore(), DDERR_NO3D);
  HDC dc = nullptr;
  EXPECT_EQ(back->GetDC(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
  EXPECT_EQ(viewport->Render(scene.get()), D3DRM_OK);
  pt::clearFaults();
  EXPECT_EQ(back->IsLost(), DD_OK);
}

}  // namespace
