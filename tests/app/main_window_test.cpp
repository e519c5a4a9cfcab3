// The main window through its real procedure on the scripted desktop: switching to another
// program and back, as the host reports it.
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

class SwitchingAway : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override {
    testsupport::stageBitmaps(std::filesystem::path(LUMIVEX_SOURCE_DIR) / "resources/data", dir_.path());
    ASSERT_TRUE(testsupport::startDemoPlatform());
    int fullScreen = GetParam().fullScreen;
    LaunchSettings = {fullScreen, 1 - fullScreen, 0, 0, 1};
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "D3DRM WinClass";
    ASSERT_NE(RegisterClassA(&wc), 0);
    DWORD style = (fullScreen ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    window_ = CreateWindowExA(0, "D3DRM WinClass", "Lumivex", style, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(RenderContext.ready, 1);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetFocus(window_);
    pump();
  }
  void TearDown() override {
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
  void switchAway() {
    pt::postFocus(window_, false);
    pump();
  }
  void switchBack() {
    pt::postFocus(window_, true);
    pump();
  }

  testsupport::ScratchDirectory dir_;
  HWND window_ = nullptr;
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
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

}  // namespace
