// A long headless run of the program's own window procedure and loop: 100,000 frames in a
// small window, switching scenes with keys and rebuilding the rendering
// context with resizes as it goes. Whatever the platform holds alive must be the same after
// every cycle of the script as after the first: a leak of one object per switch or rebuild
// shows as a count that grows. Resident memory is printed at the start and the end; it is
// a figure for the report, not a limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch_settings.h"
#include "app/main_window.h"
#include "devices/device_catalogue.h"
#include "diag/error_log.h"
#include "platform/testing.h"
#include "platform/winuser.h"
#include "rm/frame_loop.h"
#include "rm/input.h"
#include "rm/render_context.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"
#include "tests/support/demo_platform.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace pt = platform::testing;

constexpr int kCycles = 100;
constexpr int kFramesPerCycle = 1000;

// Resident set size in KiB, from /proc/self/statm (its second field counts pages).
long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Live objects per interface kind, parsed from the platform's "kind=count" report.
std::map<std::string, int> liveByKind() {
  std::map<std::string, int> out;
  std::istringstream lines(pt::liveObjectsReport());
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t equals = line.rfind('=');
    if (equals == std::string::npos) continue;
    out[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
  }
  return out;
}

std::string describe(const std::map<std::string, int>& counts) {
  std::string out;
  for (const auto& [kind, count] : counts) out += kind + "=" + std::to_string(count) + " ";
  return out;
}

void pressKey(int hidKey) {
  pt::postKey(hidKey, true);
  pt::postKey(hidKey, false);
}

// What the script does at a frame of its cycle, and what must hold just before the next
// step: the scene shown and the back buffer's size.
struct Step {
  int frame;
  enum { Key, HoldKey, ReleaseKey, Resize } action;
  int key;
  int width, height;
};

const Step kScript[] = {
    {0, Step::Key, pt::Digit2, 0, 0},          // solids
    {120, Step::Resize, 0, 96, 72},            // rebuild while scene 1 shows
    {240, Step::Key, pt::Digit3, 0, 0},        // materials
    {360, Step::Key, pt::Digit4, 0, 0},        // textures, with the chrome pair replaced
    {480, Step::Resize, 0, 112, 84},           // rebuild while scene 3 shows
    {600, Step::HoldKey, pt::Up, 0, 0},        // the camera moves through the chrome plate
    {640, Step::ReleaseKey, pt::Up, 0, 0},
    {700, Step::Resize, 0, 80, 60},            // back to the start size
    {820, Step::Key, pt::Digit1, 0, 0},        // the cube again
    {900, Step::Key, pt::R, 0, 0},             // camera reset
};

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::stageBitmaps(std::filesystem::path(LUMIVEX_SOURCE_DIR) / "resources/data", scratch_.path());
    ASSERT_TRUE(testsupport::startDemoPlatform());
    LaunchSettings = LaunchSettingsRecord{0, 1, 0, 0, 1};
    liveBefore_ = pt::liveObjectsTotal();
  }

  void TearDown() override {
    pt::resetInstruments();
    pt::resetDrivers();
    pt::resetWindowSystem();
  }

  testsupport::ScratchDirectory scratch_;
  int liveBefore_ = 0;
};

