// Each demo scene rendered once through SetUpRenderContext and RenderFrame into a 128x96
// window on a 32-bit desktop, and compared with tests/golden/scene_<name>.png.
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

LRESULT CALLBACK mainLikeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_CLOSE:
      return 0;
    case WM_SIZE:
      OnSize(wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ACTIVATEAPP:
      OnActivateApp(wParam);
      return 0;
  }
  if (HandleInputMessage(window, message, wParam, lParam) == 1) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

int largestChannelDifference(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    largest = std::max(largest, d);
  }
  return largest;
}

// Where the test program started, before the scratch directory: failure pictures go there.
const std::filesystem::path& startDirectory() {
  static const std::filesystem::path start = std::filesystem::current_path();
  return start;
}
[[maybe_unused]] const bool kStartDirectoryTaken = !startDirectory().empty();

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
  const std::string golden = std::string(LUMIVEX_SOURCE_DIR) + "/tests/golden/scene_" + c.name + ".png";
  if (const char* update = std::getenv("LUMIVEX_UPDATE_GOLDEN"); update && std::strcmp(update, "1") == 0) {
    if (!testsupport::writePng(golden, actual, kWidth, kHeight))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  std::vector<std::uint32_t> expected;
  int w = 0, h = 0;
  if (!testsupport::readPng(golden, expected, w, h)) return ::testing::AssertionFailure() << "cannot read " << golden;
  if (w != kWidth || h != kHeight)
    return ::testing::AssertionFailure() << golden << " is " << w << "x" << h << ", not " << kWidth << "x" << kHeight;

  int differing = 0, largest = 0, firstX = -1, firstY = -1;
  std::vector<std::uint32_t> difference(actual.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    int d = largestChannelDifference(actual[i], expected[i]);
    largest = std::max(largest, d);
    std::uint32_t amplified = std::uint32_t(std::min(255, d * 16));
    difference[i] = amplified << 16 | amplified << 8 | amplified;
    if (d > c.maxChannel && differing++ == 0) {
      firstX = int(i) % kWidth;
      firstY = int(i) / kWidth;
    }
  }
  double share = double(differing) / double(actual.size());
  if (share <= c.maxShare) return ::testing::AssertionSuccess();

  const std::filesystem::path dir = startDirectory() / "render-failures";
  std::filesystem::create_directories(dir);
  const std::string stem = (dir / ("scene_" + std::string(c.name))).string();
  testsupport::writePng(stem + "-actual.png", actual, kWidth, kHeight);
  testsupport::writePng(stem + "-expected.png", expected, kWidth, kHeight);
  testsupport::writePng(stem + "-difference.png", difference, kWidth, kHeight);
  std::size_t first = std::size_t(firstY) * kWidth + std::size_t(firstX);
  return ::testing::AssertionFailure() << c.name << ": " << differing << " pixels differ by more than " << c.maxChannel
                                       << " (largest channel difference " << largest << "), first at (" << firstX
                                       << ", " << firstY << "): " << hex(actual[first]) << " instead of "
                                       << hex(expected[first]) << "; pictures in " << dir.string();
}

class SceneImageTest : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch_.path() / "data");
    for (const char* name : {"tree0.bmp", "env3.bmp", "earth.bmp", "chrome.bmp"})
      std::filesystem::copy_file(std::filesystem::path(LUMIVEX_SOURCE_DIR) / "resources/data" / name,
                                 scratch_.path() / "data" / name);
    pt::resetWindowSystem();
    pt::resetInstruments();
    pt::ScriptedDisplay display;
    display.desktop = {640, 480, 32, 60};
    display.resolutions = {{640, 480, 32, 60}};
    pt::scriptDisplays({display});
    pt::scriptDrivers({pt::standardDriver()});
    ASSERT_EQ(BuildDeviceCatalogue(), 1);
    ASSERT_GE(DeviceCatalogue.deviceCount, 1);

    std::memset(&RenderContext, 0, sizeof RenderContext);
    InputState = InputStateRecord{{}, 0, 0, -1, -1};
    FrameCounter = FrameCounterRecord{};
    commonSetUpDone = 0;

    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainLikeProc;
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
};

TEST_P(SceneImageTest, FirstFrameMatchesReference) {
  const SceneCase& c = GetParam();
  SceneId = c.sceneId;
  ASSERT_EQ(SetUpRenderContext(window_, 0, 0, 0), 1);
  ASSERT_EQ(RenderContext.width, kWidth);
  ASSERT_EQ(RenderContext.height, kHeight);
  RenderFrame();

  // The overlay of the first frame reads 0.00 and must fit in the masked corner.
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
  std::vector<std::uint32_t> actual(shown.pixels.size());
  int green = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::uint32_t p = shown.at(x, y);
      if (inMask(x, y)) {
        if (p == 0x00FF00) ++green;
        p = kMaskColour;
      }
      actual[std::size_t(y) * kWidth + std::size_t(x)] = p;
    }
  EXPECT_GT(green, 20) << "no green overlay text in the corner";
  // The corner away from the overlay and the objects shows the scene background.
  EXPECT_EQ(shown.at(kWidth - 1, kHeight - 1), kBackground);

  EXPECT_TRUE(matchesReference(c, actual));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneImageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

}  // namespace
