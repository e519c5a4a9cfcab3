/*
 * Sends window events to the render context's handlers, by direct call or through the message
 * queue, and checks the flags in RenderContext and the journal of recorded calls. Most tests set
 * up a context, start the journal only then so that the set-up's own calls stay out of it, send
 * the events and read the result. A rebuild is recognised by its trace in the journal, not by a
 * flag. Painting depends on the window's real update region, so the paint tests arrange that
 * region before they call OnPaint.
 */
#include <gtest/gtest.h>

#include "tests/rm/rm_fixture.h"

namespace rmtest {
namespace {

// Table rows print as their names.
template <typename Case>
  requires requires(const Case& c) { c.name; }
// googletest finds this by argument-dependent lookup, and the constraint keeps it off types
// without a name member. PrintToStringParamName turns the output into the test's suffix, so names
// must be unique within a suite and hold only letters, digits and underscores.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

using WindowEventsTest = RenderCoreTest;

// Packs a size as WM_SIZE carries it, width in the low word and height in the high word: 200 by
// 150 becomes 0x009600C8. The casts keep only the low 16 bits of each.
LPARAM clientSize(int width, int height) { return MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)); }

// The order counts: a creation is accepted only after a destruction. A first set-up (create alone)
// or a plain teardown (destroy alone) therefore gives false.
bool rebuiltIn(const std::vector<std::string>& entries) {
  bool destroyed = false;
  for (const std::string& e : entries) {
    if (e == "Destroy IDirectDraw") destroyed = true;
    if (destroyed && e == "Create IDirectDraw") return true;
  }
  return false;
}

// GetUpdateRect returns zero when nothing is waiting to be painted. FALSE keeps the query itself
// from erasing the background.
bool updateRegionEmpty(HWND window) { return GetUpdateRect(window, nullptr, FALSE) == 0; }

// ---- the flag machine -------------------------------------------------------------------------

enum class Event { SizeZeroWidth, SizeZeroHeight, SizeSame, SizeNew, SizeNewHeight, ActivateApp0, ActivateApp1, PauseKey, OtherKey };

// The events run in order on one context, and the flags are compared once, after the last of them.
struct FlagCase {
  const char* name;
  int fullScreen;
  std::vector<Event> events;
  int active, minimised, paused;
  bool rebuilt;
};

class FlagMachine : public RenderCoreTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagMachine, FollowsTheEvents) {
  const FlagCase& c = GetParam();
  ASSERT_EQ(SetUpRenderContext(window_, c.fullScreen, 0, 1), 1);
  // Non-zero input beforehand makes the reset by a rebuild visible; without it the zero checks at
  // the end would pass by themselves.
  InputState.keys[VK_LEFT] = 1;
  InputState.mouseDeltaX = 9;
  pt::startJournal();
  for (Event e : c.events) {
    switch (e) {
      // One zero dimension is enough to count as minimised, so the other keeps its normal value
      // here and in the next case.
      case Event::SizeZeroWidth: OnSize(SIZE_MINIMIZED, clientSize(0, kClientHeight)); break;
      case Event::SizeZeroHeight: OnSize(SIZE_MINIMIZED, clientSize(kClientWidth, 0)); break;
      // The size is read when the event is sent, so "same" and "new" are relative to the context
      // as earlier events left it.
      case Event::SizeSame: OnSize(SIZE_RESTORED, clientSize(RenderContext.width, RenderContext.height)); break;
      case Event::SizeNew: OnSize(SIZE_RESTORED, clientSize(RenderContext.width + 8, RenderContext.height)); break;
      case Event::SizeNewHeight: OnSize(SIZE_RESTORED, clientSize(RenderContext.width, RenderContext.height - 1)); break;
      case Event::ActivateApp0: OnActivateApp(0); break;
      case Event::ActivateApp1: OnActivateApp(1); break;
      case Event::PauseKey: HandleInputMessage(window_, WM_KEYDOWN, VK_PAUSE, 0); break;
      case Event::OtherKey: HandleInputMessage(window_, WM_KEYDOWN, 'X', 0); break;
    }
  }
  EXPECT_EQ(RenderContext.ready, 1);
  EXPECT_EQ(RenderContext.active, c.active);
  EXPECT_EQ(RenderContext.minimised, c.minimised);
  EXPECT_EQ(RenderContext.paused, c.paused);
  EXPECT_EQ(rebuiltIn(pt::journal()), c.rebuilt);
  if (c.rebuilt) {
    EXPECT_EQ(InputState.keys[VK_LEFT], 0);
    EXPECT_EQ(InputState.mouseDeltaX, 0);
  }
}

