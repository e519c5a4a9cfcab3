// Update regions (a bounding rectangle per window), the paint cycle and presentation.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/host/host.h"
#include "platform/win32/windows_internal.h"

namespace win32 {
namespace {

// Tracks which part of each window needs repainting, runs the paint cycle and sends finished
// pictures to the host. invalidate grows a window's single update rectangle and passes the overlap
// down to its children; the queue makes WM_PAINT while that rectangle is not empty. BeginPaint
// hands the rectangle to the program and clears it, and EndPaint presents the top-level window's
// pixel store if it was marked dirty. Stores that are dirty at other times are presented by
// presentDirtyWindows, which PeekMessageA calls.
bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Without an overlap the edges may cross, so every empty result becomes the zero rectangle.
  if (isEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

RECT unite(const RECT& a, const RECT& b) {
  // An empty side is ignored; otherwise the zero rectangle would stretch {50,50,60,60} to
  // {0,0,60,60}.
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// What is left of `region` after taking `r` away, as a bounding rectangle.
RECT subtract(RECT region, const RECT& r) {
  RECT cut = intersect(region, r);
  if (isEmpty(cut)) return region;
  // One rectangle can shrink only if the cut spans its full width or height and touches an edge.
  // {0,0,100,100} minus {0,0,100,40} leaves {0,40,100,100}, but minus {10,10,20,20} it stays
  // whole, so too much may be repainted but never too little.
  if (cut.left == region.left && cut.right == region.right) {
    if (cut.top == region.top) region.top = cut.bottom;
    else if (cut.bottom == region.bottom) region.bottom = cut.top;
  } else if (cut.top == region.top && cut.bottom == region.bottom) {
    if (cut.left == region.left) region.left = cut.right;
    else if (cut.right == region.right) region.right = cut.left;
  }
  return isEmpty(region) ? RECT{0, 0, 0, 0} : region;
}

bool eraseWith(Window* w) {
  HDC dc = acquireWindowDC(w);
  setPaintClip(dc, &w->update);
  bool erased = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  setPaintClip(dc, nullptr);
  releaseWindowDC(dc);
  return erased;
}

}  // namespace

void invalidate(Window* w, const RECT* rect, bool erase) {
  if (!w || !w->alive()) return;
  RECT all{0, 0, w->clientWidth(), w->clientHeight()};
  RECT r = rect ? intersect(*rect, all) : all;
  if (isEmpty(r)) return;
  w->update = unite(w->update, r);
  // Only ever set here: a later call without erase does not cancel an erase that is still due.
  if (erase) w->erasePending = true;
  for (HWND h : std::vector<HWND>(w->children)) {
    Window* c = findWindow(h);
    if (!c || !c->visible()) continue;
    RECT over = intersect(r, c->client);
    if (isEmpty(over)) continue;
    // The overlap is in the parent's client coordinates and must be moved to the child's own
    // origin before the recursive call.
    OffsetRect(&over, -c->client.left, -c->client.top);
    invalidate(c, &over, erase);
  }
}

void markDirty(Window* window) {
  if (Window* top = topLevelOf(window)) top->storeDirty = true;
}

void catchUpStore(Window* top) {
  if (!top || !top->storeBehind.pixels) return;
  // Emptied as it is taken, so the picture is copied into the store only once.
  const core::PixelBuffer shown = std::exchange(top->storeBehind, core::PixelBuffer{});
  const int width = std::min(shown.width, top->storeWidth), height = std::min(shown.height, top->storeHeight);
  // Copied row by row because the two rows may differ in length; the smaller size of the two
  // bounds the copy, at 4 bytes a pixel.
  for (int y = 0; y < height; ++y)
    std::memcpy(&top->store[static_cast<size_t>(y) * top->storeWidth],
                shown.pixels + static_cast<std::ptrdiff_t>(y) * shown.pitch, static_cast<size_t>(width) * 4);
}

void presentNow(Window* top) {
  catchUpStore(top);
  if (!top || !top->alive() || !top->hostWindow || top->store.empty() || top->cardShown) return;
  core::PixelBuffer picture{reinterpret_cast<std::uint8_t*>(top->store.data()), top->storeWidth, top->storeHeight,
                            top->storeWidth * 4, core::PixelFormat::Xrgb8888};
  host::present(top->hostWindow, picture);
  // Cleared only after a real present, so a window skipped above stays dirty and is tried again
  // later.
  top->storeDirty = false;
}

void presentDirtyWindows() {
  for (Window* w : liveWindows())
    if (!w->isChild() && w->storeDirty) presentNow(w);
}

}  // namespace win32

using namespace win32;

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  Window* w = findWindow(window);
  if (!w || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  HDC dc = acquireWindowDC(w);
  setPaintClip(dc, &w->update);
  bool unerased = false;
  if (w->erasePending) {
    // A reply of 0 means the window did not erase its background, and fErase passes that work on
    // to the program.
    unerased = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    if (!w->alive()) return nullptr;
    w->erasePending = false;
  }
  paint->hdc = dc;
  paint->fErase = unerased ? TRUE : FALSE;
  // Read after WM_ERASEBKGND, whose handler may have changed the region. Clearing it next is what
  // stops further WM_PAINT messages.
  paint->rcPaint = w->update;
  w->update = RECT{0, 0, 0, 0};
  return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  setPaintClip(paint->hdc, nullptr);
  releaseWindowDC(paint->hdc);
  if (Window* w = findWindow(window)) {
    Window* top = topLevelOf(w);
    if (top && top->storeDirty) presentNow(top);
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  bool has = !isEmpty(w->update);
  // If the window erases now, the flag is cleared and BeginPaint will not ask for it again.
  if (has && erase && w->erasePending && eraseWith(w)) w->erasePending = false;
  if (!w->alive()) return FALSE;
  // Checked a second time because the erase handler may have validated or enlarged the region.
  has = !isEmpty(w->update);
  if (rect) *rect = has ? w->update : RECT{0, 0, 0, 0};
  return has ? TRUE : FALSE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (!window) {
    // A null window means all top-level windows; their visible children are reached by the
    // recursion in invalidate.
    for (Window* w : liveWindows())
      if (!w->isChild()) invalidate(w, nullptr, erase != FALSE);
    return TRUE;
  }
  Window* w = findWindow(window);
  if (!w) return FALSE;
  invalidate(w, rect, erase != FALSE);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  w->update = rect ? subtract(w->update, *rect) : RECT{0, 0, 0, 0};
  if (isEmpty(w->update)) w->erasePending = false;
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
  Window* w = findWindow(window);
  if (!w) return FALSE;
  // Sent directly, so the window paints before this returns, ahead of anything waiting in the
  // queue.
  if (!isEmpty(w->update)) send(w, WM_PAINT, 0, 0);
  return TRUE;
}
