// The OpenGL context of the hardware device: one for the run, made on a hidden window and
// made current on whichever window is presented to. OpenGL 3.3 core, else OpenGL ES 3.0.
#include <SDL.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <algorithm>
#include <cstring>

#include "platform/host/host.h"
#include "platform/host/sdl_window.h"

namespace host {
namespace {

// What is assumed when the driver does not tell its video memory: small next to any card
// of the last fifteen years, large enough for a 1920x1080 chain with its depth buffer.
constexpr std::uint64_t kDefaultVideoMemory = 256ull << 20;

struct GlState {
  bool probed = false;
  GlInfo info;
  SDL_Window* hidden = nullptr;
  SDL_GLContext context = nullptr;
};

GlState& gl() {
  static GlState* s = new GlState;
  return *s;
}

bool displayFree() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "dummy") != 0;
}

// The attributes go first: SDL picks a window's pixel format when it makes the window, and
// every window must match the context.
void setAttributes(bool es) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

// A hidden window and a context on it, or neither.
bool makeContext(GlState& s, bool es) {
  setAttributes(es);
  s.hidden = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!s.hidden) return false;
  s.context = SDL_GL_CreateContext(s.hidden);
  if (s.context && SDL_GL_MakeCurrent(s.hidden, s.context) == 0) return true;
  if (s.context) SDL_GL_DeleteContext(s.context);
  s.context = nullptr;
  SDL_DestroyWindow(s.hidden);
  s.hidden = nullptr;
  return false;
}

// Bytes of video memory as the driver tells it, 0 when it does not.
std::uint64_t reportedVideoMemory() {
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kib = 0;
    glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &kib);
    if (kib > 0) return static_cast<std::uint64_t>(kib) << 10;
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    GLint kib[4] = {};
    glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kib);
    if (kib[0] > 0) return static_cast<std::uint64_t>(kib[0]) << 10;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0 && !gl().info.es) {
    Display* display = glXGetCurrentDisplay();
    if (display && epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer")) {
      unsigned int mib = 0;
      if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mib) && mib > 0)
        return static_cast<std::uint64_t>(mib) << 20;
    }
  }
  return 0;
}

void probe() {
  GlState& s = gl();
  s.probed = true;
  if (!start() || !displayFree()) return;
  if (!makeContext(s, false)) {
    s.info.es = true;
    if (!makeContext(s, true)) {
      SDL_Log("host: no OpenGL context: %s", SDL_GetError());
      return;
    }
  }
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  s.info.renderer = renderer ? renderer : "";
  const std::uint64_t told = reportedVideoMemory();
  s.info.videoMemoryTold = told != 0;
  s.info.videoMemoryBytes = told ? told : kDefaultVideoMemory;
  s.info.available = true;
}

}  // namespace

const GlInfo& glInfo() {
  if (!gl().probed) probe();
  return gl().info;
}

bool glMakeCurrent(int window) {
  GlState& s = gl();
  if (!glInfo().available) return false;
  const bool current = SDL_GL_GetCurrentContext() == s.context;
  if (!window && current) return true;  // drawing off screen needs it current anywhere
  SDL_Window* w = window ? sdlWindowOf(window) : s.hidden;
  if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) return false;
  if (current && SDL_GL_GetCurrentWindow() == w) return true;
  if (SDL_GL_MakeCurrent(w, s.context) != 0) {
    static bool told = false;  // once: a frame loop would repeat it every frame
    if (!told) SDL_Log("host: OpenGL context not made current: %s", SDL_GetError());
    told = true;
    return false;
  }
  return true;
}

void glDrawableSize(int window, int* width, int* height) {
  *width = *height = 0;
  if (SDL_Window* w = sdlWindowOf(window)) SDL_GL_GetDrawableSize(w, width, height);
}

void glSwap(int window) {
  if (SDL_Window* w = sdlWindowOf(window); w && w == SDL_GL_GetCurrentWindow()) SDL_GL_SwapWindow(w);
}

void glRelease() {
  GlState& s = gl();
  if (s.context) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(s.context);
  }
  if (s.hidden) SDL_DestroyWindow(s.hidden);
  s.context = nullptr;
  s.hidden = nullptr;
  s.info.available = false;
}

void glForgetWindow(int window) {
  GlState& s = gl();
  if (s.context && SDL_GL_GetCurrentContext() == s.context && SDL_GL_GetCurrentWindow() == sdlWindowOf(window))
    SDL_GL_MakeCurrent(s.hidden, s.context);
}

}  // namespace host