TEST_F(SoakTest, HundredThousandFramesWithSwitchesAndRebuildsKeepLiveObjectsFlat) {
  // The program's own window procedure: WM_CREATE sets the context up from LaunchSettings.
  WNDCLASSA windowClass{};
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = "D3DRM WinClass";
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  HWND window = CreateWindowExA(0, "D3DRM WinClass", "Lumivex", WS_POPUP, 0, 0, 80, 60, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  SetFocus(window);
  ASSERT_EQ(RenderContext.ready, 1);
  ASSERT_EQ(RenderContext.width, 80);

  const long rssStart = residentKiB();
  long rssAfterFirstCycle = 0;
  std::vector<long> rssEveryTenCycles;
  std::map<std::string, int> firstCycle;
  int firstCycleTotal = 0;
  long frames = 0;  // passes of the loop begun
  bool closing = false;
  auto start = std::chrono::steady_clock::now();

  // What the cycle's frame f must show once its pass is done; false to stop the run.
  auto checkAfterFrame = [&](int cycle, int f, std::size_t next) {
    // Just before each step the previous one must have taken effect.
    if (next < std::size(kScript) && kScript[next].frame == f + 1 && cycle == 0 && next > 0) {
      EXPECT_EQ(RenderContext.ready, 1) << "frame " << f;
      const Step& done = kScript[next - 1];
      if (done.action == Step::Resize) {
        EXPECT_EQ(RenderContext.width, done.width) << "frame " << f;
        EXPECT_EQ(RenderContext.height, done.height) << "frame " << f;
      }
      if (done.action == Step::Key && done.key >= pt::Digit1 && done.key <= pt::Digit4) {
        EXPECT_EQ(SceneId, done.key - pt::Digit1) << "frame " << f;
      }
    }
    if (f != kFramesPerCycle - 1) return !HasFailure();
    EXPECT_EQ(RenderContext.ready, 1) << "cycle " << cycle;
    EXPECT_EQ(SceneId, 0) << "cycle " << cycle;
    EXPECT_EQ(RenderContext.width, 80) << "cycle " << cycle;
    if ((cycle + 1) % 10 == 0) rssEveryTenCycles.push_back(residentKiB());
    std::map<std::string, int> now = liveByKind();
    if (cycle == 0) {
      firstCycle = now;
      firstCycleTotal = pt::liveObjectsTotal();
      rssAfterFirstCycle = residentKiB();
    } else {
      EXPECT_EQ(now, firstCycle) << "after cycle " << cycle << ": " << describe(now) << "\nafter the first: "
                                 << describe(firstCycle);
      EXPECT_EQ(pt::liveObjectsTotal(), firstCycleTotal) << "after cycle " << cycle;
    }
    return !HasFailure();
  };

  // The program's own loop; each of its passes begins with a look at the queue, where the
  // script checks the frame before and posts what comes next. At the end, or at the first
  // failure, the window is closed as a person closes it, and the loop ends by itself.
  std::size_t next = 0;
  pt::onPeekMessage([&] {
    if (closing) return;
    bool goOn = true;
    if (frames > 0) {
      long done = frames - 1;
      goOn = checkAfterFrame(static_cast<int>(done / kFramesPerCycle), static_cast<int>(done % kFramesPerCycle), next);
    }
    if (!goOn || frames == long{kCycles} * kFramesPerCycle) {
      closing = true;
      PostMessageA(window, WM_CLOSE, 0, 0);
      return;
    }
    int f = static_cast<int>(frames % kFramesPerCycle);
    if (f == 0) next = 0;
    if (next < std::size(kScript) && kScript[next].frame == f) {
      const Step& s = kScript[next++];
      switch (s.action) {
        case Step::Key: pressKey(s.key); break;
        case Step::HoldKey: pt::postKey(s.key, true); break;
        case Step::ReleaseKey: pt::postKey(s.key, false); break;
        case Step::Resize: pt::postResize(window, s.width, s.height); break;
      }
    }
    ++frames;
  });
  RunMessageLoop();
  pt::onPeekMessage(nullptr);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(frames, long{kCycles} * kFramesPerCycle);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long rssEnd = residentKiB();

  std::printf("[ soak     ] %ld frames in %.1f s (%.0f frames/s), %d cycles of %d frames\n", frames, seconds,
              double(frames) / seconds, kCycles, kFramesPerCycle);
  std::printf("[ soak     ] live objects after each cycle: %d (%s)\n", firstCycleTotal, describe(firstCycle).c_str());
  std::printf("[ soak     ] resident memory: start %ld KiB, after the first cycle %ld KiB, end %ld KiB\n", rssStart,
              rssAfterFirstCycle, rssEnd);
  std::printf("[ soak     ] resident memory every 10 cycles (KiB):");
  for (long kib : rssEveryTenCycles) std::printf(" %ld", kib);
  std::printf("\n");
  RecordProperty("frames", std::to_string(frames));
  RecordProperty("rss_start_kib", std::to_string(rssStart));
  RecordProperty("rss_end_kib", std::to_string(rssEnd));
  RecordProperty("live_objects", std::to_string(firstCycleTotal));

  // The window closed as the program's does; nothing may have been logged on the way.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(RenderContext.ready, 0);
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "debug.lst") &&
               std::filesystem::file_size(scratch_.path() / "debug.lst") > 0)
      << "failure records were logged during the run";
  EXPECT_TRUE(pt::messageBoxes().empty());
  // Only the chrome pair, kept on purpose, outlives the window; without it nothing is left.
  if (ChromeWrap) ChromeWrap->Release();
  ChromeWrap = nullptr;
  if (ChromeMesh) ChromeMesh->Release();
  ChromeMesh = nullptr;
  EXPECT_EQ(pt::liveObjectsTotal(), liveBefore_) << pt::liveObjectsReport();
}

}  // namespace
