// The display connection: which drivers may open it, the one line said when none can, and
// the end of the process when an open X connection is lost.
#include <SDL.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"

namespace host {
namespace {

constexpr int kExitDisplayLost = 1;

void writeAll(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string quoted(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? std::string(variable) + "=\"" + value + "\"" : std::string(variable) + " is not set";
}

// Xlib's own handler calls exit(), whose handlers would wait on the dead connection for
// good. Nothing more is asked of the server: one line, and the process ends.
int connectionLost(Display* display) {
  const char* name = display ? XDisplayString(display) : nullptr;
  writeAll(std::string(program_invocation_short_name) + ": display connection lost (" +
           (name && *name ? name : "unknown display") + ")\n");
  _exit(kExitDisplayLost);
}

}  // namespace

void chooseDisplayDrivers() {
  // Left to itself SDL falls back to a display-less driver and the program would run
  // unseen; only a driver the user names explicitly may be one of those.
  if (std::getenv("SDL_VIDEODRIVER")) return;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
}

void reportNoDisplay() {
  std::string line = std::string(program_invocation_short_name) + ": no display could be opened (" + quoted("DISPLAY");
  if (std::getenv("WAYLAND_DISPLAY")) line += ", " + quoted("WAYLAND_DISPLAY");
  if (std::getenv("SDL_VIDEODRIVER")) line += ", " + quoted("SDL_VIDEODRIVER");
  writeAll(line + ")\n");
}

void watchDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(connectionLost);
}

}  // namespace host