using E = Event;
// Two rows show what ends a pause. PauseKey then SizeNew sends width + 8, which rebuilds and
// leaves paused at 0. PauseKey, SizeZeroWidth, SizeSame returns to the old size, so nothing is
// rebuilt and paused stays 1.
INSTANTIATE_TEST_SUITE_P(
    Events, FlagMachine,
    ::testing::Values(
        FlagCase{"ZeroWidthIsMinimised", 0, {E::SizeZeroWidth}, 1, 1, 0, false},
        FlagCase{"ZeroHeightIsMinimised", 0, {E::SizeZeroHeight}, 1, 1, 0, false},
        FlagCase{"RestoreToTheOldSizeWithoutRebuild", 0, {E::SizeZeroWidth, E::SizeSame}, 1, 0, 0, false},
        FlagCase{"NewSizeRebuildsAndEndsThePause", 0, {E::PauseKey, E::SizeNew}, 1, 0, 0, true},
        FlagCase{"NewHeightAloneRebuilds", 0, {E::SizeNewHeight}, 1, 0, 0, true},
        FlagCase{"RestoreToANewSizeRebuilds", 0, {E::SizeZeroHeight, E::SizeNew}, 1, 0, 0, true},
        FlagCase{"PauseSurvivesAMinimise", 0, {E::PauseKey, E::SizeZeroWidth, E::SizeSame}, 1, 0, 1, false},
        FlagCase{"DeactivationStops", 0, {E::ActivateApp0}, 0, 0, 0, false},
        FlagCase{"ReactivationResumes", 0, {E::ActivateApp0, E::ActivateApp1}, 1, 0, 0, false},
        FlagCase{"OtherKeyEndsThePause", 0, {E::PauseKey, E::OtherKey}, 1, 0, 0, false},
        FlagCase{"FullScreenIgnoresSizes", 1, {E::SizeZeroWidth, E::SizeNew}, 1, 0, 0, false},
        FlagCase{"FullScreenStillDeactivates", 1, {E::ActivateApp0}, 0, 0, 0, false}),
    ::testing::PrintToStringParamName());

TEST_F(WindowEventsTest, ResizeThroughTheWindowSystemRebuildsAtTheNewClientSize) {
  ASSERT_EQ(setUpWindowed(), 1);
  pt::startJournal();
  pt::postResize(window_, 200, 150);
  MSG m;
  // The guard ends the loop after 100 messages, since WM_PAINT keeps coming back for as long as an
  // update region remains.
  for (int guard = 0; guard < 100 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) DispatchMessageA(&m);
  EXPECT_TRUE(rebuiltIn(pt::journal()));
  EXPECT_EQ(RenderContext.ready, 1);
  EXPECT_EQ(RenderContext.width, 200);
  EXPECT_EQ(RenderContext.height, 150);
  // Asks the new viewport itself, so a context that only updated its recorded width would fail.
  EXPECT_EQ(RenderContext.viewport->GetWidth(), 200u);
}

