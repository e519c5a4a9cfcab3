// Classes, the window table, creation, showing, activation, focus and destruction.
#include <algorithm>
#include <cstring>

#include "platform/core/instruments.h"
#include "platform/cp1251.h"
#include "platform/host/host.h"
#include "platform/win32/bridge.h"
#include "platform/win32/input.h"
#include "platform/win32/windows_internal.h"

namespace win32 {
namespace {

// Holds the tables of window classes and windows and implements creation, showing, activation,
// focus, geometry and destruction on top of them. A handle is an index into the window table plus
// this base, and findWindow turns it back into a live record. Geometry changes meet in moveFrame,
// which derives the client area, resizes the store, informs the host and then sends the messages.
// Sending a message can run a procedure that destroys or activates windows, so code that continues
// after a send generally checks again that its window is alive. Activation and focus share the
// table's state and call one another, which makes the order of assignments and messages
// significant.
constexpr std::uintptr_t kFirstHandle = 0x10000;

// Window records are appended and stay in place after destruction. A dead window's handle is
// therefore not given out again, and a Window pointer held across a message can still be asked
// whether it is alive.
struct Table {
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::vector<std::unique_ptr<Window>> windows;  // index = handle - kFirstHandle
  std::uint64_t nextSerial = 1;
  HWND focus = nullptr;
  HWND active = nullptr;
  bool appActive = false;
  // Handles may outlive their windows here; successorOf passes them through findWindow before use.
  std::vector<HWND> activations;  // most recent last
};

// Allocated once and not freed, so the table remains usable while static objects are being
// destroyed at exit.
Table& table() {
  static Table* t = new Table;
  return *t;
}

// Case is folded for the ASCII letters a to z; other bytes, such as Cyrillic ones, must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// Classes are found by name. An atom passed in place of the name pointer finds nothing.
std::shared_ptr<WindowClass> findClass(LPCSTR name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  for (auto& c : table().classes)
    if (sameName(c->name, name)) return c;
  return nullptr;
}

// A class needs a non-empty string name and a procedure, and a name already taken, by a system
// class too, is refused with 0. The atom follows from the class count: the third class in the
// table gets 0xC003.
ATOM addClass(const WNDCLASSA* wc, bool system) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName || !wc->lpfnWndProc)
    return 0;
  if (findClass(wc->lpszClassName)) return 0;
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->background = wc->hbrBackground;
  c->cursor = wc->hCursor;
  c->instance = wc->hInstance;
  c->system = system;
  table().classes.push_back(c);
  return static_cast<ATOM>(0xC000 + table().classes.size());
}

}  // namespace

// While this holds a function, takeHostInsets uses its result in place of the host's insets; empty
// means the host decides.
FrameScript& scriptedFrames() {
  static FrameScript* frames = new FrameScript;
  return *frames;
}

// Non-client insets (left, top, right, bottom) of a window by its style, as the system
// draws them with its classic metrics.
RECT frameInsets(DWORD style, DWORD exStyle) {
  if (style & WS_CHILD) {
    if (exStyle & WS_EX_CLIENTEDGE) return {2, 2, 2, 2};
    if (style & WS_BORDER) return {1, 1, 1, 1};
    return {0, 0, 0, 0};
  }
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so both must be set to count. A
  // window that is neither child nor popup has a caption whatever those bits say.
  bool caption = (style & WS_CAPTION) == WS_CAPTION || !(style & WS_POPUP);
  // With a caption the top inset is the border plus the 19 that GetSystemMetrics reports for the
  // caption: 4 + 19 = 23 here, 3 + 19 = 22 for the dialog frame below.
  if (style & WS_THICKFRAME) return caption ? RECT{4, 23, 4, 4} : RECT{4, 4, 4, 4};
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) || caption)
    return caption ? RECT{3, 22, 3, 3} : RECT{3, 3, 3, 3};
  if (style & WS_BORDER) return {1, 1, 1, 1};
  return {0, 0, 0, 0};
}

