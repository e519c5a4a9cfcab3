// Start-up paths of WinMain, headless, with the setup dialog answered from its idle hook.
#include <functional>

#include "app/launch_settings.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "diag/error_log.h"
#include "platform/winmain.h"
#include "rm/render_context.h"
#include "tests/platform/win32/dialogs/dialog_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace platform::testing;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetWindowSystem();
    resetInstruments();
    setDirectXInstalled(true);
    LaunchSettings = {1, 0, -1, -1, 0};
  }
  void TearDown() override {
    onModalIdle(nullptr);
    setDirectXInstalled(true);
    resetInstruments();
    resetDrivers();
    resetWindowSystem();
  }
  // WinMain with the setup dialog answered by `answer` once it waits for input.
  int runWinMain(std::function<void(HWND)> answer) {
    dialogShown = false;
    onModalIdle([this, answer](HWND dialog) {
      if (dialogShown) return;
      dialogShown = true;
      if (answer) answer(dialog);
    });
    char commandLine[] = "";
    static int instance;
    return WinMain(reinterpret_cast<HINSTANCE>(&instance), nullptr, commandLine, SW_SHOWDEFAULT);
  }
  // True when nobody registered the main window's class during the run.
  bool mainClassNeverRegistered() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "D3DRM WinClass";
    return RegisterClassA(&wc) != 0;
  }

  testsupport::ScratchDirectory dir;
  bool dialogShown = false;
};

struct CheckCase {
  const char* name;
  std::function<void()> arrange;
  const char* text;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public StartupTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(StartupFailure, ShowsOneBoxAndEndsWithOne) {
  GetParam().arrange();
  EXPECT_EQ(runWinMain(nullptr), 1);
  EXPECT_FALSE(dialogShown);
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, CP1251("Ошибка"));
  EXPECT_EQ(boxes[0].text, GetParam().text);
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(mainClassNeverRegistered());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, StartupFailure,
    ::testing::Values(CheckCase{"NoDirectDrawLibrary", [] { setDirectXInstalled(false); },
                                CP1251("Нет DirectX версия 7 или выше.")},
                      CheckCase{"DirectDraw7Refused", [] { failCall("DirectDrawCreateEx", 1, E_FAIL); },
                                CP1251("Нет DirectX версия 7 или выше.")},
                      CheckCase{"EnumerationFails", [] { failCall("DirectDrawEnumerateA", 1, E_FAIL); },
                                CP1251("Ошибка перечисления устройств.")}),
    ::testing::PrintToStringParamName());

TEST_F(StartupTest, CheckDirectX7FindsTheExport) {
  EXPECT_EQ(CheckDirectX7(), 1);
  setDirectXInstalled(false);
  EXPECT_EQ(CheckDirectX7(), 0);
}

TEST_F(StartupTest, ExitOpensNoWindow) {
  EXPECT_EQ(runWinMain([](HWND dialog) { SendDlgItemMessageA(dialog, 1005, BM_CLICK, 0, 0); }), 0);
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(messageBoxes().empty());
  EXPECT_TRUE(mainClassNeverRegistered());
  EXPECT_FALSE(dir.read("rm.ini"));
}

// SIGTERM or SIGINT in the dialog ends it as "Выход" does; the quit request that ended its
// loop is handed back.
TEST_F(StartupTest, TerminationRequestInTheDialogEndsAsExit) {
  EXPECT_EQ(runWinMain([](HWND) { postTerminationRequest(); }), 0);
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(mainClassNeverRegistered());
  EXPECT_FALSE(dir.read("rm.ini"));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

// A failed set-up closes the window inside its creation: the box with the logged reason,
// then the creation failure's box, which the pending quit closes at once; exit code 0.
TEST_F(StartupTest, FailedSetUpShowsTheLoggedError) {
  int exitCode = runWinMain([](HWND dialog) {
    SendDlgItemMessageA(dialog, 1003, BM_CLICK, 0, 0);
    failCall("DirectDrawCreate", 1, E_FAIL);
    SendDlgItemMessageA(dialog, 1004, BM_CLICK, 0, 0);
  });
  EXPECT_EQ(exitCode, 0);
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text.rfind(CP1251("Файл - \"rm/render_context.cpp\" Линия - "), 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[1].text, CP1251("Ошибка создания окна."));
  for (const auto& box : boxes) EXPECT_EQ(box.caption, CP1251("Ошибка"));
  EXPECT_EQ(RenderContext.ready, 0);
  EXPECT_TRUE(win32::liveWindows().empty());
  auto ini = dir.read("rm.ini");
  ASSERT_TRUE(ini);
  EXPECT_NE(ini->find("Screen=0,1,"), std::string::npos);
}

// Full screen needs a mode of the catalogue to size the window; without one no window is made.
TEST_F(StartupTest, FullScreenWithoutAModeMakesNoWindow) {
  LaunchSettings = {1, 0, -1, -1, 1};
  static int instance;
  RunMainWindow(reinterpret_cast<HINSTANCE>(&instance));
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, CP1251("Ошибка создания окна."));
  EXPECT_TRUE(win32::liveWindows().empty());
}

