// Each demo scene rendered once through SetUpRenderContext and RenderFrame into a 128x96
// window on a 32-bit desktop: first probed at pixels whose colour follows from the scene
// and the lighting rules, then compared with tests/golden/scene_<name>.png.
//
// The FPS overlay is drawn with a host font, so its corner is masked: the test checks that
// the overlay is there and fits the mask, then paints the mask one flat colour in both
// pictures. LUMIVEX_UPDATE_GOLDEN=1 rewrites the references; open every rewritten file
// before committing it.
//
// Tolerances (a pixel differs when a channel is off by more than the first figure; the test
// fails when more than the second share of pixels differ):
//
//   scene      channel  share  why
//   cube       0        0      unlit white lines on a cleared background: exact
//   solids     2        0.5%   lit, Gouraud-shaded and blended: rounding of light sums and
//                              alpha may move by a step; edge pixels decided by sub-pixel
//                              coverage may flip
//   materials  2        0.5%   lit with specular highlights: as above
//   textures   2        0.5%   bilinear, mip-mapped texels and blending: as above
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "devices/device_catalogue.h"
#include "diag/error_log.h"
#include "platform/testing.h"
#include "platform/winuser.h"
#include "rm/frame_loop.h"
#include "rm/input.h"
#include "rm/render_context.h"
#include "rm/window_events.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"
#include "tests/support/demo_platform.h"
#include "tests/support/golden.h"
#include "tests/support/png.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace pt = platform::testing;

constexpr int kWidth = 128;
constexpr int kHeight = 96;
// The overlay's corner: "FPS: 0.00" in the surface DC's bold 16-pixel font must fit.
constexpr int kMaskWidth = 88;
constexpr int kMaskHeight = 22;
constexpr std::uint32_t kMaskColour = 0xFF00FF;
constexpr std::uint32_t kBackground = 0x201820;

bool inMask(int x, int y) { return x < kMaskWidth && y < kMaskHeight; }

struct SceneCase {
  int sceneId;
  const char* name;
  int maxChannel;
  double maxShare;
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

const SceneCase kCases[] = {
    {0, "cube", 0, 0.0},
    {1, "solids", 2, 0.005},
    {2, "materials", 2, 0.005},
    {3, "textures", 2, 0.005},
};

std::string hex(std::uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << std::setw(6) << std::setfill('0') << v;
  return s.str();
}

::testing::AssertionResult matchesReference(const SceneCase& c, const std::vector<std::uint32_t>& actual) {
  return testsupport::matchesGolden(std::string("scene_") + c.name, actual, kWidth, kHeight, c.maxChannel, c.maxShare,
                                    testsupport::failurePictures("render-failures"));
}

class SceneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::stageBitmaps(std::filesystem::path(LUMIVEX_SOURCE_DIR) / "resources/data", scratch_.path());
    ASSERT_TRUE(testsupport::startDemoPlatform());

    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = testsupport::coreWindowProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "SceneImages";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    window_ = CreateWindowExA(0, "SceneImages", "Lumivex", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
  }

  void TearDown() override {
    TearDownRenderContext();
    DestroyScene();
    if (ChromeWrap) ChromeWrap->Release();
    ChromeWrap = nullptr;
    if (ChromeMesh) ChromeMesh->Release();
    ChromeMesh = nullptr;
    SceneId = 0;
    CloseLog();
    pt::resetInstruments();
    pt::resetDrivers();
    pt::resetWindowSystem();
  }

  testsupport::ScratchDirectory scratch_;
  HWND window_ = nullptr;