TEST_F(WindowEventsTest, FailedRebuildLeavesNoContextAndLaterEventsDoNothing) {
  ASSERT_EQ(setUpWindowed(), 1);
  // Armed after the set-up, so call 1 is the one made by the rebuild, which the width one pixel
  // larger sets off.
  pt::failCall("IDirect3DRM3::CreateViewport", 1, D3DRMERR_BADVALUE);
  OnSize(SIZE_RESTORED, clientSize(kClientWidth + 1, kClientHeight));
  EXPECT_EQ(RenderContext.ready, 0);
  EXPECT_TRUE(interfacesAllNull());
  pt::startJournal();
  OnSize(SIZE_RESTORED, clientSize(kClientWidth + 2, kClientHeight));
  OnSize(SIZE_MINIMIZED, clientSize(0, 0));
  OnActivate(WA_ACTIVE);
  InvalidateRect(window_, nullptr, FALSE);
  OnPaint();
  RenderFrame();
  EXPECT_TRUE(pt::journal().empty());
  // The 0 by 0 size above would have set this flag on a live context; without one the handler
  // leaves it alone.
  EXPECT_EQ(RenderContext.minimised, 0);
  // The record comes from the failed rebuild; the later events must add none.
  EXPECT_EQ(failureRecords().size(), 1u);
}

// ---- application activation -------------------------------------------------------------------

struct ActivateAppCase {
  const char* name;
  int fullScreen;
  WPARAM wParam;
  int active;
  // The exact ShowCursor entries expected. An empty list means the cursor must not be touched, and
  // a repeated call fails too, which matters because ShowCursor keeps a display count.
  std::vector<std::string> cursor;
};

class ActivateApp : public RenderCoreTest, public ::testing::WithParamInterface<ActivateAppCase> {};

