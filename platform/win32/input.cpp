// Keyboard, mouse and window events from the host; key state; cursor and capture.
#include "platform/win32/input.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/core/instruments.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/windows_internal.h"
#include "platform/winbase.h"

namespace win32 {
namespace {

// Turns host events into window messages and keeps the key, button, cursor and capture state
// behind the Win32 calls at the end. handleHostEvent is the entry point: keys go through keyEvent
// and mouse events through mouseMessage, and both end in postInput, while window events act on the
// window directly. One Input object holds the shared state, with two key tables: `physical`
// changes when the host reports a key, `taken` only when noteRetrieved sees the message leave the
// queue. GetKeyState reads `taken`, so a program sees keys as of the message it is handling, even
// if later keys are already waiting.
constexpr std::uint8_t kDown = 0x80;
constexpr std::uint8_t kToggled = 0x01;
constexpr DWORD kDoubleClickTime = 500;

struct Input {
  std::array<std::uint8_t, 256> physical{};  // as the host reports keys
  std::array<std::uint8_t, 256> taken{};     // as of the messages retrieved (GetKeyState)
  // True from an Alt press until another key goes down; it decides whether releasing Alt is a
  // system key.
  bool altAlone = false;
  POINT cursor{0, 0};
  // Hidden below zero, so two hiding calls need two showing calls to bring the cursor back.
  int cursorCounter = 0;
  bool relativeMouse = false;
  // Kept as a handle and looked up at each use, so a capture window that has been destroyed simply
  // counts as no capture.
  HWND capture = nullptr;
  WPARAM buttons = 0;
  DWORD lastClickTime = 0;
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  POINT lastClickPoint{0, 0};
};

Input& input() {
  // Allocated once and never deleted, so the state stays usable while static objects are being
  // destroyed at exit.
  static Input* in = new Input;
  return *in;
}

HCURSOR arrowCursor() { return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F00)); }

// Bit 0x80 is "down" and bit 0x01 the toggle, which flips only on a real press, not on
// auto-repeat. From 0x00 a press gives 0x81, the release 0x01, the next press 0x80. Code 0 is
// ignored, which lets callers pass the sided code of a key that has none.
void press(std::array<std::uint8_t, 256>& keys, int vk, bool down, bool transition) {
  if (vk <= 0 || vk > 255) return;
  if (down) {
    if (transition) keys[vk] ^= kToggled;
    keys[vk] |= kDown;
  } else {
    keys[vk] &= static_cast<std::uint8_t>(~kDown);
  }
}

// Each coordinate is cut to 16 bits before packing, so a negative x cannot spill into the y half:
// (-1, 5) becomes 0x0005FFFF.
LPARAM packPoint(POINT p) {
  return static_cast<LPARAM>(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.x)) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(p.y))) << 16));
}

void keyEvent(const host::Event& e) {
  Input& in = input();
  KeyCode k = keyFromHid(e.key, e.numLock);
  if (!k.vk) return;
  bool down = e.type == host::EventType::KeyDown;
  // A repeat flagged by the host counts as already down even if the first press was not recorded
  // here, so it cannot flip the toggle bit.
  bool wasDown = (in.physical[k.vk] & kDown) != 0 || (down && e.repeat);
  press(in.physical, k.vk, down, down && !wasDown);
  press(in.physical, k.sidedVk, down, down && !wasDown);
  // The lock states come with every key from the host.
  if (k.vk != VK_CAPITAL) in.physical[VK_CAPITAL] = (in.physical[VK_CAPITAL] & kDown) | (e.capsLock ? kToggled : 0);
  if (k.vk != VK_NUMLOCK) in.physical[VK_NUMLOCK] = (in.physical[VK_NUMLOCK] & kDown) | (e.numLock ? kToggled : 0);

  // Read after press(), so releasing Alt already gives false here. The key state is also updated
  // before the target check below, and stays right when no window can receive the key.
  bool alt = (in.physical[VK_MENU] & kDown) != 0;
  bool altAlone = in.altAlone;
  if (k.vk == VK_MENU) {
    if (down && !wasDown) in.altAlone = true;
  } else if (down) {
    in.altAlone = false;
  }

  HWND focus = GetFocus();
  // Without a focus window the key goes to the active window, and then always as a system key.
  HWND target = focus ? focus : activeWindow();
  if (!target) return;
  bool sys;
  // Alt pressed and released by itself ends in WM_SYSKEYUP; if another key went down in between,
  // the release is a plain WM_KEYUP.
  if (!focus)
    sys = true;
  else if (k.vk == VK_MENU && !down)
    sys = altAlone;
  else
    sys = alt || k.vk == VK_F10;

  // Builds the lParam: repeat count 1, scan code from bit 16, extended bit 24, Alt bit 29,
  // previously down bit 30, release bit 31. A first press of A (scan 0x1E) gives 0x001E0001 and
  // its release 0xC01E0001. noteRetrieved decodes the same bits.
  std::uint32_t bits = 1u | (static_cast<std::uint32_t>(k.scan & 0xFF) << 16);
  if (k.extended) bits |= 1u << 24;
  if (sys && alt) bits |= 1u << 29;
  if (!down || wasDown) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  postInput(target, message, static_cast<WPARAM>(k.vk), static_cast<LPARAM>(bits));
}

