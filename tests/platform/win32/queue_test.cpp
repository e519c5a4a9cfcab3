// Queue rules: posted before quit before input before paint, WM_PAINT until validated,
// synchronous nested sends, coalesced mouse moves, dropped messages of dead windows.
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;

// Drives the window system's message queue with posted messages, simulated input, invalidations
// and resizes, then checks which messages come out, in what order, and what each window's update
// rectangle holds. Most tests start from a shown window with the focus, whose creation messages
// have been pumped away, so what is counted comes from the test's own actions. Messages are read
// back either as peeked values or through the trace that the recording procedure fills. Tests that
// need another answer from a window install a hook, which runs before the default handling.
class QueueTest : public WindowSystemTest {};

// Lists message numbers in the order the queue yields them, without translating or dispatching. A
// paint has to be validated here, since it would otherwise come back on each peek; the bound of 20
// ends the loop if the queue does not run dry.
std::vector<UINT> takeAll() {
  std::vector<UINT> out;
  MSG m;
  for (int guard = 0; guard < 20 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    out.push_back(m.message);
    if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
  }
  return out;
}

TEST_F(QueueTest, QuitComesAfterEveryPostedMessageAndOnlyOnce) {
  HWND w = shown();
  PostMessageA(w, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  PostQuitMessage(4);
  // Posted after the quit requests and addressed to no window, yet it is still delivered ahead of
  // WM_QUIT.
  PostMessageA(nullptr, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  EXPECT_EQ(m.hwnd, nullptr);
  // PM_NOREMOVE must leave the quit pending, so the next peek sees the same WM_QUIT again and
  // takes it.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  // The second request replaces the exit code of the first: 4 arrives, not 3, and no second
  // WM_QUIT follows.
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, QuitComesBeforeInputAndPaint) {
  HWND w = shown();
  InvalidateRect(w, nullptr, TRUE);
  // The three are raised in the reverse of the expected order, so arrival order alone could not
  // pass. The key needs the focus that shown() gave the window.
  platform::testing::postKey(platform::testing::HidKey::A, true);
  PostQuitMessage(0);
  EXPECT_EQ(takeAll(), (std::vector<UINT>{WM_QUIT, WM_KEYDOWN, WM_PAINT}));
}

TEST_F(QueueTest, PaintRepeatsUntilTheRegionIsValidated) {
  HWND w = shown();
  InvalidateRect(w, nullptr, FALSE);
  MSG m;
  // PM_REMOVE does not use up a WM_PAINT: it is produced again as long as the update region is not
  // empty.
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessageA(&m);  // the procedure answers without validating
  }
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  RECT r;
  // BeginPaint itself validates the region, so it is already empty before EndPaint, and the
  // rectangle is filled with zeros.
  EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.right, 0);
  EndPaint(w, &ps);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, UpdateRegionIsTheBoundingRectangle) {
  HWND w = shown(WS_POPUP, 100, 100);
  InvalidateRect(w, nullptr, FALSE);
  ValidateRect(w, nullptr);
  RECT a{10, 10, 20, 20}, b{50, 60, 70, 80}, r;
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  // Two separate areas are kept as one rectangle around both, including the untouched space
  // between them.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 10, 70, 80}));
  // This strip spans the full width of the pending rectangle, so cutting it away leaves a
  // rectangle: 10..80 vertically becomes 30..80.
  RECT top{0, 0, 100, 30};
  ValidateRect(w, &top);
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.top, 30);
  // Clipped to 0,0..100,5 and then joined with the pending 10,30..70,80, this gives 0,0..100,80.
  RECT outside{-50, -50, 500, 5};
  InvalidateRect(w, &outside, FALSE);
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.top, 0);  // clipped to the client area
  EXPECT_EQ(r.right, 100);
}

