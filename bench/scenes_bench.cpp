// Scene benchmark: each demo scene rendered headless through the rendering core at 640x480,
// 1024x768 and 1920x1080: windowed on a scripted desktop of that depth (default 32 bits),
// or full screen in a scripted display mode of each size.
//
//   SDL_VIDEODRIVER=dummy lumivex_bench [--seconds S] [--data DIR] [--device N]
//                                       [--depth 16|24|32] [--fullscreen 1]
//   DISPLAY=:1 SDL_VIDEODRIVER=x11 lumivex_bench --device 2     # the hardware device
//
// Two measurements per case, one after the other on the same context:
//   loop   the message loop as the program runs it: one PeekMessage pass, then RenderFrame;
//          frames per second.
//   split  the calls RenderFrame makes, made here in its order with a clock around each,
//          so the frame's time divides into move (scene tick), clear, render (Render,
//          ForceUpdate, device Update), text (the FPS overlay) and present (the Blt, or
//          the Flip in full screen).
// The data/ folder with the four bitmaps is looked up in DIR, ./data, or the staged
// folder beside the build (../stage/data from this program).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/device_catalogue.h"
#include "diag/error_log.h"
#include "platform/testing.h"
#include "platform/winbase.h"
#include "platform/winuser.h"
#include "rm/frame_loop.h"
#include "rm/input.h"
#include "rm/render_context.h"
#include "rm/window_events.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"
#include "tests/support/demo_platform.h"

