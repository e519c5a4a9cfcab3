// The window system's records, for the files of platform/win32/ that build on it
// (dialogs, controls, message boxes, surfaces' presentation). Never seen by the demo.
//
// A window is a record in one table; HWND is its handle. A record is never freed while
// the process runs: after WM_NCDESTROY it is marked dead, so a Window* held across a
// SendMessageA stays safe to test (`alive()`), and a stale HWND never finds a new window.
//
// Top-level windows own a host window and a client pixel store (XRGB, client size).
// Child windows (controls) own neither: they draw into their top-level's store through a
// DC whose origin is their client origin and whose clip is their visible client area.
// A frame presented over the whole client area goes straight into the host window's
// pixels; the store copies it from there only when it is next read or drawn on.
//
// Painting order: WM_PAINT goes to the oldest invalid window first; invalidating a window
// also invalidates the children it covers, so a parent repaints under its controls first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/winuser.h"

namespace win32 {

struct WindowClass {
  std::string name;  // 1251, matched case-insensitively
  UINT style = 0;
  WNDPROC proc = nullptr;
  HBRUSH background = nullptr;
  HCURSOR cursor = nullptr;
  HINSTANCE instance = nullptr;
  bool system = false;  // registered by the platform itself; survives a test reset
};

// What a control or dialog keeps beside its record; destroyed after WM_NCDESTROY.
struct WindowExtension {
  virtual ~WindowExtension() = default;
};

struct Window {
  HWND handle = nullptr;
  std::uint64_t serial = 0;  // creation order
  std::shared_ptr<const WindowClass> windowClass;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;  // control ID (hMenu of a child)
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // owned top-level windows (dialogs, message boxes)
  std::vector<HWND> children;  // creation order, which is also tab and hit-test order
  RECT frame{};   // outer rectangle: screen (top-level) or parent-client coordinates
  RECT client{};  // client rectangle, same coordinates as `frame`
  std::string text;  // 1251
  HFONT font = nullptr;  // kept for controls (WM_SETFONT); DefWindowProcA does not touch it
  LONG_PTR userData = 0;
  std::unique_ptr<WindowExtension> extension;

  RECT update{};  // bounding rectangle of the update region, client coordinates
  bool erasePending = false;

  // Top-level windows
  int hostWindow = 0;
  std::vector<std::uint32_t> store;  // XRGB, storeWidth x storeHeight
  int storeWidth = 0;
  int storeHeight = 0;
  bool storeDirty = false;
  // The host window's own pixels when the last frame went straight there and not into the
  // store; valid until the host next fetches the window's pixels (catchUpStore first).
  core::PixelBuffer storeBehind;
  bool cardShown = false;  // the graphics card presents here: the store is not shown
  bool minimized = false;
  bool maximized = false;
  bool fullScreen = false;
  RECT windowedFrame{};  // the frame to go back to when full screen ends
  bool nativeFrame = false;  // captioned: the host (a window manager) draws the frame
  RECT hostInsets{};         // that frame's width a side, as the host reports it

  bool destroying = false;   // DestroyWindow has begun
  bool destroySent = false;  // WM_DESTROY has been sent
  bool dead = false;         // WM_NCDESTROY done: the handle is invalid
  HDC ownDC = nullptr;       // CS_OWNDC