namespace {

RECT insetsOf(const Window* w) {
  if (w->fullScreen) return RECT{0, 0, 0, 0};
  return w->nativeFrame ? w->hostInsets : frameInsets(w->style, w->exStyle);
}

// The host's frame round a natively framed window; true when it changed.
bool takeHostInsets(Window* w) {
  if (!w->nativeFrame || !w->hostWindow) return false;
  host::Insets in = host::frameInsets(w->hostWindow);
  RECT next = scriptedFrames() ? scriptedFrames()(w->style, w->exStyle) : RECT{in.left, in.top, in.right, in.bottom};
  if (next.left == w->hostInsets.left && next.top == w->hostInsets.top && next.right == w->hostInsets.right &&
      next.bottom == w->hostInsets.bottom)
    return false;
  w->hostInsets = next;
  return true;
}

// Frames smaller than their insets give an empty client instead of an inverted one: a frame from 0
// to 5 with insets of 4 on both sides has left 4 and right 1, so right becomes 4.
RECT clientFromFrame(const Window* w, RECT frame) {
  RECT in = insetsOf(w);
  RECT c{frame.left + in.left, frame.top + in.top, frame.right - in.right, frame.bottom - in.bottom};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

void resizeStore(Window* w) {
  int width = std::max(0, w->clientWidth()), height = std::max(0, w->clientHeight());
  if (width == w->storeWidth && height == w->storeHeight) return;
  // The old pixels are copied below, so the store must be current before it is read.
  catchUpStore(w);
  // The part common to both sizes is kept at the top left; the newly gained area starts as 0.
  std::vector<std::uint32_t> next(static_cast<size_t>(width) * height, 0);
  int cw = std::min(width, w->storeWidth), ch = std::min(height, w->storeHeight);
  for (int y = 0; y < ch; ++y)
    std::memcpy(&next[static_cast<size_t>(y) * width], &w->store[static_cast<size_t>(y) * w->storeWidth], cw * 4u);
  w->store.swap(next);
  w->storeWidth = width;
  w->storeHeight = height;
}

// A window counts as its own descendant. The walk follows parent links and not owners, so a dialog
// is not inside the window that owns it.
bool isDescendant(HWND child, HWND ancestor) {
  for (Window* w = findWindow(child); w; w = findWindow(w->parent))
    if (w->handle == ancestor) return true;
  return false;
}

void sendWindowPosChanged(Window* w, UINT flags) {
  WINDOWPOS pos{w->handle, nullptr, w->frame.left, w->frame.top, w->frame.right - w->frame.left,
                w->frame.bottom - w->frame.top, flags};
  send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// A notice and not a request: the WINDOWPOS is a local copy, and changes the procedure makes to it
// are not read back.
void sendWindowPosChanging(Window* w, UINT flags) {
  WINDOWPOS pos{w->handle, nullptr, w->frame.left, w->frame.top, w->frame.right - w->frame.left,
                w->frame.bottom - w->frame.top, flags};
  send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
}

void sendActivateApp(bool active) {
  // The surface layer learns first: a full-screen application loses its surfaces when it
  // is switched away from.
  if (applicationActivated) applicationActivated(nullptr, active);
  updateCursor();
  // liveWindows returns a copy of the list, so windows created or destroyed by a procedure do not
  // disturb this loop. Those already past WM_DESTROY are left out.
  for (Window* w : liveWindows())
    if (!w->isChild() && !w->destroySent) send(w, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// The window that takes over when the active one goes: its owner, else the one active
// before it, as long as it can still be active.
Window* successorOf(Window* leaving) {
  auto eligible = [&](Window* w) {
    return w && w != leaving && !w->isChild() && w->visible() && w->enabled() && !w->destroying && !w->minimized;
  };
  if (Window* owner = findWindow(leaving->owner); eligible(owner)) return owner;
  auto& history = table().activations;
  // Walks from the most recent activation back: with A, B, C activated in that order, C leaving
  // and B hidden, A is chosen.
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if (Window* w = findWindow(*it); eligible(w)) return w;
  return nullptr;
}

void killFocusInside(HWND ancestor) {
  Table& t = table();
  if (t.focus && (t.focus == ancestor || isDescendant(t.focus, ancestor))) {
    HWND old = t.focus;
    // Cleared before the message goes out, so a procedure asking for the focus during WM_KILLFOCUS
    // finds none.
    t.focus = nullptr;
    if (Window* f = findWindow(old)) send(f, WM_KILLFOCUS, 0, 0);
  }
}

}  // namespace

// ---- table -----------------------------------------------------------------------------

Window* findWindow(HWND window) {
  // 0x10002 is index 2. Null and other values below the base, values past the table's end and
  // windows already dead give null.
  auto value = reinterpret_cast<std::uintptr_t>(window);
  Table& t = table();
  if (value < kFirstHandle || value - kFirstHandle >= t.windows.size()) return nullptr;
  Window* w = t.windows[value - kFirstHandle].get();
  return w && w->alive() ? w : nullptr;
}

// A child whose parent can no longer be found is returned itself, so the result may still be a
// child.
Window* topLevelOf(Window* window) {
  while (window && window->isChild()) {
    Window* p = findWindow(window->parent);
    if (!p) break;
    window = p;
  }
  return window;
}

// A child is visible when its own bit and those of its ancestors up to the top-level window are
// set. Owners play no part, and null gives false.
bool reallyVisible(const Window* window) {
  for (const Window* w = window; w; w = w->isChild() ? findWindow(w->parent) : nullptr)
    if (!w->visible()) return false;
  return window != nullptr;
}

std::vector<Window*> liveWindows() {
  std::vector<Window*> out;
  for (auto& w : table().windows)
    if (w && w->alive()) out.push_back(w.get());
  return out;
}

// Adds up client offsets up to the top-level window, whose own screen position is left out because
// the store begins at its client corner. A child at (10, 20) inside a child at (5, 5) gives (15,
// 25).
POINT storeOrigin(const Window* window) {
  POINT p{0, 0};
  for (const Window* w = window; w && w->isChild(); w = findWindow(w->parent)) {
    p.x += w->client.left;
    p.y += w->client.top;
  }
  return p;
}

// The window's client area in store coordinates, cut by the client area of its ancestors in turn
// and finally by the store itself, so drawing within it stays inside the pixel array. When nothing
// is left, the rectangle is collapsed to zero size and not left inverted.
RECT storeClip(const Window* window) {
  POINT o = storeOrigin(window);
  RECT clip{o.x, o.y, o.x + window->clientWidth(), o.y + window->clientHeight()};
  for (const Window* w = window; w && w->isChild();) {
    const Window* p = findWindow(w->parent);
    if (!p) break;
    POINT po = storeOrigin(p);
    clip.left = std::max<LONG>(clip.left, po.x);
    clip.top = std::max<LONG>(clip.top, po.y);
    clip.right = std::min<LONG>(clip.right, po.x + p->clientWidth());
    clip.bottom = std::min<LONG>(clip.bottom, po.y + p->clientHeight());
    w = p;
  }
  const Window* top = topLevelOf(const_cast<Window*>(window));
  clip.left = std::max<LONG>(clip.left, 0);
  clip.top = std::max<LONG>(clip.top, 0);
  clip.right = std::min<LONG>(clip.right, top ? top->storeWidth : 0);
  clip.bottom = std::min<LONG>(clip.bottom, top ? top->storeHeight : 0);
  if (clip.right < clip.left) clip.right = clip.left;
  if (clip.bottom < clip.top) clip.bottom = clip.top;
  return clip;
}

// The same walk as storeOrigin, but the top-level window's client corner is included. That one is
// in screen coordinates, so the sum is too.
POINT clientOriginOnScreen(const Window* window) {
  POINT p{window->client.left, window->client.top};
  for (const Window* w = window; w->isChild();) {
    const Window* parent = findWindow(w->parent);
    if (!parent) break;
    p.x += parent->client.left;
    p.y += parent->client.top;
    w = parent;
  }
  return p;
}

bool registerSystemClass(const WNDCLASSA& windowClass) { return addClass(&windowClass, true) != 0; }

HWND activeWindow() { return table().active; }

// ---- activation ------------------------------------------------------------------------

void activate(Window* top, WORD how) {
  Table& t = table();
  if (!top || top->isChild() || t.active == top->handle) return;
  HWND previous = t.active;
  if (Window* old = findWindow(previous)) {
    // The old window hears of its deactivation while the table still names it as active; the
    // change follows once its messages are done.
    send(old, WM_NCACTIVATE, FALSE, 0);
    send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old->minimized ? 1 : 0), reinterpret_cast<LPARAM>(top->handle));
    killFocusInside(previous);
  }
  // The messages above may have destroyed the window that was to take over.
  if (!top->alive()) return;
  t.active = top->handle;
  // Moves the window to the end of the history, leaving a single entry for it.
  std::erase(t.activations, top->handle);
  t.activations.push_back(top->handle);
  // WM_ACTIVATEAPP marks the application's switch from inactive to active; going from one of its
  // windows to another does not send it.
  if (!t.appActive) {
    t.appActive = true;
    sendActivateApp(true);
  }
  // A procedure may have activated a different window meanwhile. That nested call has done its own
  // work, and continuing here would undo it.
  if (!top->alive() || t.active != top->handle) return;
  send(top, WM_NCACTIVATE, TRUE, 0);
  send(top, WM_ACTIVATE, MAKEWPARAM(how, top->minimized ? 1 : 0), reinterpret_cast<LPARAM>(previous));
  if (!top->alive() || t.active != top->handle) return;
  // Whatever the procedure did with WM_ACTIVATE, the keyboard focus ends up inside the
  // window it activated (a minimised one takes none).
  if (!top->minimized && !isDescendant(t.focus, top->handle))
    SetFocus(top->handle);
  if (top->alive() && top->hostWindow) host::raiseWindow(top->hostWindow);
}

void deactivateApp() {
  Table& t = table();
  HWND previous = t.active;
  if (Window* old = findWindow(previous)) {
    send(old, WM_NCACTIVATE, FALSE, 0);
    send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old->minimized ? 1 : 0), 0);
  }
  // By the time windows receive WM_ACTIVATEAPP there is no active window any more. The focus is
  // taken away last, and again cleared before its message.
  t.active = nullptr;
  if (t.appActive) {
    t.appActive = false;
    sendActivateApp(false);
  }
  if (t.focus) {
    HWND old = t.focus;
    t.focus = nullptr;
    if (Window* f = findWindow(old)) send(f, WM_KILLFOCUS, 0, 0);
  }
}

