// Captioned windows are framed by the window manager: the outer rectangle is the client
// area and the manager's frame round it, none when no manager runs.
#include "tests/platform/win32/dialogs/dialog_fixture.h"

namespace dlgtest {
namespace {

// Checks how a window's outer rectangle, client size and client origin relate under three frame
// set-ups, by measuring real windows through the Win32 calls. The fixture scripts the frame before
// the test body opens a window, and the tests then compare measured rectangles with the insets of
// the current row. One test changes the frame afterwards and posts a resize so that the window
// picks it up. Both suites run over the same table of rows; the derived one adds a main window as
// large as the desktop.
struct FrameCase {
  const char* name;
  bool manager;
  RECT frame;  // the manager's insets, left, top, right, bottom
};

// The parameter name generator prints the row through this overload, so the name becomes part of
// the test's name. It must stay unique and hold only letters, digits and underscores.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class ManagerFrame : public DialogTest, public ::testing::WithParamInterface<FrameCase> {
 protected:
  // The frame has to be scripted after the base set-up and before any window exists. Without a
  // manager nothing is scripted, and insets() then answers four zeros.
  void SetUp() override {
    DialogTest::SetUp();
    if (GetParam().manager) {
      RECT frame = GetParam().frame;
      platform::testing::scriptFrames([frame](DWORD, DWORD) { return frame; });
    }
  }
  RECT insets() const { return GetParam().manager ? GetParam().frame : RECT{0, 0, 0, 0}; }
  static POINT clientOrigin(HWND window) {
    POINT p{0, 0};
    ClientToScreen(window, &p);
    return p;
  }
};

TEST_P(ManagerFrame, DialogIsCentredWithItsTemplateClientSize) {
  HWND dialog = open();
  // MapDialogRect turns dialog units into pixels in place, using the dialog's font. With left and
  // top at 0, right and bottom become the expected client width and height.
  RECT in = insets(), outer, client, units{0, 0, 171, 121};
  GetWindowRect(dialog, &outer);
  GetClientRect(dialog, &client);
  MapDialogRect(dialog, &units);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  // With insets {1, 20, 1, 1} the outer rectangle is 2 pixels wider and 21 higher than the client
  // area.
  EXPECT_EQ(outer.right - outer.left, client.right + in.left + in.right);
  EXPECT_EQ(outer.bottom - outer.top, client.bottom + in.top + in.bottom);
  // Centring goes by the outer size, frame included, and the halving drops an odd pixel just as
  // this integer division does.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
  POINT origin = clientOrigin(dialog);
  EXPECT_EQ(origin.x, outer.left + in.left);
  EXPECT_EQ(origin.y, outer.top + in.top);
}

class ManagerFrameOfAMainWindow : public ManagerFrame {
 protected:
  HWND desktopSizedWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Framed";
    // The result is not looked at here: a window of an unregistered class would come back null,
    // which the callers assert against.
    RegisterClassA(&wc);
    return CreateWindowExA(0, "Framed", "", WS_OVERLAPPEDWINDOW, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_P(ManagerFrameOfAMainWindow, OuterRectangleIsTheDesktop) {
  HWND window = desktopSizedWindow();
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  RECT in = insets(), outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // RECT has no equality operator; vectors compare all four edges at once and print them together
  // on failure.
  EXPECT_EQ((std::vector<LONG>{outer.left, outer.top, outer.right, outer.bottom}),
            (std::vector<LONG>{0, 0, width, height}));
  EXPECT_EQ(client.right, width - in.left - in.right);
  EXPECT_EQ(client.bottom, height - in.top - in.bottom);
  POINT origin = clientOrigin(window);
  EXPECT_EQ(origin.x, in.left);
  EXPECT_EQ(origin.y, in.top);
}

// The manager changes its frame (decorations switched off, another theme): the client
// stays where the host has it, the outer rectangle follows.
TEST_P(ManagerFrameOfAMainWindow, FollowsTheManagersChanges) {
  HWND window = desktopSizedWindow();
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  POINT origin = clientOrigin(window);
  RECT client;
  GetClientRect(window, &client);
  const RECT changed{2, 30, 3, 5};
  // The new frame replaces the row's own, also in the row that began without a manager. The resize
  // then repeats the present client size, so the frame is the only thing that changes.
  platform::testing::scriptFrames([changed](DWORD, DWORD) { return changed; });
  platform::testing::postResize(window, client.right, client.bottom);
  pump(window);
  RECT outer;
  GetWindowRect(window, &outer);
  // Starting from {1, 20, 1, 1}, the client origin is (1, 20), so the new outer corner is (-1,
  // -10): left of and above the desktop, because the client does not move.
  EXPECT_EQ((std::vector<LONG>{outer.left, outer.top, outer.right, outer.bottom}),
            (std::vector<LONG>{origin.x - 2, origin.y - 30, origin.x + client.right + 3, origin.y + client.bottom + 5}));
  EXPECT_EQ(clientOrigin(window).x, origin.x);
}

// A manager may offer to minimise a dialog, which has no minimise box; with no task bar to
// bring it back from, it stays. A window with the box is minimised.
TEST_P(ManagerFrame, OnlyAWindowWithAMinimiseBoxIsMinimised) {
  HWND dialog = open();
  RECT before;
  GetClientRect(dialog, &before);
  platform::testing::postMinimize(dialog);
  pump(dialog);
  RECT after;
  GetClientRect(dialog, &after);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_TRUE(IsWindowVisible(dialog));

  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Minimisable";
  RegisterClassA(&wc);
  // WS_OVERLAPPEDWINDOW includes WS_MINIMIZEBOX, so the same request now takes effect and leaves
  // an empty client area.
  HWND window = CreateWindowExA(0, "Minimisable", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
  ShowWindow(window, SW_SHOW);
  platform::testing::postMinimize(window);
  pump(window);
  GetClientRect(window, &after);
  EXPECT_EQ(after.right, 0);
}

const FrameCase kFrames[] = {
    {"NoManager", false, {0, 0, 0, 0}},
    {"ThinFrame", true, {1, 20, 1, 1}},
    {"SizingFrame", true, {4, 23, 4, 4}},
};

auto frameName = ::testing::PrintToStringParamName();
// A suite derived from another does not inherit its instantiation, so each needs its own line.
INSTANTIATE_TEST_SUITE_P(Frames, ManagerFrame, ::testing::ValuesIn(kFrames), frameName);
INSTANTIATE_TEST_SUITE_P(Frames, ManagerFrameOfAMainWindow, ::testing::ValuesIn(kFrames), frameName);

}  // namespace
}  // namespace dlgtest
