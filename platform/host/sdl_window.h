// Internal to platform/host/: the SDL window behind a window id.
#pragma once

#include <SDL.h>

namespace host {

SDL_Window* sdlWindowOf(int window);  // null for an unknown id
// The context leaves a window about to be destroyed.
void glForgetWindow(int window);

}  // namespace host