  // The first frame of a scene as the window shows it, the overlay corner painted over
  // once the overlay has been checked: it reads 0.00, fits the mask and is drawn.
  void firstFrame(int sceneId, std::vector<std::uint32_t>& picture) {
    SceneId = sceneId;
    ASSERT_EQ(SetUpRenderContext(window_, 0, 0, 0), 1);
    ASSERT_EQ(RenderContext.width, kWidth);
    ASSERT_EQ(RenderContext.height, kHeight);
    RenderFrame();

    ASSERT_STREQ(FrameCounter.fpsText, "FPS: 0.00");
    HDC dc = nullptr;
    ASSERT_EQ(RenderContext.backBuffer->GetDC(&dc), DD_OK);
    SIZE extent{0, 0};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, FrameCounter.fpsText, int(std::strlen(FrameCounter.fpsText)), &extent));
    RenderContext.backBuffer->ReleaseDC(dc);
    EXPECT_GT(extent.cx, 0);
    EXPECT_LE(extent.cx, kMaskWidth);
    EXPECT_LE(extent.cy, kMaskHeight);

    pt::Picture shown = pt::presentedPicture(window_);
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    picture.assign(shown.pixels.size(), 0);
    int green = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::uint32_t p = shown.at(x, y);
        if (inMask(x, y)) {
          if (p == 0x00FF00) ++green;
          p = kMaskColour;
        }
        picture[std::size_t(y) * kWidth + std::size_t(x)] = p;
      }
    EXPECT_GT(green, 20) << "no green overlay text in the corner";
  }
};

class SceneImageTest : public SceneRenderTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SceneImageTest, FirstFrameMatchesReference) {
  const SceneCase& c = GetParam();
  std::vector<std::uint32_t> actual;
  ASSERT_NO_FATAL_FAILURE(firstFrame(c.sceneId, actual));
  // The corner away from the overlay and the objects shows the scene background.
  EXPECT_EQ(actual.back(), kBackground);
  EXPECT_TRUE(matchesReference(c, actual));
}


INSTANTIATE_TEST_SUITE_P(Scenes, SceneImageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

// Probes first: what each scene must show, whatever the reference holds.

// Where a point of the scene lands from the starting camera at (0, 0, -50), with the field
// of 1.0 spread over half the width.
struct Pixel {
  int x, y;
};
Pixel project(float x, float y, float z) {
  float scale = (kWidth / 2.0f) / (z + 50.0f);
  return {int(kWidth / 2.0f + x * scale), int(kHeight / 2.0f - y * scale)};
}

std::uint32_t at(const std::vector<std::uint32_t>& picture, Pixel p) {
  return picture[std::size_t(p.y) * kWidth + std::size_t(p.x)];
}
int red(std::uint32_t c) { return int(c >> 16 & 0xFF); }
int green(std::uint32_t c) { return int(c >> 8 & 0xFF); }
int blue(std::uint32_t c) { return int(c & 0xFF); }

class ScenePixelTest : public SceneRenderTest {};

TEST_F(ScenePixelTest, CubeIsUnlitWhiteLinesOnTheBackground) {
  std::vector<std::uint32_t> picture;
  ASSERT_NO_FATAL_FAILURE(firstFrame(0, picture));
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (inMask(int(i % kWidth), int(i / kWidth))) continue;
    ASSERT_TRUE(picture[i] == kBackground || picture[i] == 0xFFFFFF)
        << hex(picture[i]) << " at (" << i % kWidth << ", " << i / kWidth << ")";
  }
  // Row through the middle: the front square's sides (x = +-5 at z = -5) and the back
  // square's (z = 5) are drawn; the inside stays empty.
  const int row = kHeight / 2;
  auto whiteBetween = [&](int from, int to) {
    for (int x = from; x <= to; ++x)
      if (picture[std::size_t(row) * kWidth + std::size_t(x)] == 0xFFFFFF) return true;
    return false;
  };
  EXPECT_TRUE(whiteBetween(project(-5, 0, -5).x - 1, project(-5, 0, 5).x + 1));
  EXPECT_TRUE(whiteBetween(project(5, 0, 5).x - 1, project(5, 0, -5).x + 1));
  EXPECT_EQ(at(picture, project(0, 0, -5)), kBackground);
}

