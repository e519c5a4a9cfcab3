// Displays, windows, events, presentation and cursor on SDL2.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/host/host.h"
#include "platform/host/sdl_window.h"
#include "platform/host/x11_frame.h"

#include <cstdlib>

namespace host {
namespace {

// Maps integer window ids to SDL2 windows and turns SDL2 events into the host's own Event values.
// One State object holds the window table, the frame sizes asked of the window manager, the
// scripted events and the last pointer warp. Many entry points call start() themselves, so the
// first of them opens the video subsystem. Pictures go out through present(), which copies or
// scales into the window surface, or through directPixels() followed by updateWindow().
// pollEvent() drains scripted events, then a termination request, then SDL's queue by way of
// translate(), which drops the motion that warpMouse() announced.
struct Warp {
  bool pending = false;
  Uint32 sdlWindow = 0;
  int x = 0, y = 0;
};

// `started` records that an attempt was made and `available` whether video is open now. They
// differ after a failed start and after stop().
struct State {
  bool started = false;
  bool available = false;
  std::map<int, SDL_Window*> windows;  // by SDL window id
  std::map<int, Insets> requestedInsets;  // frames asked for, until SDL reads them itself
  std::deque<Event> scripted;
  Warp warp;
};

State& state() {
  static State* s = new State;  // stays valid while static destructors run
  return *s;
}

// Counts storage rather than colour bits: XRGB with 24 colour bits in 4 bytes gives 32, and a
// 15-bit format in 2 bytes gives 16. One-byte and smaller formats keep SDL's own figure.
int bitsOf(Uint32 format) {
  int bytes = SDL_BYTESPERPIXEL(format);
  return bytes == 4 ? 32 : bytes == 3 ? 24 : bytes == 2 ? 16 : SDL_BITSPERPIXEL(format);
}

Mode modeOf(const SDL_DisplayMode& m) { return Mode{m.w, m.h, bitsOf(m.format), m.refresh_rate}; }

// Null until onDirectPixelsReplaced() sets it, so watchSizeChanges() has to test it before
// calling.
void (*directPixelsReplaced)(int window) = nullptr;

// SDL replaces a window's pixels on the first fetch after a size change; the change is
// told here at once, before anyone can fetch them.
int watchSizeChanges(void*, SDL_Event* e) {
  // SDL runs an event watch as the event is queued, not when pollEvent() fetches it, so the old
  // pixels are still there to be read.
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED && directPixelsReplaced)
    directPixelsReplaced(static_cast<int>(e->window.windowID));
  // SDL ignores the result of an event watch; the event stays queued and reaches translate() as
  // Resized.
  return 1;
}

}  // namespace

SDL_Window* sdlWindowOf(int window) {
  auto& w = state().windows;
  auto it = w.find(window);
  return it == w.end() ? nullptr : it->second;
}

