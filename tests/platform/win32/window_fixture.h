// Shared pieces of the window system tests: a clean window system per test, a recording
// window procedure shaped like the program's main one, and a message pump.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/testing.h"
#include "platform/winuser.h"

namespace wintest {

inline std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

// A hook a test installs to act on one message before the default answer; return true
// when it answered (result in *out).
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& hook() {
  static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> h;
  return h;
}

inline bool& recording() {
  static bool on = true;
  return on;
}

inline std::string describe(UINT m, WPARAM w, LPARAM l) {
  char buf[64];
  switch (m) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE:
      std::snprintf(buf, sizeof buf, "WM_SIZE %d %dx%d", static_cast<int>(w), LOWORD(l), HIWORD(l));
      return buf;
    case WM_ACTIVATE:
      std::snprintf(buf, sizeof buf, "WM_ACTIVATE %d", LOWORD(w));
      return buf;
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_ENABLE:
      std::snprintf(buf, sizeof buf, "WM_ENABLE %d", static_cast<int>(w));
      return buf;
    case WM_PAINT: return "WM_PAINT";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_SHOWWINDOW:
      std::snprintf(buf, sizeof buf, "WM_SHOWWINDOW %d", static_cast<int>(w));
      return buf;
    case WM_ACTIVATEAPP:
      std::snprintf(buf, sizeof buf, "WM_ACTIVATEAPP %d", static_cast<int>(w));
      return buf;
    case WM_GETMINMAXINFO: return "WM_GETMINMAXINFO";
    case WM_WINDOWPOSCHANGING: return "WM_WINDOWPOSCHANGING";
    case WM_WINDOWPOSCHANGED: return "WM_WINDOWPOSCHANGED";
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_NCCALCSIZE: return "WM_NCCALCSIZE";
    case WM_NCACTIVATE:
      std::snprintf(buf, sizeof buf, "WM_NCACTIVATE %d", static_cast<int>(w));
      return buf;
    case WM_SYSCOMMAND:
      std::snprintf(buf, sizeof buf, "WM_SYSCOMMAND %04X", static_cast<unsigned>(w & 0xFFF0));
      return buf;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR: {
      const char* name = m == WM_KEYDOWN ? "WM_KEYDOWN" : m == WM_KEYUP ? "WM_KEYUP" : m == WM_SYSKEYDOWN ? "WM_SYSKEYDOWN"
                         : m == WM_SYSKEYUP ? "WM_SYSKEYUP" : m == WM_CHAR ? "WM_CHAR" : "WM_SYSCHAR";
      std::snprintf(buf, sizeof buf, "%s %02X", name, static_cast<unsigned>(w));
      return buf;
    }
    case WM_MOUSEMOVE:
      std::snprintf(buf, sizeof buf, "WM_MOUSEMOVE %d,%d", static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      return buf;
    case WM_NCHITTEST: return "WM_NCHITTEST";
    case WM_SETCURSOR: return "WM_SETCURSOR";
    case WM_GETTEXT: return "WM_GETTEXT";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_CANCELMODE: return "WM_CANCELMODE";
    default:
      std::snprintf(buf, sizeof buf, "0x%04X", m);
      return buf;
  }
}

// Like the program's main procedure: seven messages answered without DefWindowProcA,
// WM_CLOSE destroying the window, everything else passed on.
inline LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (recording()) trace().push_back(describe(m, w, l));
  LRESULT result = 0;
  if (hook() && hook()(h, m, w, l, &result)) return result;
  switch (m) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_PAINT:
    case WM_ACTIVATEAPP:
      return 0;
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// The traces leave out the pointer's bookkeeping, which comes with every mouse message.
inline std::vector<std::string> interesting() {
  std::vector<std::string> out;
  for (const std::string& s : trace())
    if (s != "WM_NCHITTEST" && s != "WM_SETCURSOR") out.push_back(s);
  return out;
}

inline constexpr char kClass[] = "Recording";

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::resetWindowSystem();
    // A window manager framing captioned windows as the classic metrics do.
    platform::testing::scriptClassicFrames();
    trace().clear();
    hook() = nullptr;
    recording() = true;
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = recordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    hook() = nullptr;
    platform::testing::resetWindowSystem();
  }

  static HWND create(DWORD style, int x, int y, int w, int h) {
    return CreateWindowExA(0, kClass, "Test", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
  }
  // A shown, active window with the focus, and a clean trace.
  static HWND shown(DWORD style = WS_POPUP, int w = 64, int h = 48) {
    HWND window = create(style, 0, 0, w, h);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    pump();
    trace().clear();
    return window;
  }
  // Takes and dispatches every message; paints are validated so the queue runs dry.
  static std::vector<MSG> pump(bool translate = true) {
    std::vector<MSG> taken;
    MSG m;
    for (int guard = 0; guard < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
      if (m.message == WM_QUIT) {
        taken.push_back(m);
        break;
      }
      taken.push_back(m);
      if (translate) TranslateMessage(&m);
      DispatchMessageA(&m);
      if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
    }
    return taken;
  }
};

}  // namespace wintest