// ---- geometry changes ------------------------------------------------------------------

namespace {

// Applies a new frame rectangle and tells the window; the host follows for top-level ones.
void moveFrame(Window* w, RECT frame, UINT flags, bool fromHost) {
  RECT oldClient = w->client;
  w->frame = frame;
  w->client = clientFromFrame(w, frame);
  bool sized = (oldClient.right - oldClient.left) != w->clientWidth() ||
               (oldClient.bottom - oldClient.top) != w->clientHeight();
  bool moved = oldClient.left != w->client.left || oldClient.top != w->client.top;
  if (!w->isChild()) {
    resizeStore(w);
    // A change that came from the host is not sent back to it, and a full-screen window's
    // placement is not pushed from here.
    if (!fromHost && w->hostWindow && !w->fullScreen)
      host::setClientRect(w->hostWindow, w->client.left, w->client.top, w->clientWidth(), w->clientHeight());
  }
  // These two flags let the receiver tell a move from a resize, as the WINDOWPOS itself carries
  // the full frame either way.
  if (!sized) flags |= SWP_NOCLIENTSIZE;
  if (!moved) flags |= SWP_NOCLIENTMOVE;
  sendWindowPosChanging(w, flags);
  if (!w->alive()) return;
  sendWindowPosChanged(w, flags);
  if (!w->alive()) return;
  if (!sized) return;
  int oldWidth = oldClient.right - oldClient.left, oldHeight = oldClient.bottom - oldClient.top;
  UINT classStyle = w->windowClass->style;
  // With CS_HREDRAW or CS_VREDRAW, shrinking in that direction repaints everything as well.
  bool redrawAll = ((classStyle & CS_HREDRAW) && oldWidth != w->clientWidth()) ||
                   ((classStyle & CS_VREDRAW) && oldHeight != w->clientHeight());
  if (redrawAll) {
    invalidate(w, nullptr, true);
    return;
  }
  // Otherwise only what the growth uncovered.
  if (w->clientWidth() > oldWidth) {
    // Growing from 100x50 to 120x60 invalidates x 100 to 120 over the full height here and y 50 to
    // 60 over the full width below. Shrinking alone invalidates nothing.
    RECT strip{oldWidth, 0, w->clientWidth(), w->clientHeight()};
    invalidate(w, &strip, true);
  }
  if (w->clientHeight() > oldHeight) {
    RECT strip{0, oldHeight, w->clientWidth(), w->clientHeight()};
    invalidate(w, &strip, true);
  }
}

}  // namespace