WPARAM mouseKeys() {
  Input& in = input();
  WPARAM w = in.buttons;
  if (in.physical[VK_SHIFT] & kDown) w |= MK_SHIFT;
  if (in.physical[VK_CONTROL] & kDown) w |= MK_CONTROL;
  return w;
}

// The deepest enabled child under a point of `w`'s client area; a disabled child's input
// goes to its parent, a transparent one lets the point through.
Window* windowFromPoint(Window* w, POINT client, POINT screen, LRESULT* hit) {
  // The list is copied because the WM_NCHITTEST handlers called in the loop may create or destroy
  // children. The first child in list order that contains the point and accepts it wins.
  for (HWND h : std::vector<HWND>(w->children)) {
    Window* c = findWindow(h);
    if (!c || !c->visible()) continue;
    if (client.x < c->frame.left || client.x >= c->frame.right || client.y < c->frame.top || client.y >= c->frame.bottom)
      continue;
    if (!c->enabled()) break;
    LRESULT code = send(c, WM_NCHITTEST, 0, packPoint(screen));
    if (!c->alive() || code == HTTRANSPARENT) continue;
    *hit = code;
    return windowFromPoint(c, POINT{client.x - c->client.left, client.y - c->client.top}, screen, hit);
  }
  // A child has already answered WM_NCHITTEST in its parent's loop, and its code is in `*hit`;
  // only a top-level window still has to be asked.
  if (w->isChild()) return w;
  *hit = send(w, WM_NCHITTEST, 0, packPoint(screen));
  return w;
}

void mouseMessage(Window* top, POINT screen, UINT message) {
  Input& in = input();
  Window* target = findWindow(in.capture);
  LRESULT hit = HTCLIENT;
  // With a capture window the hit test, the enabled check and WM_SETCURSOR are all skipped, and
  // the message goes straight to that window.
  if (!target) {
    if (!top->enabled()) return;
    POINT origin = clientOriginOnScreen(top);
    target = windowFromPoint(top, POINT{screen.x - origin.x, screen.y - origin.y}, screen, &hit);
    if (!target || !target->alive()) return;
    send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
    // The handlers called by send may destroy the window, so it is checked again after the hit
    // test and after WM_SETCURSOR.
    if (!target->alive()) return;
  }
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
    DWORD now = timeGetTime();
    // The second press must hit the same window with the same button within 500 ms and 2 pixels on
    // each axis. The unsigned subtraction stays right when the timer wraps round.
    bool twice = (target->windowClass->style & CS_DBLCLKS) && in.lastClickWindow == target->handle &&
                 in.lastClickMessage == message && now - in.lastClickTime <= kDoubleClickTime &&
                 std::abs(screen.x - in.lastClickPoint.x) <= 2 && std::abs(screen.y - in.lastClickPoint.y) <= 2;
    if (twice) {
      // The step from down to double-click is 2 for all three buttons, for example WM_RBUTTONDOWN
      // 0x204 to WM_RBUTTONDBLCLK 0x206. Clearing the window makes a third quick press a plain
      // click again.
      message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      in.lastClickWindow = nullptr;
    } else {
      in.lastClickWindow = target->handle;
      in.lastClickMessage = message;
      in.lastClickTime = now;
      in.lastClickPoint = screen;
    }
  }
  POINT origin = clientOriginOnScreen(target);
  postInput(target->handle, message, mouseKeys(), packPoint(POINT{screen.x - origin.x, screen.y - origin.y}));
}

void mouseButton(Window* top, const host::Event& e, POINT screen) {
  Input& in = input();
  static constexpr UINT downMessages[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
  static constexpr WPARAM flags[] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
  // Host button 1 is left, 2 is middle, and other numbers are treated as right. The button state
  // changes before the message is built, so a press carries its own MK_ flag and a release does
  // not. Each up message is its down message plus 1.
  int i = e.button == 1 ? 0 : e.button == 2 ? 1 : 2;
  if (e.down)
    in.buttons |= flags[i];
  else
    in.buttons &= ~flags[i];
  mouseMessage(top, screen, e.down ? downMessages[i] : downMessages[i] + 1);
}

}  // namespace

