// Cursor counter, SetCursorPos and its one mouse move, client geometry of both frames.
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;

class CursorGeometryTest : public WindowSystemTest {};

// ShowCursor returns the counter after the change. From 0, two hides and three shows give -1, -2,
// -1, 0, 1, so neither end stops the count.
TEST_F(CursorGeometryTest, ShowCursorCountsWithoutClampingAndIsJournalled) {
  platform::testing::clearJournal();
  platform::testing::startJournal();
  std::vector<int> counts;
  for (BOOL show : {FALSE, FALSE, TRUE, TRUE, TRUE}) counts.push_back(ShowCursor(show));
  platform::testing::stopJournal();
  EXPECT_EQ(counts, (std::vector<int>{-1, -2, -1, 0, 1}));
  std::vector<std::string> cursorCalls;
  // Other calls may be in the journal as well; rfind at position 0 keeps the entries that begin
  // with the name.
  for (const std::string& e : platform::testing::journal())
    if (e.rfind("ShowCursor", 0) == 0) cursorCalls.push_back(e);
  EXPECT_EQ(cursorCalls, (std::vector<std::string>{"ShowCursor 0", "ShowCursor 0", "ShowCursor 1", "ShowCursor 1",
                                                   "ShowCursor 1"}));
  platform::testing::clearJournal();
}

TEST_F(CursorGeometryTest, SetCursorPosPostsOneMoveAndNoneWhenUnchanged) {
  // A popup has no frame, so with the window at the screen's origin, screen and client coordinates
  // are the same.
  HWND w = shown(WS_POPUP, 200, 100);
  ASSERT_TRUE(SetCursorPos(30, 40));
  auto taken = pump();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(taken[0].hwnd, w);
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(30, 40));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 40);
  // The cursor is already there, so no message may be queued; a program that recentres the mouse
  // again and again would otherwise see endless moves.
  SetCursorPos(30, 40);  // the program's reference point, again and again
  EXPECT_TRUE(pump().empty());
}

TEST_F(CursorGeometryTest, SetCursorPosOnAFramedWindowReportsClientCoordinates) {
  HWND w = shown(WS_OVERLAPPEDWINDOW, 200, 150);
  SetCursorPos(50, 60);
  auto taken = pump();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].hwnd, w);
  // The frame takes 4 pixels on the left and 23 on top: 50 - 4 = 46, 60 - 23 = 37.
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(46, 37));
}

// The client size is the window size less the frame. Overlapped: 1024 - 2 * 4 = 1016 and 768 - 23
// - 4 = 741. Dialog frame: 306 - 2 * 3 = 300 and 267 - 22 - 3 = 242.
struct FrameRow {
  const char* name;
  DWORD style;
  int x, y, width, height;
  RECT client;   // GetClientRect
  POINT origin;  // ClientToScreen of (0, 0)
};

TEST_F(CursorGeometryTest, ClientAreaFollowsTheFrameOfTheStyle) {
  const FrameRow rows[] = {
      {"popup", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 640, 480, {0, 0, 640, 480}, {0, 0}},
      {"overlapped", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1024, 768, {0, 0, 1016, 741}, {4, 23}},
      {"overlapped elsewhere", WS_OVERLAPPEDWINDOW, 100, 50, 300, 200, {0, 0, 292, 173}, {104, 73}},
      {"dialog frame", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 10, 306, 267, {0, 0, 300, 242}, {13, 32}},
  };
  for (const FrameRow& row : rows) {
    SCOPED_TRACE(row.name);
    HWND w = create(row.style, row.x, row.y, row.width, row.height);
    RECT r;
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{row.client.left, row.client.top, row.client.right, row.client.bottom}));
    POINT p{0, 0};
    ClientToScreen(w, &p);
    EXPECT_EQ(p.x, row.origin.x);
    EXPECT_EQ(p.y, row.origin.y);
    // GetClientRect starts at (0, 0), so shifting it by the client origin gives its place on the
    // screen.
    RECT screen = r;
    OffsetRect(&screen, p.x, p.y);
    EXPECT_EQ(screen.right, row.origin.x + row.client.right);
    DestroyWindow(w);
  }
}

TEST_F(CursorGeometryTest, ChildRectanglesAreRelativeToTheParentClientArea) {
  HWND parent = create(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  // For a WS_CHILD window the menu argument carries the control's id.
  HWND child = CreateWindowExA(0, kClass, "", WS_CHILD, 10, 20, 30, 40, parent, reinterpret_cast<HMENU>(1005), nullptr,
                               nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetWindowLongA(child, GWL_ID), 1005);
  RECT r;
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 40);
  POINT p{1, 1};
  ClientToScreen(child, &p);
  // Parent position, parent frame, child offset, then the point within the child.
  EXPECT_EQ(p.x, 100 + 4 + 10 + 1);
  EXPECT_EQ(p.y, 100 + 23 + 20 + 1);
}

TEST_F(CursorGeometryTest, WindowTextIsKeptAsBytes) {
  HWND w = CreateWindowExA(0, kClass, CP1251("Настройка"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  char buf[32];
  // Nine letters are nine bytes in this code page, and the count leaves out the terminator. A
  // buffer of 4 therefore yields 3.
  EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, CP1251("Настройка"));
  EXPECT_EQ(GetWindowTextA(w, buf, 4), 3);
  SetWindowTextA(w, "Lumivex");
  EXPECT_EQ(GetWindowTextLengthA(w), 7);
}

}  // namespace