void moveTopLevelFromHost(Window* w, int clientX, int clientY, int width, int height) {
  bool insetsChanged = takeHostInsets(w);
  // New insets alone are reason enough to go on, since they change the frame rectangle even when
  // the client stays where it was.
  if (!insetsChanged && clientX == w->client.left && clientY == w->client.top && width == w->clientWidth() &&
      height == w->clientHeight())
    return;
  RECT in = insetsOf(w);
  // The host reports the client, so the frame is rebuilt outwards. With insets 4, 23, 4, 4, a
  // 200x100 client at (104, 123) has the frame (100, 100) to (308, 227).
  RECT frame{clientX - in.left, clientY - in.top, clientX + width + in.right, clientY + height + in.bottom};
  moveFrame(w, frame, SWP_NOZORDER | SWP_NOACTIVATE, true);
}

// The frame and the store keep their size while minimised; GetClientRect reports an empty client
// from the flag instead. SWP_NOCLIENTSIZE is left out of the flags, so the change reads as one of
// size.
void setMinimized(Window* w, bool minimized) {
  if (w->minimized == minimized) return;
  w->minimized = minimized;
  if (!minimized) w->maximized = false;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOCLIENTMOVE;
  sendWindowPosChanging(w, flags);
  if (!w->alive()) return;
  sendWindowPosChanged(w, flags);
  if (!w->alive()) return;
  if (!minimized) invalidate(w, nullptr, true);
}

