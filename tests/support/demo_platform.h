// What the tests and the benchmark that run the rendering core share: the program's
// bitmaps in a folder, a platform on a scripted 640x480 desktop with its catalogue built,
// the demo's records reset, and a window procedure that routes as the main window's does.
#pragma once

#include <filesystem>

#include "app/main_window.h"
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

// The rendering core's and the scene framework's records at their start values.
inline void resetDemoRecords() {
  RenderContext = {};
  InputState = InputStateRecord{{}, 0, 0, -1, -1};
  FrameCounter = FrameCounterRecord{};
  SceneId = 0;
  commonSetUpDone = 0;
}

// A fresh platform: no windows, no faults, one standard driver on a 640x480x32 desktop,
// the catalogue built from it, and the demo's records at their start values.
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
  resetDemoRecords();
  return true;
}

// The main window's procedure, except that creating, closing and destroying are left to
// the caller, which owns the window.
inline LRESULT CALLBACK coreWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE || message == WM_DESTROY || message == WM_CLOSE) return 0;
  return RouteWindowMessage(window, message, wParam, lParam);
}

}  // namespace testsupport
