// The process entry: the platform hands control to the demo's WinMain, as the system's
// start-up code does. The command line is not passed on; the demo reads none.
#include "platform/host/host.h"
#include "platform/winmain.h"

namespace {
char emptyCommandLine[] = "";
}

int main() {
  static int programInstance;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(&programInstance);
  int exitCode = WinMain(instance, nullptr, emptyCommandLine, 10 /* SW_SHOWDEFAULT */);
  // The display gets its resources and mode back while the connection is known to work.
  host::stop();
  return exitCode;
}
