// Message orders of the window life cycle, activation and closing, as the program's
// main window procedure sees them.
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;
using platform::testing::HidKey;
using Trace = std::vector<std::string>;

// Checks the exact order of messages a window procedure gets while its window is created, shown,
// activated, resized, minimised and destroyed. The procedure writes each message as text into the
// trace, and the tests compare the whole trace, so an extra or missing message fails as well as a
// swapped one. A test may install a hook that sees messages first: it returns true to answer with
// its own result, or false to let handling go on. create() leaves its messages in the trace,
// whereas shown() hands over a visible, active window with an empty one.
const Trace kCreate = {"WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE"};

// The first list is taken by value, so the shared constant sequences stay unchanged.
Trace concat(Trace a, const Trace& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class MessageOrderTest : public WindowSystemTest {};

TEST_F(MessageOrderTest, HiddenCreationSendsOnlyTheCreationMessages) {
  HWND w = create(WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(trace(), kCreate);
  EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(MessageOrderTest, CreateReturningMinusOneDestroysAndGivesNull) {
  // The hook answers only WM_CREATE; the other messages take their usual course and are still
  // traced.
  hook() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_EQ(create(WS_POPUP, 0, 0, 10, 10), nullptr);
  // The window already exists when WM_CREATE is sent, so a refusal has to run the full
  // destruction.
  EXPECT_EQ(trace(), concat(kCreate, {"WM_DESTROY", "WM_NCDESTROY"}));
}

TEST_F(MessageOrderTest, CreateThatClosesItsOwnWindowGivesNullWithoutSecondDestroy) {
  HWND seen = nullptr;
  hook() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CREATE) return false;
    seen = h;
    // This re-enters the hook, which passes WM_CLOSE on, so the window is destroyed before
    // WM_CREATE returns. The 0 given afterwards must not bring it back, nor may creation destroy
    // it again.
    SendMessageA(h, WM_CLOSE, 0, 0);  // the program's failed set-up
    *r = 0;
    return true;
  };
  EXPECT_EQ(create(WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(trace(), concat(kCreate, {"WM_CLOSE", "WM_DESTROY", "WM_NCDESTROY"}));
  EXPECT_FALSE(IsWindow(seen));
}

TEST_F(MessageOrderTest, NcCreateRefusalGivesNull) {
  hook() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_NCCREATE) return false;
    *r = FALSE;
    return true;
  };
  EXPECT_EQ(create(WS_POPUP, 0, 0, 10, 10), nullptr);
  // Refused this early, the window gets neither WM_CREATE nor WM_DESTROY, only the final
  // WM_NCDESTROY.
  EXPECT_EQ(trace(), (Trace{"WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCDESTROY"}));
}

TEST_F(MessageOrderTest, InjectedFailuresRefuseBeforeAnyMessage) {
  // The fault hits the next call only: the second creation below succeeds without clearing
  // anything.
  platform::testing::failCall("CreateWindowExA", 1, E_FAIL);
  EXPECT_EQ(create(WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_TRUE(trace().empty());
  HWND w = create(WS_POPUP, 0, 0, 10, 10);
  EXPECT_NE(w, nullptr);
  platform::testing::failCall("GetDC", 1, E_FAIL);
  EXPECT_EQ(GetDC(w), nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Other";
  platform::testing::failCall("RegisterClassA", 1, E_FAIL);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  // The injected failure must not have registered the name, or this call would fail as the one
  // after it does.
  EXPECT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);  // the name is taken now
  platform::testing::clearFaults();
}

// The procedure keeps WM_ACTIVATE from DefWindowProcA; the system still gives the focus
// to the window it activated.
TEST_F(MessageOrderTest, ShowThenUpdateActivatesFocusesAndPaintsOnce) {
  HWND w = create(WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
  trace().clear();
  // ShowWindow returns whether the window was visible before, not whether it succeeded: false
  // here, true on the second call.
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_TRUE(UpdateWindow(w));
  // The client is 192x123 because the frame takes 8 pixels of the width of 200 and 27 of the
  // height of 150. UpdateWindow sends WM_PAINT directly, so it shows up without a pump.
  EXPECT_EQ(trace(), (Trace{"WM_SHOWWINDOW 1", "WM_WINDOWPOSCHANGING", "WM_ACTIVATEAPP 1", "WM_NCACTIVATE 1",
                            "WM_ACTIVATE 1", "WM_SETFOCUS", "WM_WINDOWPOSCHANGED", "WM_SIZE 0 192x123", "WM_MOVE",
                            "WM_PAINT"}));
  EXPECT_EQ(GetFocus(), w);
  EXPECT_TRUE(ShowWindow(w, SW_SHOW));
}

TEST_F(MessageOrderTest, ActivationPassedOnGivesFocus) {
  hook() = [](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    if (m != WM_ACTIVATE) return false;
    *r = DefWindowProcA(h, m, w, l);
    return true;
  };
  HWND w = create(WS_POPUP, 0, 0, 20, 20);
  trace().clear();
  ShowWindow(w, SW_SHOW);
  EXPECT_EQ(trace(), (Trace{"WM_SHOWWINDOW 1", "WM_WINDOWPOSCHANGING", "WM_ACTIVATEAPP 1", "WM_NCACTIVATE 1",
                            "WM_ACTIVATE 1", "WM_SETFOCUS", "WM_WINDOWPOSCHANGED", "WM_SIZE 0 20x20", "WM_MOVE"}));
  EXPECT_EQ(GetFocus(), w);
}

// The window is hidden first, then deactivated, then loses the focus, and only after that is it
// destroyed. On the way out WM_ACTIVATEAPP follows WM_ACTIVATE; on the way in it comes first.
const Trace kTeardown = {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_NCACTIVATE 0", "WM_ACTIVATE 0",
                         "WM_ACTIVATEAPP 0", "WM_KILLFOCUS", "WM_DESTROY", "WM_NCDESTROY"};

TEST_F(MessageOrderTest, DestroyingTheActiveWindowDeactivatesBeforeDestroy) {
  HWND w = shown(WS_OVERLAPPEDWINDOW, 200, 150);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(trace(), kTeardown);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(MessageOrderTest, ClosingPathsAllEndInTheSameTeardown) {
  // Each way of closing adds its own messages in front of the common teardown. F060 is SC_CLOSE;
  // the key codes 12 and 73 are Alt and F4 in hexadecimal.
  struct Row {
    const char* name;
    std::function<void(HWND)> act;
    Trace before;
  };
  const Row rows[] = {
      {"close box", [](HWND w) { platform::testing::postClose(w); }, {"WM_SYSCOMMAND F060", "WM_CLOSE"}},
      {"Alt+F4",
       [](HWND) {
         platform::testing::postKey(HidKey::LeftAlt, true);
         platform::testing::postKey(HidKey::F4, true);
       },
       {"WM_SYSKEYDOWN 12", "WM_SYSKEYDOWN 73", "WM_SYSCOMMAND F060", "WM_CLOSE"}},
      {"posted WM_CLOSE", [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }, {"WM_CLOSE"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The Alt+F4 row leaves its keys down and each row destroys its window, so the next one needs
    // a fresh start.
    platform::testing::resetWindowSystem();
    SetUp();
    HWND w = shown(WS_OVERLAPPEDWINDOW, 200, 150);
    row.act(w);
    pump();
    EXPECT_EQ(trace(), concat(row.before, kTeardown));
    EXPECT_FALSE(IsWindow(w));
  }
}

TEST_F(MessageOrderTest, AltF4ClosesAWindowWithoutSystemMenu) {
  // WS_POPUP alone has no WS_SYSMENU, and Alt+F4 must not depend on it.
  HWND w = shown(WS_POPUP);
  platform::testing::postKey(HidKey::LeftAlt, true);
  platform::testing::postKey(HidKey::F4, true);
  pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(MessageOrderTest, MinimiseAndRestoreReportSizes) {
  HWND w = shown(WS_OVERLAPPEDWINDOW, 200, 150);
  platform::testing::postMinimize(w);
  pump();
  // The 1 is SIZE_MINIMIZED, sent with an empty client area. Restoring sends 0, SIZE_RESTORED,
  // with the old client size and a repaint.
  EXPECT_EQ(trace(), (Trace{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_SIZE 1 0x0"}));
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 0);
  trace().clear();
  platform::testing::postRestore(w);
  pump();
  EXPECT_EQ(trace(), (Trace{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_SIZE 0 192x123", "WM_PAINT"}));
}

TEST_F(MessageOrderTest, FocusLossAndGainFollowTheActivationOrder) {
  HWND w = shown(WS_OVERLAPPEDWINDOW, 200, 150);
  platform::testing::postFocus(w, false);
  pump();
  // The window keeps its place and size, so no position messages appear in either direction.
  EXPECT_EQ(trace(), (Trace{"WM_NCACTIVATE 0", "WM_ACTIVATE 0", "WM_ACTIVATEAPP 0", "WM_KILLFOCUS"}));
  EXPECT_EQ(GetFocus(), nullptr);
  trace().clear();
  platform::testing::postFocus(w, true);
  pump();
  EXPECT_EQ(trace(), (Trace{"WM_ACTIVATEAPP 1", "WM_NCACTIVATE 1", "WM_ACTIVATE 1", "WM_SETFOCUS"}));
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
}

TEST_F(MessageOrderTest, ResizeFromTheHostSendsSizeAndInvalidates) {
  HWND w = shown(WS_OVERLAPPEDWINDOW, 200, 150);
  // The host's size is that of the client area: 300x200 gives an outer rectangle of 308x227 with
  // the same 8 and 27 pixels of frame.
  platform::testing::postResize(w, 300, 200);
  pump();
  EXPECT_EQ(trace(), (Trace{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_SIZE 0 300x200", "WM_PAINT"}));
  RECT outer;
  GetWindowRect(w, &outer);
  EXPECT_EQ(outer.right - outer.left, 308);
  EXPECT_EQ(outer.bottom - outer.top, 227);
}

TEST_F(MessageOrderTest, ClosingASecondWindowGivesActivationBackWithoutAppMessages) {
  HWND first = shown(WS_POPUP);
  HWND second = create(WS_POPUP, 0, 0, 10, 10);
  std::vector<std::pair<HWND, std::string>> seen;
  // The trace does not say which window got a message, so the hook pairs each with its handle. It
  // also listens for WM_ACTIVATEAPP, because that message must stay away while activation moves
  // between windows of one program.
  hook() = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT*) {
    if (m == WM_ACTIVATE || m == WM_ACTIVATEAPP || m == WM_NCACTIVATE) seen.emplace_back(h, describe(m, w, l));
    return false;
  };
  ShowWindow(second, SW_SHOW);
  DestroyWindow(second);
  std::vector<std::pair<HWND, std::string>> expected = {
      {first, "WM_NCACTIVATE 0"},  {first, "WM_ACTIVATE 0"},  {second, "WM_NCACTIVATE 1"}, {second, "WM_ACTIVATE 1"},
      {second, "WM_NCACTIVATE 0"}, {second, "WM_ACTIVATE 0"}, {first, "WM_NCACTIVATE 1"},  {first, "WM_ACTIVATE 1"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetActiveWindow(), first);
}

TEST_F(MessageOrderTest, SetFocusSendsKillThenSetAndNothingWhenUnchanged) {
  HWND a = shown(WS_POPUP);
  HWND child = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  trace().clear();
  // SetFocus returns the window that had the focus before. Both windows use the fixture's class,
  // so the loss and the gain land in one trace.
  EXPECT_EQ(SetFocus(child), a);
  EXPECT_EQ(trace(), (Trace{"WM_KILLFOCUS", "WM_SETFOCUS"}));
  trace().clear();
  EXPECT_EQ(SetFocus(child), child);
  EXPECT_TRUE(trace().empty());
}

TEST_F(MessageOrderTest, DestroyReachesChildrenBetweenDestroyAndNcDestroy) {
  HWND parent = create(WS_POPUP, 0, 0, 50, 50);
  HWND child = CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  std::vector<std::pair<HWND, std::string>> order;
  hook() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_DESTROY || m == WM_NCDESTROY) order.emplace_back(h, m == WM_DESTROY ? "D" : "N");
    return false;
  };
  DestroyWindow(parent);
  // The parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY only after the
  // child is gone.
  std::vector<std::pair<HWND, std::string>> expected = {{parent, "D"}, {child, "D"}, {child, "N"}, {parent, "N"}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(MessageOrderTest, EnableWindowReportsThePreviousStateAndDropsFocus) {
  HWND w = shown(WS_POPUP);
  // EnableWindow returns true if the window was disabled before the call, hence false, true, false
  // for these three calls. Disabling cancels modes and takes the focus away before WM_ENABLE
  // arrives.
  EXPECT_FALSE(EnableWindow(w, FALSE));
  EXPECT_EQ(trace(), (Trace{"WM_CANCELMODE", "WM_KILLFOCUS", "WM_ENABLE 0"}));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(w, TRUE));
  EXPECT_FALSE(EnableWindow(w, TRUE));
}

}  // namespace