bool start() {
  State& s = state();
  // The first outcome is final: after a failure, or after stop(), this returns false without
  // opening video again.
  if (s.started) return s.available;
  s.started = true;
  // Has to come before SDL_InitSubSystem: it sets the hint that keeps SDL from installing its own
  // SIGINT and SIGTERM handlers, which SDL reads while starting its events.
  catchTerminationRequests();
  x11::reportErrorsAndGoOn();
  // A full-screen window stays up when it loses the focus instead of being minimised by SDL.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The click that gives a window the focus also arrives as a button event; SDL would otherwise
  // swallow it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  chooseDisplayDrivers();
  s.available = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  if (s.available) {
    watchDisplayConnection();
    SDL_AddEventWatch(watchSizeChanges, nullptr);
  } else
    reportNoDisplay();
  // On X11 window surfaces stay plain shared memory: SDL would otherwise draw them through
  // an OpenGL renderer of its own, whose context displaces the hardware device's. (Where
  // the driver has no such memory, Wayland, SDL's renderer stays; the device makes its
  // context current again before each use.)
  if (const char* driver = SDL_GetCurrentVideoDriver(); s.available && driver && std::strcmp(driver, "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Keys are reported by physical position, and translate() has no case for text events, so they
  // are kept out of the queue.
  SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
  SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
  return s.available;
}

void stop() {
  State& s = state();
  if (!s.available) return;
  // The context and its hidden window belong to the display that SDL_Quit closes, so they go
  // first.
  glRelease();
  SDL_DelEventWatch(watchSizeChanges, nullptr);
  SDL_Quit();  // destroys the windows too
  // SDL_Quit has freed the windows behind these pointers; with the table empty, sdlWindowOf()
  // gives null for old ids.
  s.windows.clear();
  s.available = false;
}

bool headless() {
  // No video at all counts as headless too, since nobody could answer a box there either.
  if (!start()) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

std::uint32_t ticks() {
  start();
  // Milliseconds in 32 bits, which wrap to 0 after about 49 days; compare times by unsigned
  // subtraction.
  return SDL_GetTicks();
}

int displayCount() {
  if (!start()) return 0;
  // SDL returns a negative number on failure, which becomes 0 displays.
  return std::max(0, SDL_GetNumVideoDisplays());
}

Mode desktopMode(int display) {
  SDL_DisplayMode m{};
  if (!start() || SDL_GetDesktopDisplayMode(display, &m) != 0) return {};
  return modeOf(m);
}

std::vector<Mode> displayModes(int display) {
  std::vector<Mode> modes;
  if (!start()) return modes;
  // A negative count on failure skips the loop and leaves the list empty. Modes that differ just
  // in pixel layout can come out as equal entries, as nothing here removes duplicates.
  int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) == 0) modes.push_back(modeOf(m));
  }
  return modes;
}

Rect displayBounds(int display) {
  SDL_Rect r{};
  if (!start() || SDL_GetDisplayBounds(display, &r) != 0) return {};
  return Rect{r.x, r.y, r.w, r.h};
}

