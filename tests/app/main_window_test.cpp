// The main window as the program opens it, on the scripted desktop: its style and size,
// its routing, its loop, and switching to another program and back as the host reports it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/launch_settings.h"
#include "app/main_window.h"
#include "diag/error_log.h"
#include "tests/support/demo_platform.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace pt = platform::testing;

struct SwitchCase {
  const char* name;
  int fullScreen;
  bool cursorHiddenWhileActive;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// The window the program opens, as the launch settings ask.
class MainWindow : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override {
    testsupport::stageBitmaps(std::filesystem::path(LUMIVEX_SOURCE_DIR) / "resources/data", dir_.path());
    ASSERT_TRUE(testsupport::startDemoPlatform());
    int fullScreen = GetParam().fullScreen;
    LaunchSettings = {fullScreen, 1 - fullScreen, 0, 0, 1};
    window_ = OpenMainWindow(nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(RenderContext.ready, 1);
  }
  void TearDown() override {
    pt::stopJournal();
    if (IsWindow(window_)) DestroyWindow(window_);
    pump();
    CloseLog();
    pt::resetWindowSystem();
  }
  // Dispatches everything waiting, as the main loop does between frames.
  void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  testsupport::ScratchDirectory dir_;
  HWND window_ = nullptr;
};

class SwitchingAway : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    pump();
  }
  void switchAway() {
    pt::postFocus(window_, false);
    pump();
  }
  void switchBack() {
    pt::postFocus(window_, true);
    pump();
  }
};

TEST_P(SwitchingAway, KeysReachTheRenderingCoreAfterComingBack) {
  switchAway();
  EXPECT_EQ(RenderContext.active, 0);
  switchBack();
  EXPECT_EQ(RenderContext.active, 1);
  EXPECT_EQ(GetFocus(), window_);
  pt::postKey(pt::Digit2, true);
  pump();
  EXPECT_EQ(InputState.keys[int{'2'}], 1) << "the key did not reach the rendering core";
  pt::postKey(pt::Pause, true);
  pump();
  EXPECT_EQ(RenderContext.paused, 1);
}

TEST_P(SwitchingAway, CursorShowsOverOtherProgramsAndHidesWhenBack) {
  const SwitchCase& c = GetParam();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(pt::cursorShown(), !c.cursorHiddenWhileActive) << "active, round " << round;
    switchAway();
    EXPECT_TRUE(pt::cursorShown()) << "switched away, round " << round;
    switchBack();
  }
  EXPECT_EQ(pt::cursorShown(), !c.cursorHiddenWhileActive) << "back";
}

// A first SIGTERM or SIGINT closes the window as Alt+F4 does: teardown (the display mode
// back in full screen), then the quit request with exit value 0.
TEST_P(SwitchingAway, TerminationRequestClosesTheWindow) {
  pt::startJournal();
  pt::postTerminationRequest();
  MSG msg{};
  bool quit = false;
  while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    quit = msg.message == WM_QUIT;
    if (!quit) DispatchMessageA(&msg);
  }
  pt::stopJournal();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(RenderContext.ready, 0);
  ASSERT_TRUE(quit);
  EXPECT_EQ(msg.wParam, 0u);
  auto journal = pt::journal();
  bool restored = std::find(journal.begin(), journal.end(), "RestoreDisplayMode") != journal.end();
  EXPECT_EQ(restored, GetParam().fullScreen == 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, SwitchingAway,
                         ::testing::Values(SwitchCase{"Windowed", 0, false}, SwitchCase{"FullScreen", 1, true}),
                         ::testing::PrintToStringParamName());


// ---- the window the program opens, its routing and its loop -------------------------------

