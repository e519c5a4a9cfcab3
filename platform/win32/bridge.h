// What the rest of the platform (surfaces, the 3D device) needs from the window system.
// Internal to platform/: the demo never includes this.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/wintypes.h"

namespace win32 {

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 16, 24 or 32 (a 4-byte XRGB desktop reports 32)
  int refreshRate = 0;
};

// Displays, primary first. The desktop mode honours a scripted desktop set by a test.
int displayCount();
DisplayMode desktopMode(int display = 0);
// Every resolution the display reports, each once (refresh rates folded).
std::vector<DisplayMode> displayResolutions(int display = 0);

// Full screen for `window` at width x height: the host display switches where it can,
// otherwise the picture is shown scaled to the screen with its aspect kept. The window
// becomes borderless and covers the screen; its client size becomes width x height.
// False when the host refuses; the desktop is then left as it was.
bool enterFullScreen(HWND window, int width, int height, int bitsPerPixel);
// Back to the desktop mode (no-op when not switched).
void leaveFullScreen();

// Copies `source` (or its `sourceRect`, when given) into the client area of `window`,
// stretched to `destScreen` (screen coordinates) and clipped to the client area, then
// presents the window. Returns false when the window does not exist.
bool presentToWindow(HWND window, const core::PixelBuffer& source, const RECT* sourceRect, const RECT& destScreen);

// Draws `picture` into a window DC (a paint DC, say), stretched to the window's client
// size and limited to the DC's clip: how a 3D device repaints a window from its last frame.
// False for a DC that belongs to no window.
bool paintPicture(HDC dc, const core::PixelBuffer& picture);

// The window a DC draws on; null for pixel DCs, the screen and unknown DCs.
HWND windowOfDC(HDC dc);

// A device context drawing into caller-owned pixels (a surface's GetDC). The pixels must
// outlive the DC. GDI calls (SetTextColor, TextOutA, ...) work on it as on a window DC.
// `beforeDrawing`, when given, is called with each rectangle about to be drawn on for the
// first time in this DC, so that pixels kept elsewhere (on the graphics card) come first.
HDC createPixelDC(const core::PixelBuffer& target, std::function<void(const RECT&)> beforeDrawing = {});
// The rectangle holding everything drawn on a pixel DC so far; empty when nothing was.
RECT pixelDCDrawn(HDC dc);
void destroyPixelDC(HDC dc);

// Where the graphics card presents for `window`: its top-level window's host window, the
// client area's origin on screen and its size. From then on the window's own store is
// not shown over the card's frames, until a picture from memory is presented there
// again. 0 when the window has no host window.
struct CardTarget {
  int hostWindow = 0;
  POINT clientOrigin{};
  int clientWidth = 0;
  int clientHeight = 0;
};
CardTarget presentFromCard(HWND window);

// Set by the surface layer. The window system calls it each time it sends WM_ACTIVATEAPP,
// so the surfaces of a full-screen application become lost when it is switched away from.
extern void (*applicationActivated)(HWND window, bool active);

}  // namespace win32