int createWindow(const WindowDesc& desc) {
  if (!start()) return 0;
  // Hidden at first, so that the hints and the frame request below reach the window before a
  // manager maps it.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!desc.framed) flags |= SDL_WINDOW_BORDERLESS;
  if (desc.popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
  if (desc.frame.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // Any window may be shown by the hardware device, so each can take the context.
  if (glInfo().available) flags |= SDL_WINDOW_OPENGL;
  // Sizes below 1 are raised to 1, so an empty client area still gets a window.
  SDL_Window* w = SDL_CreateWindow(desc.titleUtf8.c_str(), desc.x, desc.y, std::max(1, desc.width),
                                   std::max(1, desc.height), flags);
  if (!w) {
    SDL_Log("host: window not created: %s", SDL_GetError());
    return 0;
  }
  // SDL's own id doubles as the host's id, which lets translate() pass on an event's windowID
  // without a lookup.
  int id = static_cast<int>(SDL_GetWindowID(w));
  state().windows[id] = w;
  if (desc.framed) {
    x11::setFrameHints(w, desc.frame);
    // On X11 with a manager running this can block for about half a second, 100 waits of 5 ms,
    // when the manager does not answer. Zero insets are stored then, as they are on other drivers.
    state().requestedInsets[id] = x11::requestFrameExtents(w);
  }
  return id;
}

namespace {

// Until SDL has read the manager's frame of a window, the one asked for stands in.
const Insets* requestedInsets(int window, SDL_Window* w) {
  // The returned pointer refers to the map's entry, so use it before anything erases that entry.
  auto& requested = state().requestedInsets;
  auto it = requested.find(window);
  if (it == requested.end()) return nullptr;
  Insets read;
  // SDL's argument order is top, left, bottom, right. All zeros means SDL has not read a frame
  // yet, so the requested one stays in use; the first non-zero answer removes the entry for good.
  if (SDL_GetWindowBordersSize(w, &read.top, &read.left, &read.bottom, &read.right) == 0 && !(read == Insets{})) {
    requested.erase(it);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

Insets frameInsets(int window) {
  SDL_Window* w = sdlWindowOf(window);
  if (!w) return {};
  if (const Insets* requested = requestedInsets(window, w)) return *requested;
  Insets in;
  // Some drivers cannot tell the borders; they count as no frame.
  if (SDL_GetWindowBordersSize(w, &in.top, &in.left, &in.bottom, &in.right) != 0) return {};
  return in;
}

void destroyWindow(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) {
    // The OpenGL context has to leave the window while the window still exists.
    glForgetWindow(window);
    SDL_DestroyWindow(w);
    state().windows.erase(window);
    state().requestedInsets.erase(window);
  }
}

void showWindow(int window, bool show) {
  SDL_Window* w = sdlWindowOf(window);
  if (!w) return;
  // SDL gives a window it shows the keyboard focus when no manager runs; a popup takes none.
  if ((SDL_GetWindowFlags(w) & SDL_WINDOW_POPUP_MENU) && x11::setMapped(w, show)) return;
  show ? SDL_ShowWindow(w) : SDL_HideWindow(w);
}

void raiseWindow(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) SDL_RaiseWindow(w);
}

void setTitle(int window, const std::string& titleUtf8) {
  if (SDL_Window* w = sdlWindowOf(window)) SDL_SetWindowTitle(w, titleUtf8.c_str());
}

void setClientRect(int window, int x, int y, int width, int height) {
  if (SDL_Window* w = sdlWindowOf(window)) {
    // SDL places the frame by the borders it has read; before mapping it has read none,
    // and a manager places the frame where the window was put.
    if (const Insets* requested = requestedInsets(window, w)) {
      // With a requested frame of left 4 and top 24, a client area wanted at 100, 100 puts the
      // window at 96, 76. Once SDL knows the borders it does this subtraction itself, so doing it
      // here as well would shift the window twice.
      x -= requested->left;
      y -= requested->top;
    }
    SDL_SetWindowPosition(w, x, y);
    SDL_SetWindowSize(w, std::max(1, width), std::max(1, height));
  }
}

void minimizeWindow(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) SDL_MinimizeWindow(w);
}
void refuseMinimize(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) x11::bringBack(w);
}
void restoreWindow(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) SDL_RestoreWindow(w);
}
void maximizeWindow(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) SDL_MaximizeWindow(w);
}

bool enterFullScreen(int window, int width, int height, int bitsPerPixel, bool* switched) {
  SDL_Window* w = sdlWindowOf(window);
  if (!w) return false;
  // A negative index means SDL could not tell the display; the first one is used.
  int display = std::max(0, SDL_GetWindowDisplayIndex(w));
  SDL_DisplayMode want{};
  want.w = width;
  want.h = height;
  SDL_DisplayMode got{};
  // SDL picks the closest mode at least as large as asked, so the size must be compared: if
  // 640x480 is wanted and 800x600 is the smallest mode, `exact` is false and the desktop mode is
  // kept.
  bool exact = SDL_GetClosestDisplayMode(display, &want, &got) && got.w == width && got.h == height;
  (void)bitsPerPixel;  // the picture is converted on presentation; the host keeps its depth
  // The mode is set before going full screen because SDL switches to the window's stored mode. If
  // either call fails, control falls through to the desktop variant.
  if (exact && SDL_SetWindowDisplayMode(w, &got) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0) {
    if (switched) *switched = true;
    return true;
  }
  if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    if (switched) *switched = false;
    return true;
  }
  SDL_Log("host: full screen refused: %s", SDL_GetError());
  return false;
}

void leaveFullScreen(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) SDL_SetWindowFullscreen(w, 0);
}