TEST_F(QueueTest, BeginPaintErasesWithTheClassBrushFirst) {
  HWND w = shown(WS_POPUP, 8, 8);
  HDC dc = GetDC(w);
  RECT all{0, 0, 8, 8};
  // Any colour but black will do: the black read back later must then come from the erase, not
  // from earlier contents.
  FillRect(dc, &all, CreateSolidBrush(RGB(1, 2, 3)));
  ReleaseDC(w, dc);
  InvalidateRect(w, nullptr, TRUE);
  trace().clear();
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  EXPECT_EQ(trace(), (std::vector<std::string>{"WM_ERASEBKGND"}));
  // The default answer to WM_ERASEBKGND filled the background and reported success, so nothing is
  // left for the painter to erase.
  EXPECT_FALSE(ps.fErase);
  EXPECT_EQ(platform::testing::clientPicture(w).at(3, 3), 0x000000u);  // black brush
  EXPECT_EQ(platform::testing::presentedPicture(w).at(3, 3), 0x000000u);
}

TEST_F(QueueTest, ParentRepaintsFirstAndAgainWhereAChildGoes) {
  HWND parent = shown(WS_POPUP, 100, 100);
  HWND child = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, parent, nullptr, nullptr, nullptr);
  InvalidateRect(parent, nullptr, TRUE);
  auto taken = pump();
  ASSERT_EQ(taken.size(), 2u);  // the parent's paint, then the child's it covered
  EXPECT_EQ(taken[0].hwnd, parent);
  EXPECT_EQ(taken[1].hwnd, child);
  // Hiding comes first because the child must still exist for the second pass. Either way the
  // parent owes a repaint of the child's place in its own coordinates: 30 x 40 at 10,20 ends at
  // 40,60.
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "hidden");
    destroy ? DestroyWindow(child) : ShowWindow(child, SW_HIDE);
    RECT r;
    ASSERT_TRUE(GetUpdateRect(parent, &r, FALSE));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 20, 40, 60}));
    ValidateRect(parent, nullptr);
    ShowWindow(child, SW_SHOW);
  }
}

TEST_F(QueueTest, SizeChangesInvalidateByTheClassRedrawStyles) {
  struct Row {
    const char* name;
    UINT style;
    int width, height;  // new client size, from 100 x 50
    RECT expected;      // update rectangle after it, empty for none
  };
  // A redraw style invalidates the whole client area only when its own dimension changes.
  // Otherwise just the newly exposed strip is due: widening 100 to 120 without styles gives
  // 100..120, and shrinking exposes nothing.
  const Row rows[] = {
      {"both styles, narrower", CS_HREDRAW | CS_VREDRAW, 80, 50, {0, 0, 80, 50}},
      {"horizontal style, taller", CS_HREDRAW, 100, 70, {0, 50, 100, 70}},
      {"vertical style, taller", CS_VREDRAW, 100, 70, {0, 0, 100, 70}},
      {"no style, wider", 0, 120, 50, {100, 0, 120, 50}},
      {"no style, smaller", 0, 90, 40, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WNDCLASSA wc{};
    wc.style = row.style;
    wc.lpfnWndProc = recordingProc;
    // Redraw styles belong to the class, so each row registers its own class under a distinct
    // name.
    std::string name = std::string("Redraw") + row.name;
    wc.lpszClassName = name.c_str();
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w = CreateWindowExA(0, name.c_str(), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                             nullptr);
    // Clears the paint owed from creation, which would otherwise hide what the resize adds.
    ValidateRect(w, nullptr);
    platform::testing::postResize(w, row.width, row.height);
    MSG m;
    // The resize is only posted, so the queue is peeked before the rectangle is read; PM_NOREMOVE
    // takes no message out.
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    RECT r;
    GetUpdateRect(w, &r, FALSE);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{row.expected.left, row.expected.top, row.expected.right, row.expected.bottom}));
    DestroyWindow(w);
  }
}

TEST_F(QueueTest, EraseWithoutBrushStaysPendingForThePainter) {
  // Answers the erase with 0, meaning not erased, before the default handling can fill with the
  // class brush. BeginPaint must then pass the duty on through fErase.
  hook() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_ERASEBKGND) return false;
    *r = 0;
    return true;
  };
  HWND w = shown();
  InvalidateRect(w, nullptr, TRUE);
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  EXPECT_TRUE(ps.fErase);
}