namespace {

namespace pt = platform::testing;
using Clock = std::chrono::steady_clock;

void pumpOneMessage() {
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Split {
  double move = 0, clear = 0, render = 0, text = 0, present = 0;
  double total() const { return move + clear + render + text + present; }
};

// RenderFrame's calls in its order, timed one by one. The lost-surface checks are left out
// (nothing is ever lost here) and the input step is counted with the text: it reads an
// empty key table.
void timedFrame(Split& split) {
  RenderContextRecord& c = RenderContext;
  Clock::time_point t0 = Clock::now();
  c.sceneFrame->Move(1.0f);
  Clock::time_point t1 = Clock::now();
  c.viewport->Clear(D3DRMCLEAR_ALL);
  Clock::time_point t2 = Clock::now();
  c.viewport->Render(c.sceneFrame);
  c.viewport->ForceUpdate(0, 0, static_cast<DWORD>(c.width), static_cast<DWORD>(c.height));
  c.device->Update();
  Clock::time_point t3 = Clock::now();
  PerFrameUpdate();
  Clock::time_point t4 = Clock::now();
  RECT client = {0, 0, 0, 0};
  GetClientRect(c.window, &client);
  POINT origin = {0, 0};
  ClientToScreen(c.window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  if (c.fullScreen != 0) c.primary->Flip(nullptr, DDFLIP_WAIT);
  else c.primary->Blt(&client, c.backBuffer, nullptr, DDBLT_WAIT, nullptr);
  Clock::time_point t5 = Clock::now();
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  split.move += ms(t0, t1);
  split.clear += ms(t1, t2);
  split.render += ms(t2, t3);
  split.text += ms(t3, t4);
  split.present += ms(t4, t5);
}

std::filesystem::path findData(const char* given) {
  std::vector<std::filesystem::path> candidates;
  if (given) candidates.emplace_back(given);
  candidates.emplace_back(std::filesystem::current_path() / "data");
  std::error_code ignored;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
  if (!exe.empty()) candidates.push_back(exe.parent_path().parent_path() / "stage" / "data");
  for (const auto& c : candidates)
    if (std::filesystem::exists(c / "earth.bmp")) return std::filesystem::absolute(c);
  return {};
}

const char* const kSceneNames[] = {"cube", "solids", "materials", "textures"};

// The memory floor of a frame: one clear of the colour and depth buffers and one copy of
// the frame, at the benchmark's depth with a 16-bit z-buffer. No frame can be cheaper.
double floorFps(int width, int height, int bitsPerPixel, double seconds) {
  const std::size_t colourBytes = static_cast<std::size_t>(width) * height * (bitsPerPixel / 8);
  const std::size_t depthBytes = static_cast<std::size_t>(width) * height * 2;
  std::vector<unsigned char> colour(colourBytes), depth(depthBytes), shown(colourBytes);
  long frames = 0;
  Clock::time_point start = Clock::now();
  do {
    for (int i = 0; i < 10; ++i, ++frames) {
      std::memset(colour.data(), 0x20 + (frames & 1), colourBytes);
      std::memset(depth.data(), 0xFF, depthBytes);
      std::memcpy(shown.data(), colour.data(), colourBytes);
    }
  } while (secondsSince(start) < seconds);
  volatile unsigned char keep = shown[colourBytes / 2];
  (void)keep;
  return static_cast<double>(frames) / secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  const char* dataArgument = nullptr;
  int deviceIndex = 0;
  int depth = 32;
  int fullScreen = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--data") == 0) dataArgument = argv[i + 1];
    else if (std::strcmp(argv[i], "--device") == 0) deviceIndex = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--depth") == 0) depth = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--fullscreen") == 0) fullScreen = std::atoi(argv[i + 1]) != 0;
  }
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);

  std::filesystem::path data = findData(dataArgument);
  if (data.empty()) {
    std::fprintf(stderr, "no data/ folder with the bitmaps found; pass --data DIR\n");
    return 2;
  }
  // A scratch folder of our own, so debug.lst lands there and data/ is found by name.
  std::string scratch = (std::filesystem::temp_directory_path() / "lumivex-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 2;
  std::filesystem::create_directory_symlink(data, std::filesystem::path(scratch) / "data");
  std::filesystem::current_path(scratch);

  pt::ScriptedDisplay display;
  display.desktop = {1920, 1080, depth, 60};
  display.resolutions = {{1920, 1080, depth, 60}, {1024, 768, depth, 60}, {640, 480, depth, 60}};
  pt::scriptDisplays({display});
  pt::ScriptedDriver driver = pt::standardDriver();
  driver.modes = {{1920, 1080, depth}, {1024, 768, depth}, {640, 480, depth}};
  pt::scriptDrivers({driver});
  if (BuildDeviceCatalogue() != 1 || deviceIndex >= DeviceCatalogue.deviceCount) {
    std::fprintf(stderr, "no device %d in the catalogue (the hardware device, listed after the software ones, "
                         "needs a display with OpenGL: SDL_VIDEODRIVER=x11 and DISPLAY)\n", deviceIndex);
    return 2;
  }

  WNDCLASSA windowClass = {};
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = testsupport::coreWindowProc;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = "LumivexBench";
  if (!RegisterClassA(&windowClass)) return 2;

  std::printf("device %d \"%s\", %s, %d bits, %.1f s per measurement\n", deviceIndex,
              DeviceCatalogue.devices[deviceIndex].name, fullScreen ? "full screen" : "windowed", depth, seconds);
  std::printf("%-9s %-9s %9s | %8s %8s %8s %8s %8s %8s | split fps\n", "scene", "size", "loop fps", "move",
              "clear", "render", "text", "present", "ms/frame");

  const int sizes[][2] = {{640, 480}, {1024, 768}, {1920, 1080}};
  for (const auto& size : sizes)
    std::printf("%-9s %4dx%-4d %9.1f | clear colour and depth, copy the frame\n", "floor", size[0], size[1],
                floorFps(size[0], size[1], depth, seconds));
  int failures = 0;
  for (int scene = 0; scene < 4; ++scene) {
    for (const auto& size : sizes) {
      SceneId = scene;
      HWND window = CreateWindowExA(0, "LumivexBench", "Lumivex", WS_POPUP, 0, 0, size[0], size[1], nullptr,
                                    nullptr, nullptr, nullptr);
      ShowWindow(window, SW_SHOW);
      int modeIndex = 0;
      const DeviceRecord& device = DeviceCatalogue.devices[deviceIndex];
      for (int m = 0; m < device.modeCount; ++m)
        if (device.modes[m].width == size[0] && device.modes[m].height == size[1] &&
            device.modes[m].bitsPerPixel == depth)
          modeIndex = m;
      if (!window || SetUpRenderContext(window, fullScreen, deviceIndex, modeIndex) != 1 ||
          RenderContext.width != size[0] || RenderContext.bitDepth != depth) {
        std::printf("%-9s %4dx%-4d set-up failed\n", kSceneNames[scene], size[0], size[1]);
        ++failures;
        TearDownRenderContext();
        if (window) DestroyWindow(window);
        continue;
      }
      // Settle: the window's first messages, and the first frames that build caches.
      for (int i = 0; i < 30; ++i) {
        pumpOneMessage();
        RenderFrame();
      }

      long loopFrames = 0;
      Clock::time_point start = Clock::now();
      do {
        for (int i = 0; i < 10; ++i) {
          pumpOneMessage();
          RenderFrame();
        }
        loopFrames += 10;
      } while (secondsSince(start) < seconds);
      double loopFps = static_cast<double>(loopFrames) / secondsSince(start);

      Split split;
      long splitFrames = 0;
      start = Clock::now();
      do {
        timedFrame(split);
        ++splitFrames;
      } while (secondsSince(start) < seconds);
      double n = static_cast<double>(splitFrames);
      std::printf("%-9s %4dx%-4d %9.1f | %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f | %.1f\n", kSceneNames[scene], size[0],
                  size[1], loopFps, split.move / n, split.clear / n, split.render / n, split.text / n,
                  split.present / n, split.total() / n, 1000.0 * n / split.total());
      std::fflush(stdout);

      TearDownRenderContext();
      DestroyWindow(window);
      MSG leftover;
      while (PeekMessageA(&leftover, nullptr, 0, 0, PM_REMOVE)) {
      }
    }
  }
  DestroyScene();
  if (const char* last = CloseLog()) std::printf("last logged error: %s\n", last);
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratch, ignored);
  return failures == 0 ? 0 : 1;
}
