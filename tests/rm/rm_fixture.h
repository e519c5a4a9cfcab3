// Shared pieces of the rendering core tests: a scripted 640x480 desktop with one driver,
// a window whose procedure routes messages through the main window's routing, a scratch
// directory for debug.lst, and readers for the journal and the failure records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "devices/device_catalogue.h"
#include "diag/error_log.h"
#include "diag/error_text.h"
#include "platform/testing.h"
#include "platform/winbase.h"
#include "platform/winuser.h"
#include "rm/frame_loop.h"
#include "rm/input.h"
#include "rm/render_context.h"
#include "rm/window_events.h"
#include "scenes/scene_framework.h"
#include "tests/support/demo_platform.h"
#include "tests/support/report_line.h"
#include "tests/support/scratch_directory.h"

namespace rmtest {

namespace pt = platform::testing;

// A static local in an inline function is one counter shared by every source file that includes
// this header. Returning a reference lets the fixture set it back to 0.
inline int& closeRequests() {
  static int count = 0;
  return count;
}

// The main window's routing; WM_CLOSE is only counted, so a test sees Escape's request
// without losing its window.
inline LRESULT CALLBACK mainLikeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) ++closeRequests();
  // Creation and destruction are answered here and don't reach the routing. Returning 0 for
  // WM_CREATE lets CreateWindowExA go on.
  if (message == WM_CREATE || message == WM_DESTROY || message == WM_CLOSE) return 0;
  return RouteWindowMessage(window, message, wParam, lParam);
}

struct FailureRecord {
  std::string module;
  int line = 0;
  std::string text;
};

// Keeps the journal's order, whatever the order of the prefixes.
inline std::vector<std::string> journalWith(const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const std::string& entry : pt::journal())
    for (const std::string& prefix : prefixes)
      if (entry.rfind(prefix, 0) == 0) {
        out.push_back(entry);
        // An entry is added once even when two prefixes match: "Create IDirectDrawClipper" also
        // begins with "Create IDirectDraw".
        break;
      }
  return out;
}

inline bool interfacesAllNull() {
  // An interface pointer added to the context has to be added to this list too, or the teardown
  // tests won't notice it. The GUID pointers are not covered.
  const RenderContextRecord& c = RenderContext;
  return !c.retainedMode && !c.clipper && !c.device && !c.directDraw && !c.primary && !c.backBuffer &&
         !c.zBuffer && !c.sceneFrame && !c.cameraFrame && !c.viewport && !c.winDevice && !c.d3dDevice;
}

inline D3DVECTOR cameraPosition() {
  // NaN equals nothing, so if the call fails without writing a position, the comparisons in the
  // test fail. The camera frame must exist, so call this after a successful set-up.
  D3DVECTOR p = {NAN, NAN, NAN};
  RenderContext.cameraFrame->GetPosition(RenderContext.sceneFrame, &p);
  return p;
}

inline D3DVECTOR cameraDirection() {
  // GetOrientation also returns an up vector, which is received here and dropped.
  D3DVECTOR d = {NAN, NAN, NAN}, u = {NAN, NAN, NAN};
  RenderContext.cameraFrame->GetOrientation(RenderContext.sceneFrame, &d, &u);
  return d;
}

class RenderCoreTest : public ::testing::Test {
 protected:
  static constexpr int kClientWidth = 160;
  static constexpr int kClientHeight = 120;

  // The display and driver scripts must come before BuildDeviceCatalogue, which reads the devices
  // and modes from them.
  void SetUp() override {
    pt::resetWindowSystem();
    pt::resetInstruments();
    pt::resetThreadPriority();
    desktopDepth(32);
    pt::ScriptedDriver driver = pt::standardDriver();
    // The order fixes the mode indices used in the tests: 0 is 16 bits and 1 is 32 bits.
    driver.modes = {{640, 480, 16}, {640, 480, 32}};
    pt::scriptDrivers({driver});
    ASSERT_EQ(BuildDeviceCatalogue(), 1);
    ASSERT_GE(DeviceCatalogue.deviceCount, 1);
    ASSERT_EQ(DeviceCatalogue.devices[0].modeCount, 2);

    testsupport::resetDemoRecords();
    closeRequests() = 0;
    // Taken after the catalogue is built and before a context exists, so later differences come
    // from the test itself.
    liveBefore_ = pt::liveObjectsTotal();

    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainLikeProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "RmTest";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // A popup window has no frame or caption, so its client area is the full 160x120.
    window_ = CreateWindowExA(0, "RmTest", "Lumivex", WS_POPUP, 0, 0, kClientWidth, kClientHeight, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    // Runs after failed tests as well. The context and scene must be gone before the count below,
    // and the count must be read before the instruments are reset.
    TearDownRenderContext();
    DestroyScene();
    CloseLog();
    EXPECT_EQ(pt::liveObjectsTotal(), liveBefore_) << pt::liveObjectsReport();
    pt::resetInstruments();
    pt::resetDrivers();
    pt::resetWindowSystem();
  }

  static void desktopDepth(int bits) {
    pt::ScriptedDisplay display;
    display.desktop = {640, 480, bits, 60};
    display.resolutions = {{640, 480, bits, 60}};
    pt::scriptDisplays({display});
  }

  // Windowed on the RGB device, or full screen at 640x480 of the given mode.
  int setUpWindowed() { return SetUpRenderContext(window_, 0, 0, 0); }
  int setUpFullScreen(int modeIndex = 1) { return SetUpRenderContext(window_, 1, 0, modeIndex); }

  // The failure records in debug.lst so far (closes the log).
  std::vector<FailureRecord> failureRecords() {
    // Closing makes sure that buffered records have reached the file before it is read.
    CloseLog();
    std::vector<FailureRecord> out;
    auto bytes = scratch_.read("debug.lst");
    // A missing file means nothing was logged, so the result is empty, not an error.
    if (!bytes) return out;
    // Each record is two CR LF lines: the quoted module with " - <line>" at the end, then
    // " - <error text>".
    std::vector<std::string> lines;
    // Text after the last CR LF is ignored, so an unfinished line is not read as a record.
    for (size_t start = 0, end; (end = bytes->find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(bytes->substr(start, end - start));
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      const std::string& where = lines[i];
      // For a line ending in "rm/a.cpp" - 42, with the quotes, the module is the text between them
      // and the number starts three characters after the last separator. Searching from the end
      // tolerates a separator inside the path.
      size_t open = where.find('"'), close = where.find('"', open + 1), dash = where.rfind(" - ");
      size_t textDash = lines[i + 1].find(" - ");
      if (open == std::string::npos || close == std::string::npos || dash == std::string::npos ||
          textDash == std::string::npos)
        break;
      out.push_back({where.substr(open + 1, close - open - 1), std::atoi(where.c_str() + dash + 3),
                     lines[i + 1].substr(textDash + 3)});
    }
    return out;
  }

  void expectNoObjectsLeft() { EXPECT_EQ(pt::liveObjectsTotal(), liveBefore_) << pt::liveObjectsReport(); }

  testsupport::ScratchDirectory scratch_;
  HWND window_ = nullptr;
  // Baseline for expectNoObjectsLeft and for the check in TearDown.
  int liveBefore_ = 0;
};

}  // namespace rmtest
