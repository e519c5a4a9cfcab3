// Default message handling. Every default the system gives a window lives here and only
// here: a procedure that answers a message itself gets none of it.
#include <algorithm>
#include <cstring>

#include "platform/cp1251.h"
#include "platform/host/host.h"
#include "platform/win32/windows_internal.h"

using namespace win32;

namespace {

// A null text is stored as an empty string. Only a top-level window that has a host window passes
// its text on as the host title, converted from Windows-1251 to UTF-8.
void storeText(Window* w, LPCSTR text) {
  w->text = text ? text : "";
  if (!w->isChild() && w->hostWindow) host::setTitle(w->hostWindow, cp1251::toUtf8(w->text));
}

}  // namespace

// Calls per message number, counted by DefWindowProcA after the handle check, so messages to
// unknown windows are left out. The map is created on first use.
std::unordered_map<UINT, int>& win32::defaultHandlingCounts() {
  static std::unordered_map<UINT, int> counts;
  return counts;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = findWindow(window);
  if (!w) return 0;
  ++defaultHandlingCounts()[message];
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // A name that is really an integer resource carries a number in the pointer, so it must not
      // be read as text.
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) storeText(w, create->lpszName);
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn here, but the pair marks the update region as painted; without it
      // WM_PAINT would keep coming.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      bool hollow = false;
      HBRUSH brush = w->windowClass->background;
      if (!brush) return 0;
      COLORREF color = brushColor(brush, &hollow);
      if (hollow) return 0;
      RECT all{0, 0, w->clientWidth(), w->clientHeight()};
      fillRect(canvasOf(reinterpret_cast<HDC>(wParam)), all, color);
      return 1;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      UINT flags = pos ? pos->flags : 0;
      // WM_SIZE and WM_MOVE are born here, so a procedure that answers WM_WINDOWPOSCHANGED itself
      // receives neither from this code.
      if (!(flags & SWP_NOCLIENTSIZE)) {
        WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        int width = w->minimized ? 0 : w->clientWidth(), height = w->minimized ? 0 : w->clientHeight();
        send(w, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
        // The WM_SIZE handler may have destroyed the window, and then its position must not be
        // read for WM_MOVE.
        if (!w->alive()) return 0;
      }
      if (!(flags & SWP_NOCLIENTMOVE)) {
        POINT o = w->isChild() ? POINT{w->client.left, w->client.top} : clientOriginOnScreen(w);
        // Each coordinate is cut to 16 bits with its sign kept: -8 travels as 0xFFF8, and the
        // receiver gets -8 by sign extension.
        send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(static_cast<std::int16_t>(o.x)),
                                       static_cast<WORD>(static_cast<std::int16_t>(o.y))));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // A nonzero high word means the window is minimized, and then it is not given the focus.
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system, so 0xF063 still counts as SC_CLOSE
      // (0xF060).
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: send(w, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;  // no window menu: SC_KEYMENU and the rest do nothing
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window, also one without a window menu.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        if (Window* top = topLevelOf(w)) send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SETTEXT:
      storeText(w, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminating zero: "Button" with room for 5 gives "Butt" and returns 4.
      // Zero room was refused above, since subtracting 1 would wrap round.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR:
      if (w->isChild())
        if (Window* p = findWindow(w->parent); p && send(p, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT && w->windowClass->cursor) {
        SetCursor(w->windowClass->cursor);
        return TRUE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    case WM_NCHITTEST: {
      POINT o = clientOriginOnScreen(w);
      // Screen coordinates are negative left of or above the primary display, hence the signed
      // casts.
      int x = static_cast<std::int16_t>(LOWORD(lParam)), y = static_cast<std::int16_t>(HIWORD(lParam));
      bool inside = x >= o.x && y >= o.y && x < o.x + w->clientWidth() && y < o.y + w->clientHeight();
      return inside ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCACTIVATE:
      return TRUE;
    case WM_MOUSEACTIVATE:
      return 1;  // activate
    default:
      return 0;
  }
}