void setFullScreenFrame(Window* w, int width, int height, bool on) {
  if (on == w->fullScreen) {
    // Already full screen: the new size is applied, but windowedFrame must keep the frame from
    // before the switch.
    if (on) moveFrame(w, RECT{0, 0, width, height}, SWP_NOZORDER | SWP_NOACTIVATE, true);
    return;
  }
  if (on) {
    w->windowedFrame = w->frame;
    // Set before moveFrame, because insetsOf gives a full-screen window no insets and the client
    // must fill the whole rectangle.
    w->fullScreen = true;
    moveFrame(w, RECT{0, 0, width, height}, SWP_NOZORDER | SWP_NOACTIVATE, true);
  } else {
    // Cleared before moveFrame so the normal insets apply again and, with fromHost false, the
    // restored client rectangle is sent to the host.
    w->fullScreen = false;
    moveFrame(w, w->windowedFrame, SWP_NOZORDER | SWP_NOACTIVATE, false);
  }
}

void setFocusNull() {
  Table& t = table();
  if (!t.focus) return;
  HWND old = t.focus;
  t.focus = nullptr;
  if (Window* f = findWindow(old)) send(f, WM_KILLFOCUS, 0, 0);
}

void resetWindows() {
  Table& t = table();
  // Destroying the unowned top-level windows takes their children and owned windows along; the
  // second pass catches what remains, such as windows created by procedures meanwhile.
  for (Window* w : liveWindows())
    if (!w->isChild() && !w->owner) DestroyWindow(w->handle);
  for (Window* w : liveWindows()) DestroyWindow(w->handle);
  t.focus = nullptr;
  t.active = nullptr;
  t.appActive = false;
  t.activations.clear();
  // System classes survive the reset. Windows share ownership of their class, so dead records
  // still point at a valid one.
  std::erase_if(t.classes, [](const std::shared_ptr<WindowClass>& c) { return !c->system; });
}

void releaseHostWindow(Window* w) {
  if (w->hostWindow) host::destroyWindow(w->hostWindow);
  w->hostWindow = 0;
  w->storeBehind = {};
  // Swapping with a temporary gives the memory back, where clear would keep the capacity. The
  // record stays in the table, so the pixels would otherwise stay with it.
  std::vector<std::uint32_t>().swap(w->store);
  w->storeWidth = w->storeHeight = 0;
}

Window* windowOfHost(int hostWindow) {
  for (Window* w : liveWindows())
    if (w->hostWindow == hostWindow && !w->isChild()) return w;
  return nullptr;
}

}  // namespace win32

using namespace win32;

// ---- classes -----------------------------------------------------------------------------

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
  if (core::injectedFault("RegisterClassA")) return 0;
  return addClass(windowClass, false);
}