TEST_F(ScenePixelTest, SolidsAreTranslucentCyanShadedFromTheLight) {
  std::vector<std::uint32_t> picture;
  ASSERT_NO_FATAL_FAILURE(firstFrame(1, picture));
  // The ellipsoid's front faces the light head-on: ambient 0.3 plus diffuse 1.0 saturate
  // full cyan, blended at alpha 200 over the background 0x201820.
  std::uint32_t face = at(picture, project(-20, 0, -2.5f));
  auto blend = [](int source, int background) { return (source * 200 + background * 55 + 127) / 255; };
  EXPECT_NEAR(red(face), blend(0x00, 0x20), 1) << hex(face);
  EXPECT_NEAR(green(face), blend(0xFF, 0x18), 1) << hex(face);
  EXPECT_NEAR(blue(face), blend(0xFF, 0x20), 1) << hex(face);
  // The cone's apex normal points straight up, away from the light: Gouraud shading runs
  // from dark near the apex to bright near the base.
  std::uint32_t nearApex = at(picture, project(0, 7, -1.5f));
  std::uint32_t nearBase = at(picture, project(0, -8, -9));
  EXPECT_LT(green(nearApex) + 40, green(nearBase)) << hex(nearApex) << " " << hex(nearBase);
  // Each of the three solids is drawn at its place.
  for (float x : {-20.0f, 0.0f, 20.0f}) EXPECT_NE(at(picture, project(x, 0, -5)), kBackground) << x;
}

TEST_F(ScenePixelTest, MaterialSpheresGlowGreenBelowAndShowRedHighlightsAbove) {
  std::vector<std::uint32_t> picture;
  ASSERT_NO_FATAL_FAILURE(firstFrame(2, picture));
  int highlightPixels[3] = {0, 0, 0};
  for (int column = 0; column < 3; ++column) {
    float x = -10.0f + 10.0f * float(column);
    // Lower row: emissive green 0.9 plus ambient 0.3 saturates green everywhere on it.
    std::uint32_t lower = at(picture, project(x, 0, -5));
    EXPECT_EQ(green(lower), 255) << column << " " << hex(lower);
    // Upper row: neither the dark-blue face colour nor the red specular carries green, so
    // green is the ambient light's 0.3 alone all over the sphere; red comes from the highlight.
    // Inside the disc: 3.5 of the radius 5 around the projected centre.
    Pixel centre = project(x, 10, 0);
    int radius = int(3.5f * (kWidth / 2.0f) / 50.0f);
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        if (dx * dx + dy * dy > radius * radius) continue;
        std::uint32_t c = at(picture, {centre.x + dx, centre.y + dy});
        EXPECT_NEAR(green(c), 77, 1) << column << " (" << dx << ", " << dy << ") " << hex(c);
        EXPECT_GE(blue(c), green(c)) << column << " (" << dx << ", " << dy << ") " << hex(c);
        if (red(c) > 200) ++highlightPixels[column];
      }
  }
  // Powers 5, 10, 30 from left to right: the highlight narrows.
  EXPECT_GT(highlightPixels[0], highlightPixels[1]);
  EXPECT_GT(highlightPixels[1], highlightPixels[2]);
  EXPECT_GT(highlightPixels[2], 0);
}

TEST_F(ScenePixelTest, TexturedObjectsStandApartAndTheChromePlateIsClippedAtTheCamera) {
  std::vector<std::uint32_t> picture;
  ASSERT_NO_FATAL_FAILURE(firstFrame(3, picture));
  // The plate's centre is the camera's position: drawn unclipped it would cover the view.
  for (Pixel p : {Pixel{0, kHeight - 1}, Pixel{kWidth - 1, kHeight - 1}, Pixel{kWidth - 1, kMaskHeight},
                  Pixel{0, kMaskHeight}, Pixel{kWidth / 2, kHeight - 4}})
    EXPECT_EQ(at(picture, p), kBackground) << p.x << ", " << p.y;
  // The cube, the cylinder and the sphere at x = -25, 0, 25; the cube's texture is tinted green.
  std::uint32_t cube = at(picture, project(-25, 0, -7.5f));
  EXPECT_GT(green(cube), red(cube)) << hex(cube);
  EXPECT_GT(green(cube), blue(cube)) << hex(cube);
  EXPECT_NE(at(picture, project(0, 0, -7.5f)), kBackground);
  EXPECT_NE(at(picture, project(25, 0, -7.5f)), kBackground);
  // Between the objects the background shows.
  EXPECT_EQ(at(picture, project(-12.5f, 0, 0)), kBackground);
  EXPECT_EQ(at(picture, project(12.5f, 0, 0)), kBackground);
}

}  // namespace