POINT cursorPosition() { return input().cursor; }

// The show counter hides the cursor only while the application is active: switched
// away, the pointer is the other programs' and stays visible, over our windows too.
// Where the pointer cannot be warped, a hidden cursor runs in relative mode, so
// SetCursorPos still sets the position the next motion starts from.
void updateCursor() {
  Input& in = input();
  bool hidden = in.cursorCounter < 0 && activeWindow();
  host::showCursor(!hidden);
  bool relative = hidden && !host::canWarpPointer();
  // The host is told about relative mode only when it changes, whereas the cursor's visibility is
  // set on each call.
  if (relative == in.relativeMouse) return;
  in.relativeMouse = relative;
  host::setRelativeMouse(relative);
}

// PeekMessageA calls this only for input it removes, so peeking without removal leaves GetKeyState
// unchanged.
void noteRetrieved(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_SYSKEYDOWN && msg.message != WM_SYSKEYUP)
    return;
  Input& in = input();
  int vk = static_cast<int>(msg.wParam);
  bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  bool transition = down && !(msg.lParam & (1 << 30));
  press(in.taken, vk, down, transition);
  int scan = static_cast<int>((msg.lParam >> 16) & 0xFF);
  bool extended = (msg.lParam >> 24) & 1;
  // The message carries only the common code, so the side is recovered from lParam: right Shift by
  // its scan code 0x36, right Ctrl and right Alt by the extended bit.
  int sided = vk == VK_SHIFT ? (scan == 0x36 ? VK_RSHIFT : VK_LSHIFT)
              : vk == VK_CONTROL ? (extended ? VK_RCONTROL : VK_LCONTROL)
              : vk == VK_MENU    ? (extended ? VK_RMENU : VK_LMENU)
                                 : 0;
  press(in.taken, sided, down, transition);
}

void handleHostEvent(const host::Event& e) {
  using host::EventType;
  // Keys are handled before the window lookup because they follow the focus, not the window the
  // host names.
  if (e.type == EventType::KeyDown || e.type == EventType::KeyUp) {
    keyEvent(e);
    return;
  }
  if (e.type == EventType::TerminationRequested) {
    // Every top-level window is asked to close; the quit request that follows the closes
    // also ends modal loops whose window ignores WM_CLOSE (a dialog without IDCANCEL).
    for (Window* w : liveWindows())
      if (!w->isChild() && !w->destroying) PostMessageA(w->handle, WM_CLOSE, 0, 0);
    PostQuitMessage(0);
    return;
  }
  Window* top = windowOfHost(e.window);
  if (!top || top->destroying) return;
  switch (e.type) {
    case EventType::MouseMotion:
    case EventType::MouseButton: {
      POINT origin = clientOriginOnScreen(top);
      POINT screen{origin.x + e.x, origin.y + e.y};
      // Stored before any message is made, because makeMessage stamps the cursor position into
      // each one.
      input().cursor = screen;
      if (e.type == EventType::MouseMotion)
        mouseMessage(top, screen, WM_MOUSEMOVE);
      else
        mouseButton(top, e, screen);
      break;
    }
    case EventType::FocusGained:
      if (top->visible() && !(top->exStyle & WS_EX_NOACTIVATE)) activate(top, WA_ACTIVE);
      break;
    case EventType::FocusLost:
      // If another of our windows has already become active, losing this one's focus must not
      // deactivate the application.
      if (activeWindow() == top->handle) deactivateApp();
      break;
    case EventType::Resized:
      if (top->fullScreen || top->minimized) break;
      moveTopLevelFromHost(top, top->client.left, top->client.top, e.width, e.height);
      break;
    case EventType::Moved:
      if (top->fullScreen) break;
      moveTopLevelFromHost(top, e.x, e.y, top->clientWidth(), top->clientHeight());
      break;
    case EventType::Minimized:
      // A window manager may offer to minimise a window without a minimise box (a dialog);
      // with no task bar to bring it back from, it stays where it is.
      if (!(top->style & WS_MINIMIZEBOX) && top->hostWindow) {
        host::refuseMinimize(top->hostWindow);
        break;
      }
      setMinimized(top, true);
      break;
    case EventType::Restored:
      top->maximized = false;
      setMinimized(top, false);
      break;
    case EventType::Maximized:
      top->maximized = true;
      break;
    case EventType::Exposed:
      invalidate(top, nullptr, true);
      break;
    case EventType::Close:
      send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    default:
      break;
  }
}