namespace {

// The window surface when XRGB rows can be written into it as they are.
SDL_Surface* xrgbSurface(SDL_Window* w) {
  // Fetching has a side effect: after a size change SDL makes a new surface here and the old
  // pixels are gone.
  SDL_Surface* screen = SDL_GetWindowSurface(w);
  if (!screen || SDL_MUSTLOCK(screen) || screen->format->format != SDL_PIXELFORMAT_RGB888) return nullptr;
  return screen;
}

// One wrapper around the last picture scaled: a store keeps its memory from frame to
// frame, so the wrapper is made again only when that memory or its shape changes.
SDL_Surface* pictureSurface(const core::PixelBuffer& picture) {
  // The wrapper borrows the picture's memory and never owns it, so freeing the wrapper leaves the
  // pixels alone. If creation fails, `cached` is null and the next call tries again.
  static SDL_Surface* cached = nullptr;
  if (cached && cached->pixels == picture.pixels && cached->w == picture.width && cached->h == picture.height &&
      cached->pitch == picture.pitch)
    return cached;
  if (cached) SDL_FreeSurface(cached);
  cached = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels, picture.width, picture.height, 32, picture.pitch,
                                              SDL_PIXELFORMAT_RGB888);
  return cached;
}

}  // namespace

core::PixelBuffer directPixels(int window, int width, int height) {
  SDL_Window* w = sdlWindowOf(window);
  int shownWidth = 0, shownHeight = 0;
  // The size is asked of the window, not of its surface, so that a mismatch is found without a
  // fetch. An unknown id leaves 0 by 0, which matches no real size.
  if (w) SDL_GetWindowSizeInPixels(w, &shownWidth, &shownHeight);
  if (shownWidth != width || shownHeight != height) return {};  // fetching would replace the pixels
  SDL_Surface* screen = xrgbSurface(w);
  if (!screen || screen->w != width || screen->h != height) return {};
  return core::PixelBuffer{static_cast<std::uint8_t*>(screen->pixels), screen->w, screen->h, screen->pitch,
                           core::PixelFormat::Xrgb8888};
}

void onDirectPixelsReplaced(void (*beforeReplaced)(int window)) { directPixelsReplaced = beforeReplaced; }

void updateWindow(int window) {
  if (SDL_Window* w = sdlWindowOf(window)) SDL_UpdateWindowSurface(w);
}

