/*
 * Drives RenderFrame and DrawFrameCounter against a render context built by the fixture and reads
 * the outcome from the globals RenderContext, InputState and FrameCounter and from the journal of
 * platform calls. The first group settles when a frame is drawn and how it is presented; the
 * second covers the figure worked out every 20 frames. Clock, surface losses and call failures are
 * planted through the platform's testing functions, and a plant must come before the call it is
 * meant to affect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/rm/rm_fixture.h"

namespace rmtest {
namespace {

// Table rows print as their names.
template <typename Case>
  requires requires(const Case& c) { c.name; }
// Test names are also made from this output, so the names in one table must be unique and hold
// only letters, digits and underscores.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

using FrameLoopTest = RenderCoreTest;

// ---- when a frame is rendered -------------------------------------------------------------

struct SkipCase {
  const char* name;
  // With ready 0 the context is torn down and the other three values are not applied.
  int ready, active, minimised, paused;
};

class SkippedFrame : public RenderCoreTest, public ::testing::WithParamInterface<SkipCase> {};

// Not even the surface check runs: lost surfaces stay lost, nothing is counted or presented.
TEST_P(SkippedFrame, MakesNoPlatformCallAtAll) {
  ASSERT_EQ(setUpWindowed(), 1);
  const SkipCase& c = GetParam();
  if (!c.ready) {
    TearDownRenderContext();
  } else {
    RenderContext.active = c.active;
    RenderContext.minimised = c.minimised;
    RenderContext.paused = c.paused;
  }
  // A held key, a mouse delta and lost surfaces are planted so that a frame which ran even partly
  // would leave a trace.
  InputState.keys[VK_UP] = 1;
  InputState.mouseDeltaX = 5;
  pt::loseSurfaces();
  // Started after the set-up and the surface loss, so the journal can hold only what RenderFrame
  // does.
  pt::startJournal();
  RenderFrame();
  EXPECT_TRUE(pt::journal().empty());
  EXPECT_EQ(FrameCounter.frameCount, 0u);
  EXPECT_EQ(InputState.mouseDeltaX, 5);
  // After a teardown there is no primary surface or camera left to ask.
  if (c.ready) {
    EXPECT_EQ(RenderContext.primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_NEAR(cameraPosition().z, -50.0f, 1e-4);
  }
}

// Each row departs from a drawable state in one flag only, so each flag must stop the frame by
// itself.
INSTANTIATE_TEST_SUITE_P(Flags, SkippedFrame,
                         ::testing::Values(SkipCase{"NotReady", 0, 1, 0, 0}, SkipCase{"Inactive", 1, 0, 0, 0},
                                           SkipCase{"Minimised", 1, 1, 1, 0}, SkipCase{"Paused", 1, 1, 0, 1}),
                         ::testing::PrintToStringParamName());

TEST_F(FrameLoopTest, WindowedFrameIsBlittedAndTheInputApplied) {
  ASSERT_EQ(setUpWindowed(), 1);
  InputState.keys[VK_UP] = 1;
  pt::startJournal();
  RenderFrame();
  // Filtering for both names also catches a frame presented twice or by the wrong call.
  EXPECT_EQ(journalWith({"Blt", "Flip"}), std::vector<std::string>{"Blt"});
  EXPECT_EQ(FrameCounter.frameCount, 1u);
  // One frame with Up held moves the camera one unit forward from its start at z = -50.
  EXPECT_NEAR(cameraPosition().z, -49.0f, 1e-4);
}

TEST_F(FrameLoopTest, FullScreenFrameIsFlipped) {
  ASSERT_EQ(setUpFullScreen(), 1);
  pt::startJournal();
  RenderFrame();
  EXPECT_EQ(journalWith({"Blt", "Flip"}), std::vector<std::string>{"Flip"});
}

TEST_F(FrameLoopTest, LostSurfacesAreRestoredBeforeDrawing) {
  ASSERT_EQ(setUpFullScreen(), 1);
  pt::loseSurfaces();
  RenderFrame();
  EXPECT_EQ(RenderContext.primary->IsLost(), DD_OK);
  EXPECT_EQ(RenderContext.backBuffer->IsLost(), DD_OK);
  EXPECT_EQ(RenderContext.zBuffer->IsLost(), DD_OK);
}

// ---- the frame counter ------------------------------------------------------------------------

class FrameCounterTest : public RenderCoreTest {
 protected:
  void SetUp() override {
    RenderCoreTest::SetUp();
    // The counter draws its text on the back buffer, which the context provides.
    ASSERT_EQ(setUpWindowed(), 1);
  }
  // Draws frames until the count reaches `frames` short of the next period end.
  static void drawUntilBefore20th() {
    while (FrameCounter.frameCount != 19) DrawFrameCounter();
  }
};

TEST_F(FrameCounterTest, FirstNineteenFramesShowZero) {
  for (int frame = 1; frame <= 19; ++frame) {
    DrawFrameCounter();
    EXPECT_STREQ(FrameCounter.fpsText, "FPS: 0.00") << frame;
  }
  EXPECT_EQ(FrameCounter.frameCount, 19u);
}

TEST_F(FrameCounterTest, TwentiethFrameMeasuresFromTimerStartAndFortiethFromThePeriod) {
  drawUntilBefore20th();
  pt::startClockAt(10000);
  // The period start is still 0, so 20 frames in 10000 ms give 20 * 1000 / 10000 = 2.00.
  DrawFrameCounter();
  EXPECT_STREQ(FrameCounter.fpsText, "FPS: 2.00");
  EXPECT_EQ(FrameCounter.frameCount, 0u);
  // The clock runs on from the value it was set to, so the new start may be slightly later than
  // 10000.
  EXPECT_GE(FrameCounter.periodStart, 10000u);

  drawUntilBefore20th();
  EXPECT_STREQ(FrameCounter.fpsText, "FPS: 2.00");
  // Set relative to the recorded start: 20 frames in 4000 ms give 5.00.
  pt::startClockAt(FrameCounter.periodStart + 4000);
  DrawFrameCounter();
  EXPECT_STREQ(FrameCounter.fpsText, "FPS: 5.00");
}

TEST_F(FrameCounterTest, PeriodAcrossTheTimerWrapIsMeasuredUnsigned) {
  drawUntilBefore20th();
  // The 32-bit unsigned difference 0x00000F00 - 0xFFFFF000 wraps to 0x1F00 = 7936, and 20000 /
  // 7936 = 2.52. A difference taken in a wider type would be negative.
  FrameCounter.periodStart = 0xFFFFF000u;
  pt::startClockAt(0x00000F00u);  // 7936 ms later
  DrawFrameCounter();
  EXPECT_STREQ(FrameCounter.fpsText, "FPS: 2.52");
}

// Twenty frames within one millisecond: the figure keeps its previous value.
TEST_F(FrameCounterTest, TwentyFramesInOneMillisecondKeepThePreviousFigure) {
  // The running clock may tick during the call, which spoils the attempt. Each retry plants the
  // figure and the start again, because the call overwrites them.
  for (int attempt = 0; attempt < 20; ++attempt) {
    drawUntilBefore20th();
    FrameCounter.framesPerSecond = 42.5;
    FrameCounter.periodStart = 5000;
    pt::startClockAt(5000);
    DrawFrameCounter();
    // The fresh read still at 5000 proves the first one was too.
    if (FrameCounter.periodStart == 5000u) break;
  }
  ASSERT_EQ(FrameCounter.periodStart, 5000u);
  // No time has elapsed, so there is nothing to divide by; 42.5 is exact in binary and can be
  // compared for equality.
  EXPECT_EQ(FrameCounter.framesPerSecond, 42.5);
  EXPECT_EQ(FrameCounter.frameCount, 0u);
  EXPECT_STREQ(FrameCounter.fpsText, "FPS: 42.50");
}

TEST_F(FrameCounterTest, SurvivesARebuild) {
  FrameCounter.frameCount = 7;
  FrameCounter.periodStart = 1234;
  FrameCounter.framesPerSecond = 42.5;
  // The counter's fields live outside the context, so neither the teardown nor the new set-up may
  // clear them.
  TearDownRenderContext();
  ASSERT_EQ(setUpWindowed(), 1);
  EXPECT_EQ(FrameCounter.frameCount, 7u);
  EXPECT_EQ(FrameCounter.periodStart, 1234u);
  EXPECT_EQ(FrameCounter.framesPerSecond, 42.5);
}

TEST_F(FrameCounterTest, BackBufferWithoutADeviceContextStillCounts) {
  DrawFrameCounter();
  // The marker shows whether the failing call still rewrote the text; the count must go from 1 to
  // 2 all the same.
  std::strcpy(FrameCounter.fpsText, "untouched");
  pt::failCall("IDirectDrawSurface::GetDC", 1, DDERR_CANTCREATEDC);
  DrawFrameCounter();
  EXPECT_EQ(FrameCounter.frameCount, 2u);
  EXPECT_STREQ(FrameCounter.fpsText, "untouched");
}

TEST_F(FrameCounterTest, TextStandsGreenOnBlackInTheTopLeftCorner) {
  DDBLTFX fill{sizeof(DDBLTFX), 0xFFFFFFFFu};
  // On a white buffer, black pixels can only come from the text's own background, and white just
  // outside the box shows that it ends there.
  ASSERT_EQ(RenderContext.backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), DD_OK);
  DrawFrameCounter();

  HDC dc = nullptr;
  ASSERT_EQ(RenderContext.backBuffer->GetDC(&dc), DD_OK);
  SIZE box{};
  GetTextExtentPoint32A(dc, FrameCounter.fpsText, static_cast<int>(std::strlen(FrameCounter.fpsText)), &box);
  // DirectDraw does not allow a Lock while a device context of the surface is held.
  RenderContext.backBuffer->ReleaseDC(dc);
  ASSERT_GT(box.cx, 10);
  ASSERT_GT(box.cy, 5);

  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  void* memory = nullptr;
  ASSERT_EQ(RenderContext.backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, &memory), DD_OK);
  auto pixel = [&](int x, int y) {
    // The pitch counts bytes, so the row is found before the cast to 32-bit pixels; the mask drops
    // the unused top byte.
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(memory) + y * desc.lPitch)[x] &
           0x00FFFFFFu;
  };
  int green = 0, black = 0, other = 0;
  for (int y = 0; y < box.cy; ++y)
    for (int x = 0; x < box.cx; ++x) {
      std::uint32_t p = pixel(x, y);
      if (p == 0x0000FF00u) ++green;
      else if (p == 0) ++black;
      else if ((p & 0x00FF00FFu) != 0) ++other;  // anything but a shade of green
    }
  std::uint32_t outside = pixel(box.cx + 2, box.cy + 2);
  RenderContext.backBuffer->Unlock(memory);
  EXPECT_GT(green, 10);
  EXPECT_GT(black, green);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(outside, 0x00FFFFFFu);
}

}  // namespace
}  // namespace rmtest