// ---- creation ----------------------------------------------------------------------------

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  Table& t = table();
  if (core::injectedFault("CreateWindowExA")) return nullptr;
  auto cls = findClass(className);
  if (!cls) return nullptr;
  Window* parentWindow = findWindow(parent);
  // WS_CHILD requires a live parent. For other windows null is allowed, but a handle that no
  // longer resolves is refused.
  if ((style & WS_CHILD) && !parentWindow) return nullptr;
  if (parent && !parentWindow) return nullptr;

  // CW_USEDEFAULT in x discards y too, just as in width it discards the height.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  auto record = std::make_unique<Window>();
  Window* w = record.get();
  // The handle is the slot that push_back fills below, so no other window may be added between
  // here and there; nothing in between sends a message.
  w->handle = reinterpret_cast<HWND>(kFirstHandle + t.windows.size());
  w->serial = t.nextSerial++;
  w->windowClass = cls;
  w->proc = cls->proc;
  // Visibility is held back until the end, where ShowWindow makes the real change from hidden to
  // shown with its messages and activation.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  // Insets without a caption reach at most 4 at the top and those with one 22 or 23, so this picks
  // the captioned top-level windows.
  w->nativeFrame = !(style & WS_CHILD) && frameInsets(style, exStyle).top > 4;
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument carries its identifier.
    w->id = static_cast<int>(reinterpret_cast<std::intptr_t>(menu));
  } else if (parentWindow) {
    // Naming a child as owner makes its top-level window the owner.
    w->owner = topLevelOf(parentWindow)->handle;
  }
  w->frame = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  w->client = clientFromFrame(w, w->frame);
  t.windows.push_back(std::move(record));
  if (parentWindow && (style & WS_CHILD)) parentWindow->children.push_back(w->handle);

  HWND handle = w->handle;
  if (!w->isChild()) {
    host::WindowDesc desc;
    desc.titleUtf8 = windowName ? cp1251::toUtf8(windowName) : std::string();
    desc.framed = w->nativeFrame;
    desc.popup = (exStyle & WS_EX_NOACTIVATE) != 0;
    desc.frame.dialog = (exStyle & WS_EX_DLGMODALFRAME) != 0;
    desc.frame.resizable = (style & WS_THICKFRAME) != 0;
    desc.frame.minimizeBox = (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX);
    desc.frame.maximizeBox = (style & WS_SYSMENU) && (style & WS_MAXIMIZEBOX);
    desc.frame.closeBox = (style & WS_SYSMENU) != 0;
    desc.x = w->client.left;
    desc.y = w->client.top;
    desc.width = w->clientWidth();
    desc.height = w->clientHeight();
    host::onDirectPixelsReplaced([](int hostWindow) { catchUpStore(windowOfHost(hostWindow)); });
    w->hostWindow = host::createWindow(desc);
    if (w->nativeFrame) {
      // The frame is the window manager's: the client is what lies inside it.
      takeHostInsets(w);
      // The frame keeps the size that was asked for; the client is cut again with the insets just
      // taken, and the host, created with the earlier client, is given the result.
      w->client = clientFromFrame(w, w->frame);
      host::setClientRect(w->hostWindow, w->client.left, w->client.top, w->clientWidth(), w->clientHeight());
    }
    resizeStore(w);

    MINMAXINFO info{};
    DisplayMode desk = desktopMode(0);
    // The classic sizes let a maximised window's 4-pixel border hang over each screen edge: a
    // 1024x768 desktop gives 1032x776 at (-4, -4). The procedure's answer is not used afterwards.
    info.ptMaxSize = POINT{desk.width + 8, desk.height + 8};
    info.ptMaxPosition = POINT{-4, -4};
    info.ptMinTrackSize = POINT{112, 27};
    info.ptMaxTrackSize = POINT{desk.width + 12, desk.height + 12};
    send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  }

  CREATESTRUCTA create{param,  instance, menu,      parent,    height,    width,
                       y,      x,        static_cast<LONG>(style), windowName, className, exStyle};
  if (!findWindow(handle)) return nullptr;
  if (!send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    // Refused before it existed: only WM_NCDESTROY follows.
    if (findWindow(handle)) {
      // With destroying set, a DestroyWindow call made from within WM_NCDESTROY returns at once
      // instead of starting over.
      w->destroying = w->destroySent = true;
      send(w, WM_NCDESTROY, 0, 0);
      w->dead = true;
      if (Window* p = findWindow(w->parent)) std::erase(p->children, handle);
      releaseDeviceContexts(w);
      releaseHostWindow(w);
    }
    return nullptr;
  }
  if (!findWindow(handle)) return nullptr;
  // The procedure gets a copy of the frame and its answer is dropped; the client area keeps the
  // standard insets.
  RECT calc = w->frame;
  send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
  if (!findWindow(handle)) return nullptr;
  // Unlike a refusal in WM_NCCREATE, this goes through the full destruction, WM_DESTROY included.
  if (send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // A window that destroyed itself during WM_CREATE is gone; it is not destroyed twice.
  if (!findWindow(handle) || w->destroying) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return findWindow(handle) ? handle : nullptr;
}

// ---- showing -------------------------------------------------------------------------------