void present(int window, const core::PixelBuffer& picture) {
  SDL_Window* w = sdlWindowOf(window);
  if (!w || !picture.pixels || picture.width <= 0 || picture.height <= 0) return;
  SDL_Surface* screen = SDL_GetWindowSurface(w);
  if (!screen) return;
  if (screen->w == picture.width && screen->h == picture.height) {
    if (xrgbSurface(w)) {  // same size and layout: plain row copies
      auto* out = static_cast<std::uint8_t*>(screen->pixels);
      const size_t bytes = static_cast<size_t>(picture.width) * 4;
      // Row by row because the two pitches may differ and either may include padding after the
      // visible pixels.
      for (int y = 0; y < picture.height; ++y)
        std::memcpy(out + static_cast<std::ptrdiff_t>(y) * screen->pitch,
                    picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch, bytes);
    } else if (SDL_Surface* src = pictureSurface(picture)) {
      SDL_BlitSurface(src, nullptr, screen, nullptr);
    }
  } else if (SDL_Surface* src = pictureSurface(picture)) {
    // Letterbox: the largest rectangle of the picture's aspect that fits, centred.
    long long sw = screen->w, sh = screen->h, pw = picture.width, ph = picture.height;
    // Example: a 640x480 picture on 1920x1080 compares 1920*480 = 921600 with 1080*640 = 691200.
    // The screen is the wider shape, so the height becomes 1080 and the width 691200/480 = 1440,
    // placed at x = 240, y = 0.
    SDL_Rect dst;
    // Cross-multiplying compares the two aspects without rounding, and 64-bit values keep the
    // products from overflowing. Equal aspects take this branch and fill the screen.
    if (sw * ph <= sh * pw) {
      dst.w = static_cast<int>(sw);
      dst.h = static_cast<int>(sw * ph / pw);
    } else {
      dst.h = static_cast<int>(sh);
      dst.w = static_cast<int>(sh * pw / ph);
    }
    dst.x = static_cast<int>((sw - dst.w) / 2);
    dst.y = static_cast<int>((sh - dst.h) / 2);
    // Only the bars are painted black; the picture covers the rest.
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    const int sW = screen->w, sH = screen->h;
    // Top and bottom bars span the full width, left and right ones just the picture's rows, so
    // none overlap. In the 1440x1080 case the first two have height 0 and are skipped, and the
    // others are 240 wide at x = 0 and x = 1680. The bottom and right bars take the odd pixel when
    // the margin does not halve evenly.
    SDL_Rect bars[4] = {{0, 0, sW, dst.y},
                        {0, dst.y + dst.h, sW, sH - dst.y - dst.h},
                        {0, dst.y, dst.x, dst.h},
                        {dst.x + dst.w, dst.y, sW - dst.x - dst.w, dst.h}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(screen, &bar, black);
    SDL_BlitScaled(src, nullptr, screen, &dst);
  }
  SDL_UpdateWindowSurface(w);
}

std::vector<std::uint32_t> readBack(int window, int* width, int* height) {
  std::vector<std::uint32_t> out;
  *width = *height = 0;
  SDL_Window* w = sdlWindowOf(window);
  if (!w) return out;
  SDL_Surface* screen = SDL_GetWindowSurface(w);
  if (!screen) return out;
  out.resize(static_cast<size_t>(screen->w) * screen->h);
  // On failure the result is empty and both sizes are still 0, because they are set after the
  // conversion.
  if (SDL_LockSurface(screen) != 0) return {};
  // Converts from whatever layout the window has, so the caller gets tightly packed XRGB rows
  // without the surface's padding.
  SDL_ConvertPixels(screen->w, screen->h, screen->format->format, screen->pixels, screen->pitch,
                    SDL_PIXELFORMAT_RGB888, out.data(), screen->w * 4);
  SDL_UnlockSurface(screen);
  *width = screen->w;
  *height = screen->h;
  return out;
}

// ---- events ----------------------------------------------------------------------------

namespace {

// False means the event is of no interest, and pollEvent() goes on to the next. `out` is reset
// first in either case, so fields that an event type does not use hold their defaults.
bool translate(const SDL_Event& e, Event& out) {
  State& s = state();
  out = Event{};
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      out.window = static_cast<int>(e.key.windowID);
      // SDL scancodes follow the USB HID keyboard usages, so the number passes through unchanged
      // whatever the keyboard layout.
      out.key = static_cast<int>(e.key.keysym.scancode);
      out.repeat = e.key.repeat != 0;
      out.capsLock = (e.key.keysym.mod & KMOD_CAPS) != 0;
      out.numLock = (e.key.keysym.mod & KMOD_NUM) != 0;
      return true;
    case SDL_MOUSEMOTION:
      // Mouse events that SDL makes up from touches are left out, here and for buttons.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      // The motion a warp makes is the program's own; some drivers send it without a window.
      if (s.warp.pending && (e.motion.windowID == s.warp.sdlWindow || e.motion.windowID == 0) &&
          e.motion.x == s.warp.x && e.motion.y == s.warp.y) {
        // One motion is dropped per warp. After a warp to 320, 240 a motion to 318, 240 is still
        // reported and the wait goes on; the motion to exactly 320, 240 is the one removed.
        s.warp.pending = false;
        return false;
      }
      out.type = EventType::MouseMotion;
      out.window = static_cast<int>(e.motion.windowID);
      out.x = e.motion.x;
      out.y = e.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      out.type = EventType::MouseButton;
      out.window = static_cast<int>(e.button.windowID);
      out.down = e.type == SDL_MOUSEBUTTONDOWN;
      // The 3 here also catches the extra side buttons; the test below rejects those, leaving 3
      // for the right button.
      out.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_MIDDLE &&
          e.button.button != SDL_BUTTON_RIGHT)
        return false;
      out.x = e.button.x;
      out.y = e.button.y;
      return true;
    case SDL_WINDOWEVENT:
      out.window = static_cast<int>(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = EventType::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.type = EventType::FocusLost; return true;
        // SDL sends this for size changes made by the program as well as by the user, so
        // setClientRect() can lead to a Resized event too.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.type = EventType::Resized;
          out.width = e.window.data1;
          out.height = e.window.data2;
          return true;
        case SDL_WINDOWEVENT_MOVED:
          out.type = EventType::Moved;
          out.x = e.window.data1;
          out.y = e.window.data2;
          return true;
        case SDL_WINDOWEVENT_MINIMIZED: out.type = EventType::Minimized; return true;
        case SDL_WINDOWEVENT_RESTORED: out.type = EventType::Restored; return true;
        case SDL_WINDOWEVENT_MAXIMIZED: out.type = EventType::Maximized; return true;
        case SDL_WINDOWEVENT_EXPOSED: out.type = EventType::Exposed; return true;
        case SDL_WINDOWEVENT_CLOSE: out.type = EventType::Close; return true;
        default: return false;
      }
    default:
      return false;  // SDL_QUIT among them: closing is the window's business
  }
}

}  // namespace

