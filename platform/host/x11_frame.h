// Window-manager facts of X windows, for sdl_host.cpp. Does nothing off X11.
#pragma once

#include <SDL.h>

#include "platform/host/host.h"

namespace host::x11 {

// The frame a window manager will put round the window, asked for before it is mapped;
// none without a window manager, or when it does not answer.
Insets requestFrameExtents(SDL_Window* window);

}  // namespace host::x11
