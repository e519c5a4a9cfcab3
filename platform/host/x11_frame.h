// Window-manager hints of X windows, for sdl_host.cpp. Does nothing off X11.
#pragma once

#include <SDL.h>

#include "platform/host/host.h"

namespace host::x11 {

// A dialog type and the decorations and functions offered; moving and a title and border
// are always offered.
void setFrameHints(SDL_Window* window, const FrameHints& hints);
// The frame a window manager will put round the window, asked for before it is mapped;
// none without a window manager, or when it does not answer.
Insets requestFrameExtents(SDL_Window* window);

// Maps or unmaps the window and nothing else; false off X11.
bool setMapped(SDL_Window* window, bool mapped);
// Deiconifies a window the manager minimised.
void bringBack(SDL_Window* window);
// A failed X request (a window gone meanwhile) is logged; Xlib's default would end the
// process.
void reportErrorsAndGoOn();

}  // namespace host::x11