void resetInput() {
  Input& in = input();
  // Must come before the reset, which clears the flag that says relative mode is on.
  if (in.relativeMouse) host::setRelativeMouse(false);
  in = Input{};
  host::showCursor(true);
}

}  // namespace win32

using namespace win32;

SHORT WINAPI GetKeyState(int virtualKey) {
  Input& in = input();
  // Mouse buttons come from the live state, not from `taken`. A held key or button sets 0x8000,
  // which makes the SHORT negative, so callers test for `< 0`.
  if (virtualKey == VK_LBUTTON) return (in.buttons & MK_LBUTTON) ? static_cast<SHORT>(0x8000) : 0;
  if (virtualKey == VK_RBUTTON) return (in.buttons & MK_RBUTTON) ? static_cast<SHORT>(0x8000) : 0;
  if (virtualKey == VK_MBUTTON) return (in.buttons & MK_MBUTTON) ? static_cast<SHORT>(0x8000) : 0;
  if (virtualKey <= 0 || virtualKey > 255) return 0;
  std::uint8_t s = in.taken[virtualKey];
  // The lock toggles come from `physical`, which follows the host's own lock state with each key,
  // so a lock switched on elsewhere is noticed too.
  if (virtualKey == VK_CAPITAL || virtualKey == VK_NUMLOCK)
    s = static_cast<std::uint8_t>((s & kDown) | (in.physical[virtualKey] & kToggled));
  return static_cast<SHORT>(((s & kDown) ? 0x8000 : 0) | (s & kToggled));
}

BOOL WINAPI MessageBeep(UINT) {
  core::journalEntry("MessageBeep");
  return TRUE;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  auto id = reinterpret_cast<std::uintptr_t>(name);
  // Only the ids 32512 to 32515 are known; 32512 is 0x7F00, so the handle has the same value as
  // the id.
  if (id < 32512 || id > 32515) return nullptr;
  return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F00 + (id - 32512)));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  static HCURSOR current = arrowCursor();
  HCURSOR old = current;
  current = cursor;
  return old;
}

int WINAPI ShowCursor(BOOL show) {
  Input& in = input();
  in.cursorCounter += show ? 1 : -1;
  updateCursor();
  core::journalLazy([&] { return std::string("ShowCursor ") + (show ? "1" : "0"); });
  return in.cursorCounter;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  Input& in = input();
  // Without this early return, a program that re-centres the cursor on each WM_MOUSEMOVE would get
  // a new move from its own call, without end.
  if (in.cursor.x == x && in.cursor.y == y) return TRUE;
  in.cursor = POINT{x, y};
  // The window under the point: the active one first, then the newest.
  Window* under = nullptr;
  auto contains = [&](Window* w) {
    if (!w || w->isChild() || !w->visible() || w->minimized || w->destroying) return false;
    POINT o = clientOriginOnScreen(w);
    return x >= o.x && y >= o.y && x < o.x + w->clientWidth() && y < o.y + w->clientHeight();
  };
  if (Window* a = findWindow(activeWindow()); contains(a)) under = a;
  if (!under) {
    auto all = liveWindows();
    for (auto it = all.rbegin(); it != all.rend() && !under; ++it)
      if (contains(*it)) under = *it;
  }
  if (!under) {
    host::warpMouse(0, x, y);
    return TRUE;
  }
  POINT o = clientOriginOnScreen(under);
  host::warpMouse(under->hostWindow, x - o.x, y - o.y);
  // The move is posted here directly, without waiting for the host to report the warp.
  mouseMessage(under, POINT{x, y}, WM_MOUSEMOVE);
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = input().cursor;
  return TRUE;
}

HWND WINAPI SetCapture(HWND window) {
  Input& in = input();
  HWND old = in.capture;
  // An unknown or null handle leaves the capture as it is; ReleaseCapture is the way to end it.
  if (!findWindow(window)) return old;
  // Stored before the old window is told, so its WM_CAPTURECHANGED handler already sees the new
  // owner through GetCapture.
  in.capture = window;
  if (old && old != window)
    if (Window* o = findWindow(old)) send(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL WINAPI ReleaseCapture() {
  Input& in = input();
  HWND old = in.capture;
  in.capture = nullptr;
  if (Window* o = findWindow(old)) send(o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() { return findWindow(input().capture) ? input().capture : nullptr; }
