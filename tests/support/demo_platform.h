// What the tests and the benchmark that run the rendering core share: the program's
// bitmaps in a folder, a platform on a scripted 640x480 desktop with its catalogue built,
// and a window procedure that routes like the main window's.
#pragma once

#include <cstring>
#include <filesystem>

#include "devices/device_catalogue.h"
#include "platform/testing.h"
#include "platform/winuser.h"
#include "rm/frame_loop.h"
#include "rm/input.h"
#include "rm/render_context.h"
#include "rm/window_events.h"
#include "scenes/scene_framework.h"

namespace testsupport {

inline const char* const kProgramBitmaps[] = {"tree0.bmp", "env3.bmp", "earth.bmp", "chrome.bmp"};

// Copies the program's four bitmaps from `source` (a data folder) into `folder`/data.
inline void stageBitmaps(const std::filesystem::path& source, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "data");
  for (const char* name : kProgramBitmaps)
    std::filesystem::copy_file(source / name, folder / "data" / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// A fresh platform: no windows, no faults, one standard driver on a 640x480x32 desktop,
// the catalogue built from it, and the rendering core's records at their start values.
// False when the catalogue cannot be built or has no device.
inline bool startDemoPlatform() {
  namespace pt = platform::testing;
  pt::resetWindowSystem();
  pt::resetInstruments();
  pt::ScriptedDisplay display;
  display.desktop = {640, 480, 32, 60};
  display.resolutions = {{640, 480, 32, 60}};
  pt::scriptDisplays({display});
  pt::scriptDrivers({pt::standardDriver()});
  if (BuildDeviceCatalogue() != 1 || DeviceCatalogue.deviceCount < 1) return false;
  std::memset(&RenderContext, 0, sizeof RenderContext);
  InputState = InputStateRecord{{}, 0, 0, -1, -1};
  FrameCounter = FrameCounterRecord{};
  SceneId = 0;
  commonSetUpDone = 0;
  return true;
}

// Routes like the program's main window, except that closing, destroying and quitting are
// left to the caller, which owns the window.
inline LRESULT CALLBACK coreWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_CLOSE:
      return 0;
    case WM_SIZE:
      OnSize(wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ACTIVATEAPP:
      OnActivateApp(wParam);
      return 0;
  }
  if (HandleInputMessage(window, message, wParam, lParam) == 1) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace testsupport