// Full screen a bare popup of the mode's size; windowed a framed window whose outer
// rectangle is the whole desktop (the scripted desktop and mode are both 640x480, so a
// window of half or double either shows).
TEST_P(MainWindow, OpensAsTheLaunchSettingsAsk) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE));
  const DWORD expected = (GetParam().fullScreen ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  EXPECT_EQ(style & ~WS_VISIBLE, expected) << std::hex << style;
  RECT outer{};
  ASSERT_TRUE(GetWindowRect(window_, &outer));
  const DisplayModeRecord& mode = DeviceCatalogue.devices[0].modes[0];
  const int width = GetParam().fullScreen ? mode.width : static_cast<int>(DeviceCatalogue.desktopMode.dmPelsWidth);
  const int height = GetParam().fullScreen ? mode.height : static_cast<int>(DeviceCatalogue.desktopMode.dmPelsHeight);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right, width);
  EXPECT_EQ(outer.bottom, height);
  EXPECT_EQ(GetFocus(), window_);
}

struct RouteCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  bool reachesDefault;
};

// What the rendering core consumes, and the messages the procedure answers itself, never
// reach the default handling; everything else does.
TEST_P(MainWindow, OnlyWhatNobodyConsumesReachesTheDefaultHandling) {
  RECT client{};
  GetClientRect(window_, &client);
  const RouteCase cases[] = {
      {"WM_KEYDOWN", WM_KEYDOWN, 'Q', false},    {"WM_KEYUP", WM_KEYUP, 'Q', false},
      {"WM_MOUSEMOVE", WM_MOUSEMOVE, 0, false},  {"WM_LBUTTONDOWN", WM_LBUTTONDOWN, MK_LBUTTON, false},
      {"WM_LBUTTONUP", WM_LBUTTONUP, 0, false},  {"WM_RBUTTONDOWN", WM_RBUTTONDOWN, MK_RBUTTON, false},
      {"WM_RBUTTONUP", WM_RBUTTONUP, 0, false},  {"WM_SIZE", WM_SIZE, SIZE_RESTORED, false},
      {"WM_ACTIVATE", WM_ACTIVATE, WA_ACTIVE, false}, {"WM_PAINT", WM_PAINT, 0, false},
      {"WM_ACTIVATEAPP", WM_ACTIVATEAPP, 1, false}, {"WM_CHAR", WM_CHAR, 'q', true},
      {"WM_SYSKEYUP", WM_SYSKEYUP, 'Q', true},   {"WM_USER", WM_USER, 0, true},
  };
  for (const RouteCase& c : cases) {
    int before = pt::defaultHandlingCount(c.message);
    LPARAM lParam = c.message == WM_SIZE ? MAKELPARAM(client.right, client.bottom) : 0;
    SendMessageA(window_, c.message, c.wParam, lParam);
    EXPECT_EQ(pt::defaultHandlingCount(c.message) > before, c.reachesDefault) << c.name;
  }
  EXPECT_EQ(RenderContext.ready, 1);
}

// One message, then one frame: with messages waiting, the loop still presents a frame
// after each of them, not only once the queue is empty.
TEST_P(MainWindow, LoopRendersAFrameAfterEveryMessage) {
  pump();  // showing and focus
  ASSERT_EQ(RenderContext.active, 1);
  constexpr int kMessages = 6;
  for (int i = 0; i < kMessages; ++i) PostMessageA(window_, WM_USER, 0, 0);
  PostMessageA(window_, WM_CLOSE, 0, 0);
  pt::clearJournal();
  pt::startJournal();
  RunMessageLoop();
  pt::stopJournal();
  EXPECT_FALSE(IsWindow(window_));
  const char* present = GetParam().fullScreen ? "Flip" : "Blt";
  auto journal = pt::journal();
  EXPECT_GE(std::count(journal.begin(), journal.end(), present), kMessages) << present;
}

INSTANTIATE_TEST_SUITE_P(Modes, MainWindow,
                         ::testing::Values(SwitchCase{"Windowed", 0, false}, SwitchCase{"FullScreen", 1, true}),
                         ::testing::PrintToStringParamName());
}  // namespace