TEST_F(QueueTest, SendMessageNestsAndReturnsTheInnerResult) {
  HWND w = shown();
  std::vector<std::string> order;
  // The hook holds a reference to the local order; TearDown clears the hook before it resets the
  // window system, so no late message reaches the dead vector.
  hook() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_USER) {
      order.push_back("outer in");
      *r = SendMessageA(h, WM_USER + 1, 0, 0) + 1;
      order.push_back("outer out");
      return true;
    }
    if (m == WM_USER + 1) {
      order.push_back("inner");
      *r = 7;
      return true;
    }
    return false;
  };
  // The inner send returns 7 while the outer handler is still running, which adds 1 and returns 8.
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 8);
  EXPECT_EQ(order, (std::vector<std::string>{"outer in", "inner", "outer out"}));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // nothing went through the queue
}

TEST_F(QueueTest, MessagesOfADestroyedWindowAreDropped) {
  HWND w = shown();
  PostMessageA(w, WM_USER, 0, 0);
  DestroyWindow(w);
  // Both ways of reaching a dead handle fail quietly: posting returns FALSE, and sending returns 0
  // without running a procedure.
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
}

TEST_F(QueueTest, MouseMovesCoalesceIntoTheLatest) {
  HWND w = shown(WS_POPUP, 100, 100);
  platform::testing::postMouseMove(w, 1, 2);
  platform::testing::postMouseMove(w, 3, 4);
  platform::testing::postMouseMove(w, 5, 6);
  platform::testing::postMouseButton(w, 1, true, 5, 6);
  // The button press between them keeps this move from merging with the earlier ones; otherwise
  // the click would appear to happen at the wrong place in the sequence.
  platform::testing::postMouseMove(w, 7, 8);
  pump();
  // 0x0201 is WM_LBUTTONDOWN, which describe() prints as a number.
  EXPECT_EQ(interesting(), (std::vector<std::string>{"WM_MOUSEMOVE 5,6", "0x0201", "WM_MOUSEMOVE 7,8"}));
}

TEST_F(QueueTest, MouseMessagesGoToTheChildUnderThePointInItsCoordinates) {
  HWND parent = shown(WS_OVERLAPPEDWINDOW, 200, 150);
  HWND child = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 20, 30, 40, 40, parent, nullptr, nullptr, nullptr);
  HWND off = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 30, 40, 40, parent, nullptr,
                             nullptr, nullptr);
  pump();
  // The press at 25,37 lies in the child at 20,30, so it arrives there as 5,7. The release at
  // 110,40 lies over the disabled child and keeps the parent's coordinates.
  platform::testing::postMouseButton(parent, 1, true, 25, 37);
  platform::testing::postMouseButton(parent, 1, false, 110, 40);
  auto taken = pump();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].hwnd, child);
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(5, 7));
  EXPECT_EQ(taken[0].wParam, MK_LBUTTON);
  EXPECT_EQ(taken[1].hwnd, parent);  // a disabled child's input goes to its parent
  EXPECT_EQ(taken[1].lParam, MAKELPARAM(110, 40));
  (void)off;
}

TEST_F(QueueTest, CaptureGetsMouseMessagesOutsideWithSignedCoordinates) {
  HWND parent = shown(WS_POPUP, 200, 150);
  HWND child = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, parent, nullptr, nullptr, nullptr);
  pump();
  SetCapture(child);
  platform::testing::postMouseMove(parent, 10, 20);
  auto taken = pump();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].hwnd, child);
  // 10,20 in the parent is -40,-30 from the child at 50,50. LOWORD alone would give 65496, so the
  // cast to short is needed to recover the sign.
  EXPECT_EQ(static_cast<short>(LOWORD(taken[0].lParam)), -40);
  EXPECT_EQ(static_cast<short>(HIWORD(taken[0].lParam)), -30);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
