// The host: displays, OS windows, input events, presentation, cursor and fonts.
//
// The only layer that talks to SDL2, FreeType and fontconfig; this header names none of
// them. The window system (platform/win32/) builds on it:
//
//   host::createWindow({...}) -> id      one OS window per top-level window
//   host::present(id, pixels)             show a client picture (XRGB), scaled if sizes differ
//   while (host::pollEvent(e)) ...        input and window events, scripted ones first
//
// Window ids are small positive integers; 0 means none. Coordinates are pixels, screen
// coordinates with the primary display's top-left at 0, 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/pixels.h"

namespace host {

// Starts the video subsystem once; false when the host has no usable display at all.
bool start();
// Closes the video subsystem: windows go and the display gets its mode back.
void stop();
// True under a display-less driver (SDL's dummy): nobody can answer a modal box.
bool headless();
std::uint32_t ticks();

// ---- displays --------------------------------------------------------------------------

struct Mode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 32 when a pixel takes 4 bytes, whatever the host calls it
  int refreshRate = 0;
};
int displayCount();
Mode desktopMode(int display);
std::vector<Mode> displayModes(int display);
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
Rect displayBounds(int display);

// ---- windows ---------------------------------------------------------------------------

// What a window manager offers on a framed window besides moving it.
struct FrameHints {
  bool dialog = false;  // the window type of a dialog
  bool resizable = false;
  bool minimizeBox = false;
  bool maximizeBox = false;
  bool closeBox = false;  // with the window menu
};
struct WindowDesc {
  std::string titleUtf8;
  int x = 0, y = 0;  // top-left of the client area, screen coordinates
  int width = 1, height = 1;  // client size
  bool framed = false;  // native decorations, by a window manager if one runs
  FrameHints frame;
  // A popup over everything (an open drop-down list): no manager places or frames it,
  // and showing it takes no keyboard focus.
  bool popup = false;
};
// 0 on failure. A framed window is created hidden where desc says; setClientRect then
// places it by its frameInsets.
int createWindow(const WindowDesc& desc);
// The window manager's frame round a framed window, pixels a side: asked for before the
// window is first shown, as the manager reports it afterwards; none without a manager.
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Insets&) const = default;
};
Insets frameInsets(int window);
void destroyWindow(int window);
void showWindow(int window, bool show);
void raiseWindow(int window);
void setTitle(int window, const std::string& titleUtf8);
// Places the client area; the window manager's frame goes round it.
void setClientRect(int window, int x, int y, int width, int height);
void minimizeWindow(int window);
void restoreWindow(int window);
// Takes back a minimise the window manager made (it may offer one the window lacks).
void refuseMinimize(int window);
void maximizeWindow(int window);

// Full screen at width x height: a real mode switch when the display has that mode,
// otherwise the desktop is kept and presented pictures are scaled with their aspect kept.
// `switched` tells which happened. False when the host refuses.
bool enterFullScreen(int window, int width, int height, int bitsPerPixel, bool* switched);
void leaveFullScreen(int window);

// Shows `picture` (XRGB) in the window: copied when the sizes agree, else scaled with the
// aspect kept on black.
void present(int window, const core::PixelBuffer& picture);
// The window's own XRGB pixels when they are exactly width x height and can be written
// directly (no conversion, no scaling); a null buffer otherwise. The frame shows once
// updateWindow is called.
// They stay as written until the window changes size: `beforeReplaced`, when set, is
// called with the window then, while they can still be read.
core::PixelBuffer directPixels(int window, int width, int height);
void updateWindow(int window);
void onDirectPixelsReplaced(void (*beforeReplaced)(int window));
// What the window shows now, as XRGB rows of width * 4 bytes; empty when unknown.
std::vector<std::uint32_t> readBack(int window, int* width, int* height);

// ---- events ----------------------------------------------------------------------------