BOOL WINAPI ShowWindow(HWND window, int command) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  // The return value tells whether the window was visible before, not whether the call succeeded.
  bool wasVisible = w->visible();
  if (command == SW_HIDE) {
    if (!wasVisible) return FALSE;
    send(w, WM_SHOWWINDOW, FALSE, 0);
    if (!w->alive()) return TRUE;
    UINT flags = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    sendWindowPosChanging(w, flags);
    w->style &= ~WS_VISIBLE;
    if (w->hostWindow) host::showWindow(w->hostWindow, false);
    if (w->alive()) sendWindowPosChanged(w, flags | SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    // Hiding the active window passes activation on. Its visible bit is already cleared, and
    // successorOf leaves it out in any case.
    if (w->alive() && table().active == window) {
      if (Window* next = successorOf(w))
        activate(next, WA_ACTIVE);
      else
        deactivateApp();
    } else if (w->alive() && w->isChild()) {
      killFocusInside(window);
      // A child's frame is in its parent's client coordinates, so it can serve directly as the
      // area to repaint.
      if (Window* p = findWindow(w->parent)) invalidate(p, &w->frame, true);  // what it covered shows again
    }
    return TRUE;
  }

  // These commands show or minimise without taking activation, and children are not activated at
  // all.
  bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                   command != SW_MINIMIZE && !w->isChild();
  if (!wasVisible) {
    send(w, WM_SHOWWINDOW, TRUE, 0);
    if (!w->alive()) return FALSE;
    UINT flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    sendWindowPosChanging(w, flags);
    if (!w->alive()) return FALSE;
    // The bit is set and the host window shown before activation, so procedures handling
    // WM_ACTIVATE find the window visible.
    w->style |= WS_VISIBLE;
    if (w->hostWindow) host::showWindow(w->hostWindow, true);
    if (activates) activate(w, WA_ACTIVE);
    if (!w->alive()) return FALSE;
    sendWindowPosChanged(w, flags);
    if (!w->alive()) return FALSE;
    invalidate(w, nullptr, true);
  } else if (activates && command != SW_SHOWMINIMIZED) {
    activate(w, WA_ACTIVE);
  }
  // Minimising, restoring and maximising below apply to top-level windows alone.
  if (!w->alive() || w->isChild()) return wasVisible ? TRUE : FALSE;
  switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (w->hostWindow) host::minimizeWindow(w->hostWindow);
      setMinimized(w, true);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (w->minimized) {
        if (w->hostWindow) host::restoreWindow(w->hostWindow);
        setMinimized(w, false);
      }
      break;
    case SW_SHOWMAXIMIZED:
      if (w->hostWindow) host::maximizeWindow(w->hostWindow);
      // Records the state without computing a new frame here.
      w->maximized = true;
      break;
    default:
      break;
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  Window* w = findWindow(window);
  return w && reallyVisible(w) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  RECT f = w->frame;
  if (!(flags & SWP_NOMOVE)) {
    // Right and bottom move by the difference while the old left and top are still there: a frame
    // from 10 to 110 moved to 30 gains 20 and ends at 130.
    f.right += x - f.left;
    f.bottom += y - f.top;
    f.left = x;
    f.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    f.right = f.left + std::max(0, cx);
    f.bottom = f.top + std::max(0, cy);
  }
  if (f.left != w->frame.left || f.top != w->frame.top || f.right != w->frame.right || f.bottom != w->frame.bottom)
    moveFrame(w, f, flags & ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW), false);
  if (!findWindow(window)) return TRUE;
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- destruction ---------------------------------------------------------------------------

BOOL WINAPI DestroyWindow(HWND window) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  // A repeated call, for instance from the window's own WM_DESTROY handler, reports success and
  // leaves the work to the call in progress.
  if (w->destroying) return TRUE;
  w->destroying = true;
  bool wasVisible = w->visible();
  Table& t = table();

  if (!w->isChild() && w->visible()) {
    UINT flags = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    sendWindowPosChanging(w, flags);
    w->style &= ~WS_VISIBLE;
    if (w->hostWindow) host::showWindow(w->hostWindow, false);
    sendWindowPosChanged(w, flags | SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
  } else {
    w->style &= ~WS_VISIBLE;
  }
  if (t.active == window) {
    // Activation passes on while this window is still alive, so it receives its deactivation
    // messages before WM_DESTROY.
    if (Window* next = successorOf(w))
      activate(next, WA_ACTIVE);
    else
      deactivateApp();
  }
  killFocusInside(window);
  if (GetCapture() && (GetCapture() == window || isDescendant(GetCapture(), window))) ReleaseCapture();

  // Owned windows go first: a box left over its destroyed owner would have nothing to return to.
  for (Window* other : liveWindows())
    if (other->owner == window) DestroyWindow(other->handle);

  w->destroySent = true;
  send(w, WM_DESTROY, 0, 0);
  // A copy, because destroying a child erases it from this window's list. Parents thus see
  // WM_DESTROY before their children, and WM_NCDESTROY after them.
  std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyWindow(c);
  send(w, WM_NCDESTROY, 0, 0);

  // Set after the last message, so the handle still resolves while the procedure handles
  // WM_NCDESTROY.
  w->dead = true;
  if (Window* p = findWindow(w->parent)) {
    std::erase(p->children, window);
    // The visible bit is long cleared, hence the value saved at the start. A parent that is going
    // away itself needs no repaint.
    if (wasVisible && !p->destroying) invalidate(p, &w->frame, true);
  }
  w->children.clear();
  releaseDeviceContexts(w);
  releaseHostWindow(w);
  w->extension.reset();
  // A procedure may have put the focus or activation back on this window during the messages
  // above; the table must not keep naming a dead one.
  if (t.focus == window) t.focus = nullptr;
  if (t.active == window) t.active = nullptr;
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return findWindow(window) ? TRUE : FALSE; }

HWND WINAPI GetParent(HWND window) {
  Window* w = findWindow(window);
  if (!w) return nullptr;
  return w->isChild() ? w->parent : w->owner;
}

// ---- focus ---------------------------------------------------------------------------------