  bool alive() const { return !dead; }
  bool visible() const { return (style & WS_VISIBLE) != 0; }
  bool enabled() const { return (style & WS_DISABLED) == 0; }
  bool isChild() const { return (style & WS_CHILD) != 0; }
  int clientWidth() const { return client.right - client.left; }
  int clientHeight() const { return client.bottom - client.top; }
};

// The live record of a handle, or null (invalid, or destroyed).
Window* findWindow(HWND window);
// The top-level ancestor (the window itself when it is top-level).
Window* topLevelOf(Window* window);
// Visible itself and through all its ancestors.
bool reallyVisible(const Window* window);
// Every live window in creation order.
std::vector<Window*> liveWindows();

// Offset of the window's client area in its top-level store, and its visible part there
// (clipped by every ancestor's client area and the store).
POINT storeOrigin(const Window* window);
RECT storeClip(const Window* window);
// Screen position of the client area's top-left corner.
POINT clientOriginOnScreen(const Window* window);

// Insets (left, top, right, bottom) by style with the classic metrics: 4 px sizing border
// or 3 px dialog frame, caption 19 px.
RECT frameInsets(DWORD style, DWORD exStyle);
// A test's stand-in for the window manager's frames round captioned windows; empty: the
// host's (none without a manager).
using FrameScript = std::function<RECT(DWORD style, DWORD exStyle)>;
FrameScript& scriptedFrames();

// Registers a class of the platform's own (dialog, button, ...). Returns false if taken.
bool registerSystemClass(const WNDCLASSA& windowClass);

// ---- painting ----------------------------------------------------------------------------

// rect in client coordinates, null = the whole client area; children under it too.
void invalidate(Window* window, const RECT* rect, bool erase);
// The top-level's store changed: it is shown at the next present point (EndPaint,
// ReleaseDC, the next PeekMessageA).
void markDirty(Window* window);
void presentDirtyWindows();
void presentNow(Window* topLevel);
// Copies a frame presented straight into the host window into the store: called before
// anything reads or draws on the store, or asks the host for the window's pixels.
void catchUpStore(Window* topLevel);

// ---- drawing -----------------------------------------------------------------------------

// Pixels a DC draws into: origin of the DC's (0, 0) in them, and the clip (pixel coords).
struct Canvas {
  core::PixelBuffer pixels;
  POINT origin{};
  RECT clip{};
  Window* window = nullptr;  // the top-level owning the pixels, null for pixel DCs
  bool empty() const { return clip.right <= clip.left || clip.bottom <= clip.top; }
};
Canvas canvasOf(HDC dc);
Canvas clientCanvas(Window* window);

// The DC of a window's client area (the window's own one with CS_OWNDC), and its return.
HDC acquireWindowDC(Window* window);
void releaseWindowDC(HDC dc);
// Limits a window DC to `rect` (client coordinates; null: no limit), as BeginPaint does.
void setPaintClip(HDC dc, const RECT* rect);

// rect in DC coordinates.
void fillRect(const Canvas& canvas, RECT rect, COLORREF color);

// A font by family name as fontconfig offers it. height > 0: cell height (tmHeight);
// height < 0: character (em) height, as in a LOGFONT. Cached: the same arguments give the
// same handle. Without any face the font still measures (16-pixel cell) but draws no glyphs.
HFONT createFont(std::string_view family, int height, bool bold, bool antialias);
HFONT systemFont();  // the default DC font: bold sans, 16-pixel cell, no anti-aliasing
TEXTMETRICA fontMetrics(HFONT font);
std::string fontFamily(HFONT font);  // the face actually used
SIZE textExtent(HFONT font, std::string_view text1251);
// Draws 1251 text with its box's top-left at x, y (DC coordinates); `background` fills
// the box first when given. Returns the advance.
int drawText(const Canvas& canvas, HFONT font, int x, int y, std::string_view text1251, COLORREF color,
             const COLORREF* background);

COLORREF brushColor(HBRUSH brush, bool* hollow);

// ---- messages ----------------------------------------------------------------------------

LRESULT send(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts into the input FIFO (merging adjacent WM_MOUSEMOVE of one window).
void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Turns pending host events into messages.
void pumpHost();
// Modal loops: waits for something to handle. False when nothing can ever arrive (a
// headless host with no scripted input left), so the loop must end by itself.
bool waitForInput(int milliseconds);
bool quitPending();

// ---- activation and focus --------------------------------------------------------------

HWND activeWindow();
void activate(Window* topLevel, WORD how);
void deactivateApp();

// ---- geometry and state changes that come from the host -----------------------------------

Window* windowOfHost(int hostWindow);
// The host moved or sized the client area, or its frame round it changed.
void moveTopLevelFromHost(Window* window, int clientX, int clientY, int width, int height);
void setMinimized(Window* window, bool minimized);
// Full screen: the window covers the screen at 0, 0 with a width x height client area and
// no frame; off: back to the frame it had before.
void setFullScreenFrame(Window* window, int width, int height, bool on);
void setFocusNull();

// ---- life cycle hooks ------------------------------------------------------------------

void releaseHostWindow(Window* window);

// Frees everything of a dead record (DCs, host window).
void releaseDeviceContexts(Window* window);
// Clears queue, focus, activation, cursor state, windows and classes (test reset).
void resetQueue();
void resetWindows();
void resetGdi();
void resetInput();

// Runs `hook` as each PeekMessageA starts (tests only; empty: none).
void setPeekHook(std::function<void()> hook);
// How often DefWindowProcA was given each message (for tests), and its reset.
std::unordered_map<UINT, int>& defaultHandlingCounts();

}  // namespace win32