TEST_P(ActivateApp, SetsActiveAndTouchesTheCursorOnlyInFullScreen) {
  ASSERT_EQ(SetUpRenderContext(window_, GetParam().fullScreen, 0, 1), 1);
  pt::startJournal();
  OnActivateApp(GetParam().wParam);
  EXPECT_EQ(RenderContext.active, GetParam().active);
  EXPECT_EQ(journalWith({"ShowCursor"}), GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(States, ActivateApp,
                         ::testing::Values(ActivateAppCase{"FullScreenActivated", 1, 1, 1, {"ShowCursor 0"}},
                                           ActivateAppCase{"FullScreenDeactivated", 1, 0, 0, {"ShowCursor 1"}},
                                           ActivateAppCase{"WindowedActivated", 0, 1, 1, {}},
                                           ActivateAppCase{"WindowedDeactivated", 0, 0, 0, {}}),
                         ::testing::PrintToStringParamName());

// The handler stores the flag even with no context, but set-up sets it to 1 again, so an early
// deactivation is not remembered.
TEST_F(WindowEventsTest, ActivateAppBeforeSetUpIsOverwrittenBySetUp) {
  OnActivateApp(0);
  EXPECT_EQ(RenderContext.active, 0);
  ASSERT_EQ(setUpWindowed(), 1);
  EXPECT_EQ(RenderContext.active, 1);
}

// ---- painting ---------------------------------------------------------------------------------

TEST_F(WindowEventsTest, WindowedPaintHandsTheRegionToTheDeviceAndValidatesIt) {
  ASSERT_EQ(setUpWindowed(), 1);
  InvalidateRect(window_, nullptr, FALSE);
  pt::startJournal();
  OnPaint();
  EXPECT_TRUE(updateRegionEmpty(window_));
  EXPECT_FALSE(rebuiltIn(pt::journal()));
}

// Uncovered while paused: the class brush erases the client area, then the device paints
// its last frame back, so the window shows the picture and not the black brush.
TEST_F(WindowEventsTest, ExposedWhilePausedShowsTheLastFrameAgain) {
  ASSERT_EQ(setUpWindowed(), 1);
  ShowWindow(window_, SW_SHOW);
  MSG msg;
  // Handles the messages that showing the window causes before the reference frame is drawn, so
  // that they can't disturb it later.
  for (int i = 0; i < 20 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
  ASSERT_EQ(RenderContext.ready, 1);
  RenderFrame();
  // Set directly, after one frame is drawn. From here only the paint handler can bring the picture
  // back.
  RenderContext.paused = 1;
  pt::Picture before = pt::clientPicture(window_);
  // Makes sure there is a real client area before its centre is sampled.
  ASSERT_GT(before.width, 40);
  const int x = before.width / 2, y = before.height / 2;
  ASSERT_EQ(before.at(x, y), 0x201820u);  // the scene background, away from the cube's lines

  pt::postExpose(window_);
  for (int i = 0; i < 20 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);

  EXPECT_TRUE(updateRegionEmpty(window_));
  pt::Picture after = pt::clientPicture(window_);
  ASSERT_EQ(after.width, before.width);
  EXPECT_EQ(after.at(x, y), 0x201820u);
  // The centre pixel tells background from black brush; the full comparison also covers the cube's
  // lines and the edges.
  EXPECT_EQ(after.pixels, before.pixels);
}

TEST_F(WindowEventsTest, PaintWithoutARegionChangesNothing) {
  ASSERT_EQ(setUpWindowed(), 1);
  // Removes any region left pending by the set-up, so OnPaint finds nothing to do.
  ValidateRect(window_, nullptr);
  pt::startJournal();
  OnPaint();
  EXPECT_TRUE(pt::journal().empty());
  EXPECT_EQ(RenderContext.ready, 1);
}

// A region nobody paints is validated, so WM_PAINT does not come back on every loop pass.
TEST_F(WindowEventsTest, FullScreenPaintValidatesWithoutPaintingOrRebuilding) {
  ASSERT_EQ(setUpFullScreen(), 1);
  // In windowed mode this change makes the next paint rebuild. Here bitDepth must stay at 32,
  // which shows that full screen ignores it.
  desktopDepth(16);
  InvalidateRect(window_, nullptr, FALSE);
  pt::startJournal();
  OnPaint();
  EXPECT_TRUE(pt::journal().empty());
  EXPECT_TRUE(updateRegionEmpty(window_));
  EXPECT_EQ(RenderContext.bitDepth, 32);
}

TEST_F(WindowEventsTest, PaintWithoutAContextValidates) {
  InvalidateRect(window_, nullptr, FALSE);
  // Filled in by hand because no set-up has run and OnPaint takes no window argument.
  RenderContext.window = window_;
  OnPaint();
  EXPECT_TRUE(updateRegionEmpty(window_));
}

TEST_F(WindowEventsTest, DesktopDepthChangeRebuildsAtPaintWithTheNewDepthSettings) {
  ASSERT_EQ(setUpWindowed(), 1);
  // Fixes the starting point: 256 shades at 32 bits, against 32 shades with dithering once the
  // paint has noticed the 16-bit desktop.
  ASSERT_EQ(RenderContext.device->GetShades(), 256u);
  desktopDepth(16);
  InvalidateRect(window_, nullptr, FALSE);
  pt::startJournal();
  OnPaint();
  EXPECT_TRUE(rebuiltIn(pt::journal()));
  EXPECT_EQ(RenderContext.ready, 1);
  EXPECT_EQ(RenderContext.bitDepth, 16);
  EXPECT_EQ(RenderContext.device->GetShades(), 32u);
  EXPECT_EQ(RenderContext.device->GetDither(), TRUE);
  EXPECT_TRUE(updateRegionEmpty(window_));
}

// The counterpart of the depth change: a paint alone must not cost a rebuild.
TEST_F(WindowEventsTest, SameDepthAtPaintDoesNotRebuild) {
  ASSERT_EQ(setUpWindowed(), 1);
  InvalidateRect(window_, nullptr, FALSE);
  pt::startJournal();
  OnPaint();
  EXPECT_FALSE(rebuiltIn(pt::journal()));
}

// ---- window activation ------------------------------------------------------------------------

TEST_F(WindowEventsTest, ActivationIsLeftAloneInFullScreenAndWithoutAContext) {
  OnActivate(WA_ACTIVE);  // nothing set up: no device to tell
  ASSERT_EQ(setUpFullScreen(), 1);
  pt::startJournal();
  OnActivate(WA_ACTIVE);
  OnActivate(WA_INACTIVE);
  EXPECT_TRUE(pt::journal().empty());
  // Window activation must not clear this flag; WA_INACTIVE was sent last and it is still 1.
  EXPECT_EQ(RenderContext.active, 1);
}

}  // namespace
}  // namespace rmtest
