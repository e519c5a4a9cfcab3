// What a window manager reads from an X window and SDL has no call for: the window type,
// the decorations and functions offered, and the frame extents asked for before mapping.
#include "platform/host/x11_frame.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::x11 {
namespace {

struct XWindow {
  Display* display = nullptr;
  ::Window window = 0;
};

XWindow xWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return XWindow{info.info.x11.display, info.info.x11.window};
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr unsigned long kHintFunctions = 1, kHintDecorations = 2;
constexpr unsigned long kFunctionResize = 2, kFunctionMove = 4, kFunctionMinimize = 8, kFunctionMaximize = 16,
                        kFunctionClose = 32;
constexpr unsigned long kDecorBorder = 2, kDecorResizeHandle = 4, kDecorTitle = 8, kDecorMenu = 16,
                        kDecorMinimize = 32, kDecorMaximize = 64;

bool windowManagerRunning(Display* display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                  &count, &after, &data) == Success &&
               count == 1;
  if (data) XFree(data);
  return found;
}

bool readExtents(const XWindow& x, Atom extents, Insets* out) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(x.display, x.window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                  &after, &data) == Success &&
               format == 32 && count == 4;
  if (found) {
    auto* v = reinterpret_cast<long*>(data);
    *out = Insets{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3])};
  }
  if (data) XFree(data);
  return found;
}

// A client message about the window to the window manager, through the root window.
void askManager(const XWindow& x, const char* message, long first) {
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = x.window;
  request.xclient.message_type = XInternAtom(x.display, message, False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = first;
  XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
  XFlush(x.display);
}

struct Awaited {
  ::Window window;
  Atom property;
  bool seen;
};

// Looks at the queue without taking anything from it: SDL reads these events too.
Bool notesExtents(Display*, XEvent* event, XPointer arg) {
  auto* awaited = reinterpret_cast<Awaited*>(arg);
  if (event->type == PropertyNotify && event->xproperty.window == awaited->window &&
      event->xproperty.atom == awaited->property)
    awaited->seen = true;
  return False;
}

}  // namespace

void setFrameHints(SDL_Window* window, const FrameHints& hints) {
  XWindow x = xWindowOf(window);
  if (!x.display) return;
  unsigned long functions = kFunctionMove, decorations = kDecorBorder | kDecorTitle;
  if (hints.resizable) {
    functions |= kFunctionResize;
    decorations |= kDecorResizeHandle;
  }
  if (hints.minimizeBox) {
    functions |= kFunctionMinimize;
    decorations |= kDecorMinimize;
  }
  if (hints.maximizeBox) {
    functions |= kFunctionMaximize;
    decorations |= kDecorMaximize;
  }
  if (hints.closeBox) {
    functions |= kFunctionClose;
    decorations |= kDecorMenu;
  }
  long motif[5] = {static_cast<long>(kHintFunctions | kHintDecorations), static_cast<long>(functions),
                   static_cast<long>(decorations), 0, 0};
  Atom motifAtom = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(x.display, x.window, motifAtom, motifAtom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  if (hints.dialog) {
    Atom type = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(x.display, x.window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog),
                    1);
  }
  XFlush(x.display);
}

Insets requestFrameExtents(SDL_Window* window) {
  XWindow x = xWindowOf(window);
  if (!x.display || !windowManagerRunning(x.display)) return {};
  Atom extents = XInternAtom(x.display, "_NET_FRAME_EXTENTS", False);
  askManager(x, "_NET_REQUEST_FRAME_EXTENTS", 0);
  // A manager that supports the request answers at once; one that does not leaves the
  // window without extents until it is mapped.
  Awaited awaited{x.window, extents, false};
  for (int waited = 0; waited < 500 && !awaited.seen; waited += 5) {
    XEvent ignored;
    XSync(x.display, False);
    XCheckIfEvent(x.display, &ignored, notesExtents, reinterpret_cast<XPointer>(&awaited));
    if (!awaited.seen) SDL_Delay(5);
  }
  Insets insets;
  readExtents(x, extents, &insets);
  return insets;
}

bool setMapped(SDL_Window* window, bool mapped) {
  XWindow x = xWindowOf(window);
  if (!x.display) return false;
  mapped ? XMapRaised(x.display, x.window) : XUnmapWindow(x.display, x.window);
  XFlush(x.display);
  return true;
}

void bringBack(SDL_Window* window) {
  XWindow x = xWindowOf(window);
  if (!x.display) return;
  // Asked of the manager after it has minimised the window, so it acts in that order;
  // 2: on the user's behalf.
  askManager(x, "_NET_ACTIVE_WINDOW", 2);
}

namespace {

int reportError(Display* display, XErrorEvent* error) {
  char text[128];
  XGetErrorText(display, error->error_code, text, sizeof text);
  SDL_Log("host: X request %d on 0x%lx failed: %s", error->request_code, error->resourceid, text);
  return 0;
}

}  // namespace

void reportErrorsAndGoOn() { XSetErrorHandler(reportError); }

}  // namespace host::x11