bool pollEvent(Event& event) {
  State& s = state();
  if (!s.scripted.empty()) {
    event = s.scripted.front();
    s.scripted.pop_front();
    return true;
  }
  // Asked before the display check, so a signal is reported even without video. A second signal
  // ends the process inside this call.
  if (takeTerminationRequest()) {
    event = Event{};
    event.type = EventType::TerminationRequested;
    return true;
  }
  if (!s.available) return false;
  SDL_Event e;
  // Skips over events that translate() turns down, so false means the queue is drained.
  while (SDL_PollEvent(&e))
    if (translate(e, event)) return true;
  return false;
}

bool waitEvent(int milliseconds) {
  State& s = state();
  if (!s.scripted.empty()) return true;
  if (!s.available) return false;
  // The null pointer leaves the event queued for pollEvent(). It may be one that translate()
  // drops, so true here does not promise that pollEvent() returns anything. Without a display the
  // function returns above without waiting.
  return SDL_WaitEventTimeout(nullptr, milliseconds) != 0;
}

void postScriptedEvent(const Event& event) { state().scripted.push_back(event); }
void clearScriptedEvents() { state().scripted.clear(); }

// ---- cursor ----------------------------------------------------------------------------

void showCursor(bool show) {
  if (start()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// SDL_QUERY reads the state without changing it; without a display the answer is false.
bool cursorShown() { return start() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

bool canWarpPointer() {
  // Without a display the answer is true, so nothing is told to fall back on relative mode.
  if (!start()) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  return !(driver && std::strcmp(driver, "wayland") == 0);
}

void setRelativeMouse(bool on) {
  if (start()) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void warpMouse(int window, int x, int y) {
  if (!start()) return;
  State& s = state();
  if (SDL_Window* w = sdlWindowOf(window)) {
    // Stored in client coordinates, the same as the motion events translate() compares; a newer
    // warp replaces an older one.
    s.warp = Warp{true, static_cast<Uint32>(window), x, y};
    SDL_WarpMouseInWindow(w, x, y);
  } else {
    // Screen coordinates cannot be matched with the client coordinates of a motion event, so any
    // pending warp is forgotten and the motion this one causes is reported. An id not in the table
    // ends up here as well as window 0.
    s.warp = Warp{};
    SDL_WarpMouseGlobal(x, y);
  }
}

}  // namespace host
