#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/rm/rm_fixture.h"

namespace rmtest {
namespace {

using RenderedFrameTest = RenderCoreTest;

constexpr std::uint32_t kBackground = 0x00201820u;

// One windowed frame of the wireframe cube as the window shows it. With
// LUMIVEX_PICTURE_DIR set, the picture is also written there as rm_scene0.png for a look.
TEST_F(RenderedFrameTest, WindowShowsTheCubeOnTheBackgroundWithTheCounterTopLeft) {
  HWND window = CreateWindowExA(0, "RmTest", "Lumivex", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  ASSERT_EQ(SetUpRenderContext(window, 0, 0, 0), 1);
  RenderFrame();
  RenderFrame();

  pt::Picture picture = pt::presentedPicture(window);
  if (const char* dir = std::getenv("LUMIVEX_PICTURE_DIR")) {
    EXPECT_TRUE(pt::writePng((std::filesystem::path(dir) / "rm_scene0.png").string(), picture));
  }
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 240);

  EXPECT_EQ(picture.at(319, 0), kBackground);
  EXPECT_EQ(picture.at(0, 239), kBackground);
  EXPECT_EQ(picture.at(319, 239), kBackground);
  EXPECT_EQ(picture.at(160, 120), kBackground);  // the cube is drawn as wires, its middle is open

  // The cube's edges: something other than the background around the middle.
  int edges = 0;
  for (int y = 60; y < 180; ++y)
    for (int x = 80; x < 240; ++x)
      if (picture.at(x, y) != kBackground) ++edges;
  EXPECT_GT(edges, 100);

  int green = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 100; ++x)
      if (picture.at(x, y) == 0x0000FF00u) ++green;
  EXPECT_GT(green, 10);
}

}  // namespace
}  // namespace rmtest