HWND WINAPI SetFocus(HWND window) {
  Table& t = table();
  if (window == t.focus) return t.focus;
  if (!window) {
    HWND old = t.focus;
    setFocusNull();
    return old;
  }
  Window* w = findWindow(window);
  if (!w || !w->enabled()) return nullptr;
  Window* top = topLevelOf(w);
  if (top && t.active != top->handle) {
    // Focus lives in the active window, so the top-level window is activated first. That runs
    // procedures and may itself set the focus, which is why the target and the focus are examined
    // again.
    activate(top, WA_ACTIVE);
    if (!findWindow(window)) return nullptr;
    if (t.focus == window) return nullptr;
  }
  // Read after the activation, which may have moved the focus.
  HWND old = t.focus;
  // Here the table still names the old window during WM_KILLFOCUS, unlike in setFocusNull, and the
  // message says who comes next.
  if (Window* o = findWindow(old)) send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (!findWindow(window)) return old;
  t.focus = window;
  send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

// A handle left over from a destroyed window is reported as null.
HWND WINAPI GetFocus() { return findWindow(table().focus) ? table().focus : nullptr; }
HWND WINAPI GetActiveWindow() { return findWindow(table().active) ? table().active : nullptr; }

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  bool wasDisabled = !w->enabled();
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    send(w, WM_ENABLE, TRUE, 0);
    if (w->alive()) invalidate(w, nullptr, true);
  } else if (!enable && !wasDisabled) {
    // Lets the window end modes such as mouse capture while it is still enabled.
    send(w, WM_CANCELMODE, 0, 0);
    if (!w->alive()) return FALSE;
    w->style |= WS_DISABLED;
    // A disabled window may not hold the keyboard, nor may a child inside it, so the focus goes to
    // nobody. SetFocus would refuse the window afterwards.
    if (table().focus && (table().focus == window || isDescendant(table().focus, window))) setFocusNull();
    if (!w->alive()) return FALSE;
    send(w, WM_ENABLE, FALSE, 0);
    if (w->alive()) invalidate(w, nullptr, true);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  Window* w = findWindow(window);
  return w && w->enabled() ? TRUE : FALSE;
}

// ---- text and longs ------------------------------------------------------------------------

int WINAPI GetWindowTextA(HWND window, LPSTR text, int capacity) {
  Window* w = findWindow(window);
  if (!w || !text || capacity <= 0) return 0;
  // Text is fetched by message, so a window procedure can supply its own. The capacity is expected
  // to count the terminating zero.
  return static_cast<int>(send(w, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthA(HWND window) {
  Window* w = findWindow(window);
  return w ? static_cast<int>(send(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  return send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  Window* w = findWindow(window);
  if (!w) return 0;
  switch (index) {
    // The cast to LONG keeps the sign, so a style with WS_POPUP, the top bit, comes back negative
    // even where LONG_PTR has 64 bits.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    default: return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  Window* w = findWindow(window);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtrA(window, index);
  switch (index) {
    // Style changes are just stored: no message is sent, and the client area follows the new
    // insets at the next frame change.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWL_WNDPROC:
      // A null procedure is ignored, so the window keeps a callable one; the old value is still
      // returned.
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default: return 0;
  }
  return old;
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
  // A procedure address may not fit in a 32-bit LONG, so 0 is returned instead of a cut pointer;
  // the LongPtr variant gives the real one.
  return index == GWL_WNDPROC ? 0 : static_cast<LONG>(GetWindowLongPtrA(window, index));
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
  return index == GWL_WNDPROC ? 0 : static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}

// ---- geometry ------------------------------------------------------------------------------

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  Window* w = findWindow(window);
  if (!w || !rect) return FALSE;
  *rect = w->minimized ? RECT{0, 0, 0, 0} : RECT{0, 0, w->clientWidth(), w->clientHeight()};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  Window* w = findWindow(window);
  if (!w || !rect) return FALSE;
  *rect = w->frame;
  // A child's frame is relative to its parent's client area: left 10 under a parent whose client
  // starts at screen x 104 becomes 114.
  if (w->isChild()) {
    Window* p = findWindow(w->parent);
    POINT o = p ? clientOriginOnScreen(p) : POINT{0, 0};
    OffsetRect(rect, o.x, o.y);
  }
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  Window* w = findWindow(window);
  if (!w || !point) return FALSE;
  POINT o = clientOriginOnScreen(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  Window* w = findWindow(window);
  if (!w || !point) return FALSE;
  POINT o = clientOriginOnScreen(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT p) {
  // Right and bottom lie outside: a rectangle from 0 to 10 contains 9 but not 10, so adjoining
  // rectangles share no point.
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

// Grows by dx and dy on both sides, so the width changes by twice dx; negative values shrink.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

// The frame and caption sizes must agree with frameInsets, which has them as literal numbers. An
// index not listed gives 0.
int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return desktopMode(0).width;
    case SM_CYSCREEN: return desktopMode(0).height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return 0;
  }
}