// The message table of the main window, on a plain window whose own procedure is the
// default one.
class MainWindowMessages : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    // An earlier test of this process may have logged: an empty message leaves none.
    CloseLog();
    WriteLog("");
    CloseLog();
  }
  HWND plainWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Plain";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "Plain", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  }
  bool quitPosted(WPARAM* code) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message == WM_QUIT) {
        *code = msg.wParam;
        return true;
      }
    return false;
  }
};

TEST_F(MainWindowMessages, CloseDestroysTheWindow) {
  HWND window = plainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(MainWindowProc(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
}

// A system command is not the rendering core's: the default handling closes the window.
TEST_F(MainWindowMessages, SystemCommandsReachTheDefaultHandling) {
  HWND window = plainWindow();
  ASSERT_NE(window, nullptr);
  MainWindowProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MainWindowMessages, DestroyWithNothingLoggedShowsNoBox) {
  EXPECT_EQ(MainWindowProc(nullptr, WM_DESTROY, 0, 0), 0);
  EXPECT_TRUE(messageBoxes().empty());
  WPARAM code = 99;
  EXPECT_TRUE(quitPosted(&code));
  EXPECT_EQ(code, 0u);
}

TEST_F(MainWindowMessages, DestroyShowsTheLastLoggedError) {
  LogFailure("rm/render_context.cpp", 12, E_FAIL);
  LogFailure("scenes/cubes.cpp", 34, E_OUTOFMEMORY);
  MainWindowProc(nullptr, WM_DESTROY, 0, 0);
  auto boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(CP1251("Файл - \"scenes/cubes.cpp\" Линия - 34\r\n"), 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, CP1251("Ошибка"));
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  WPARAM code = 99;
  EXPECT_TRUE(quitPosted(&code));
}

// Application activation sets the context's flag; the cursor follows only in full screen.
struct ActivationCase {
  const char* name;
  int fullScreen;
  WPARAM activated;
  int cursorStep;
};

void PrintTo(const ActivationCase& c, std::ostream* os) { *os << c.name; }

class MainWindowActivation : public StartupTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(MainWindowActivation, SetsActiveAndCursor) {
  const ActivationCase& c = GetParam();
  RenderContext.fullScreen = c.fullScreen;
  RenderContext.active = -1;
  int before = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  EXPECT_EQ(MainWindowProc(nullptr, WM_ACTIVATEAPP, c.activated, 0), 0);
  int after = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  EXPECT_EQ(RenderContext.active, static_cast<int>(c.activated));
  EXPECT_EQ(after - before, c.cursorStep);
  RenderContext.fullScreen = 0;
  RenderContext.active = 0;
}

INSTANTIATE_TEST_SUITE_P(Cursor, MainWindowActivation,
                         ::testing::Values(ActivationCase{"WindowedGainLeavesCursor", 0, 1, 0},
                                           ActivationCase{"WindowedLossLeavesCursor", 0, 0, 0},
                                           ActivationCase{"FullScreenGainHidesCursor", 1, 1, -1},
                                           ActivationCase{"FullScreenLossShowsCursor", 1, 0, 1}),
                         ::testing::PrintToStringParamName());

}  // namespace