enum class EventType {
  KeyDown,      // key, repeat, capsLock, numLock
  KeyUp,        // key, capsLock, numLock
  MouseMotion,  // x, y in the window's client area
  MouseButton,  // button (1 left, 2 middle, 3 right), down, x, y
  FocusGained,
  FocusLost,
  Resized,  // width, height of the client area
  Moved,    // x, y of the client area on screen
  Minimized,
  Restored,
  Maximized,
  Exposed,
  Close,
  TerminationRequested,  // SIGTERM or SIGINT, the first time; the second ends the process
};

struct Event {
  EventType type = EventType::Exposed;
  int window = 0;
  int key = 0;  // USB HID keyboard usage (the physical key), e.g. 4 = A, 41 = Escape
  bool repeat = false;
  bool capsLock = false;
  bool numLock = true;
  bool down = false;
  int button = 0;
  int x = 0, y = 0;
  int width = 0, height = 0;
};

// Scripted events first (in the order posted), then the OS's. The motion a warp causes is
// not reported.
bool pollEvent(Event& event);
// Waits at most `milliseconds` for an event to be pending; true if one is.
bool waitEvent(int milliseconds);
// Installed by start(): SIGTERM and SIGINT become one TerminationRequested event; a
// second request gives the display its mode back and ends the process by that signal.
void catchTerminationRequests();
bool takeTerminationRequest();
// The display connection, set up by start(): SDL may pick only drivers that show
// something (unless SDL_VIDEODRIVER names one); when none opens, one line on standard
// error names the display tried; an X connection lost later ends the process at once
// with one line and exit code 1, without touching the server or any file.
void chooseDisplayDrivers();
void reportNoDisplay();
void watchDisplayConnection();
// Queues an event as if the OS had delivered it (test instrument).
void postScriptedEvent(const Event& event);
void clearScriptedEvents();

// ---- cursor ----------------------------------------------------------------------------

void showCursor(bool show);
bool cursorShown();
// False where the host cannot move the pointer (Wayland): relative mode stands in there.
bool canWarpPointer();
// Relative mode: the pointer is hidden and held, motion keeps coming with a position
// that warpMouse sets.
void setRelativeMouse(bool on);
// Moves the pointer to x, y of the window's client area (window 0: the screen).
void warpMouse(int window, int x, int y);

// ---- OpenGL --------------------------------------------------------------------------

// One context for the run, probed on first use: OpenGL 3.3 core, else OpenGL ES 3.0.
// Not available under a display-less driver or where the driver makes no context.
struct GlInfo {
  bool available = false;
  bool es = false;
  std::string renderer;
  std::uint64_t videoMemoryBytes = 0;  // as the driver tells it, else a default
  bool videoMemoryTold = false;
};
const GlInfo& glInfo();
// Makes the context current on a window (0: a hidden one of its own) so that a frame can
// be shown there with glSwap. Windows made while OpenGL is available can all take it.
bool glMakeCurrent(int window);
void glDrawableSize(int window, int* width, int* height);
void glSwap(int window);
// Deletes the context and its hidden window; stop() does it before the display they
// belong to is closed.
void glRelease();

// ---- fonts -----------------------------------------------------------------------------

struct FontMetrics {
  int ascent = 0;  // pixels above the baseline in the cell
  int descent = 0;
  int height = 0;  // ascent + descent: the cell
  int averageWidth = 0;
  int maxWidth = 0;
  std::string family;  // the face actually used
};

struct Glyph {
  int advance = 0;
  int left = 0;  // bitmap offset from the pen position
  int top = 0;   // bitmap top above the baseline
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width * height, 0..255
};

// A font matched by family name through the host's font configuration. cellHeight > 0
// asks for that cell (ascent + descent); < 0 for that character (em) height. 0 on failure.
int openFont(const std::string& family, int cellHeight, bool bold, bool antialias);
FontMetrics fontMetrics(int font);
// Cached; never null for a valid font (missing glyphs give the face's replacement).
const Glyph& glyph(int font, char32_t codePoint);

}  // namespace host
