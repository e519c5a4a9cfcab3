// Scene benchmark: each demo scene rendered headless through the rendering core at 640x480,
// 1024x768 and 1920x1080: windowed on a scripted desktop of that depth (default 32 bits),
// or full screen in a scripted display mode of each size. "closeup" is the texture scene
// seen from just behind the chrome plate, which then fills the picture.
//
//   SDL_VIDEODRIVER=dummy lumivex_bench [--seconds S] [--data DIR] [--device N]
//                                       [--depth 16|24|32] [--fullscreen 1] [--scene NAME]
//                                       [--threads N] [--scaling 0] [--pictures DIR]
//   DISPLAY=:1 SDL_VIDEODRIVER=x11 lumivex_bench --device 2     # the hardware device
//
// Per case, one after the other: the memory floor at the case's size, then two
// measurements on the same context:
//   loop   the message loop as the program runs it: one PeekMessage pass, then RenderFrame;
//          frames per second, and their share of the floor. The scenes stand still, so
//          with a still camera a frame can be drawn from what the last one kept;
//   turning the same with the camera turning by one pixel of mouse motion every frame, to
//          and fro across eight pixels, so no frame looks like the one before it;
//   split  the calls RenderFrame makes, made here in its order with a clock around each,
//          so the frame's time divides into move (scene tick), clear, render (Render,
//          ForceUpdate, device Update), text (the FPS overlay) and present (the Blt, or
//          the Flip in full screen).
// The cases run on --threads threads (default: the machine's); then, unless --scaling 0,
// every scene at 1024x768 and 1920x1080 on 1, 2, 4, 8 and all threads, loop fps and their
// ratio to one thread, with the floor measured beside each scene.
// With --pictures, each case's last frame as the window shows it goes to
// DIR/scene-WxH-depth.png, for a look at what was measured.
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
#include "platform/core/workers.h"
#include "platform/raster/raster.h"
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

const char* const kSceneNames[] = {"cube", "solids", "materials", "textures", "closeup"};
constexpr int kCaseCount = 5;
constexpr int kCloseUp = 4;

// The memory floor of a frame: one clear of the colour and depth buffers and one copy of
// the frame into the window, at the benchmark's depth with a 16-bit z-buffer. No frame can
// be cheaper. The window holds 4 bytes a pixel at every depth, so a 16- or 24-bit frame's
// bytes are copied into it and the rest of its bytes written.
double floorFps(int width, int height, int bitsPerPixel, double seconds) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  const std::size_t colourBytes = pixels * (bitsPerPixel / 8), depthBytes = pixels * 2, shownBytes = pixels * 4;
  std::vector<unsigned char> colour(colourBytes), depth(depthBytes), shown(shownBytes);
  long frames = 0;
  Clock::time_point start = Clock::now();
  do {
    for (int i = 0; i < 10; ++i, ++frames) {
      std::memset(colour.data(), 0x20 + (frames & 1), colourBytes);
      std::memset(depth.data(), 0xFF, depthBytes);
      std::memcpy(shown.data(), colour.data(), colourBytes);
      std::memset(shown.data() + colourBytes, 0, shownBytes - colourBytes);
    }
  } while (secondsSince(start) < seconds);
  volatile unsigned char keep = shown[colourBytes / 2];
  (void)keep;
  return static_cast<double>(frames) / secondsSince(start);
}

// The camera just behind the chrome plate (at z = -50, 12.5 by 7.5 across), near enough
// that the plate covers a 16:9 picture to its corners.
void placeCloseUpCamera() {
  RenderContext.cameraFrame->SetPosition(RenderContext.sceneFrame, 0.0f, 0.0f, -58.0f);
  RenderContext.cameraFrame->SetOrientation(RenderContext.sceneFrame, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
}

struct Options {
  double seconds = 1.0;
  int deviceIndex = 0;
  int depth = 32;
  int fullScreen = 0;
  std::string pictures;  // where each case's last frame is written, if anywhere
};

// A window and the rendering context of one case, settled: the window's first messages
// and the first frames that build caches are behind it.
class CaseWindow {
 public:
  CaseWindow(const Options& o, int caseIndex, int width, int height) {
    SceneId = caseIndex == kCloseUp ? 3 : caseIndex;
    window_ = CreateWindowExA(0, "LumivexBench", "Lumivex", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                              nullptr, nullptr);
    ShowWindow(window_, SW_SHOW);
    int modeIndex = 0;
    const DeviceRecord& device = DeviceCatalogue.devices[o.deviceIndex];
    for (int m = 0; m < device.modeCount; ++m)
      if (device.modes[m].width == width && device.modes[m].height == height &&
          device.modes[m].bitsPerPixel == o.depth)
        modeIndex = m;
    ready_ = window_ && SetUpRenderContext(window_, o.fullScreen, o.deviceIndex, modeIndex) == 1 &&
             RenderContext.width == width && RenderContext.bitDepth == o.depth;
    if (!ready_) return;
    if (caseIndex == kCloseUp) placeCloseUpCamera();
    for (int i = 0; i < 30; ++i) {
      pumpOneMessage();
      RenderFrame();
    }
  }
  ~CaseWindow() {
    TearDownRenderContext();
    if (window_) DestroyWindow(window_);
    MSG leftover;
    while (PeekMessageA(&leftover, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  bool ready() const { return ready_; }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  bool ready_ = false;
};

enum class Camera { Still, Turning };

double loopFps(double seconds, Camera camera = Camera::Still) {
  long frames = 0;
  Clock::time_point start = Clock::now();
  do {
    for (int i = 0; i < 10; ++i) {
      pumpOneMessage();
      // What a mouse moving one pixel a frame leaves for the frame's input step.
      if (camera == Camera::Turning) InputState.mouseDeltaX = (frames + i) / 8 % 2 == 0 ? 1 : -1;
      RenderFrame();
    }
    frames += 10;
  } while (secondsSince(start) < seconds);
  return static_cast<double>(frames) / secondsSince(start);
}

// The mean split of the frames timed in `seconds`.
Split meanSplit(double seconds) {
  Split split;
  long frames = 0;
  Clock::time_point start = Clock::now();
  do {
    timedFrame(split);
    ++frames;
  } while (secondsSince(start) < seconds);
  const double n = static_cast<double>(frames);
  return {split.move / n, split.clear / n, split.render / n, split.text / n, split.present / n};
}

constexpr int kSizes[][2] = {{640, 480}, {1024, 768}, {1920, 1080}};

// Every case on the pool's current threads: fps beside the floor, and the split.
int caseTable(const Options& o, int onlyCase) {
  std::printf("%-9s %-9s %7s %-7s %9s %9s %6s %9s %6s | %7s %7s %7s %7s %7s %8s | split fps\n", "scene",
              "size", "threads", "vector", "loop fps", "floor fps", "share", "turning", "share", "move", "clear",
              "render", "text", "present", "ms/frame");
  int failures = 0;
  for (int c = 0; c < kCaseCount; ++c) {
    if (onlyCase >= 0 && c != onlyCase) continue;
    for (const auto& size : kSizes) {
      const double floor = floorFps(size[0], size[1], o.depth, o.seconds);
      CaseWindow run(o, c, size[0], size[1]);
      if (!run.ready()) {
        std::printf("%-9s %4dx%-4d set-up failed\n", kSceneNames[c], size[0], size[1]);
        ++failures;
        continue;
      }
      const double fps = loopFps(o.seconds);
      const double turning = loopFps(o.seconds, Camera::Turning);
      const Split split = meanSplit(o.seconds);
      if (!o.pictures.empty()) {
        const std::string name = std::string(kSceneNames[c]) + "-" + std::to_string(size[0]) + "x" +
                                 std::to_string(size[1]) + "-" + std::to_string(o.depth) + ".png";
        if (!pt::writePng((std::filesystem::path(o.pictures) / name).string(), pt::presentedPicture(run.window())))
          std::fprintf(stderr, "could not write %s in %s\n", name.c_str(), o.pictures.c_str());
      }
      std::printf(
          "%-9s %4dx%-4d %7d %-7s %9.1f %9.1f %5.0f%% %9.1f %5.0f%% | %7.3f %7.3f %7.3f %7.3f %7.3f %8.3f | %.1f\n",
          kSceneNames[c], size[0], size[1], core::workerThreads(), raster::vectorTarget(), fps, floor,
          100.0 * fps / floor, turning, 100.0 * turning / floor, split.move, split.clear, split.render, split.text,
          split.present, split.total(), 1000.0 / split.total());
      std::fflush(stdout);
    }
  }
  return failures;
}

// Every case at the two larger sizes on 1, 2, 4, 8 and all threads.
int scalingTable(const Options& o, int onlyCase, int allThreads) {
  std::vector<int> counts;
  for (int n : {1, 2, 4, 8})
    if (n < allThreads) counts.push_back(n);
  counts.push_back(allThreads);
  std::printf("\nthread scaling, vector target %s: loop fps (ratio to one thread)\n%-9s %-9s %9s |",
              raster::vectorTarget(), "scene", "size", "floor fps");
  for (int n : counts) std::printf(" %8d thr      ", n);
  std::printf("\n");
  int failures = 0;
  for (int c = 0; c < kCaseCount; ++c) {
    if (onlyCase >= 0 && c != onlyCase) continue;
    for (int s = 1; s < 3; ++s) {
      const int width = kSizes[s][0], height = kSizes[s][1];
      const double floor = floorFps(width, height, o.depth, o.seconds);
      CaseWindow run(o, c, width, height);
      if (!run.ready()) {
        ++failures;
        continue;
      }
      std::printf("%-9s %4dx%-4d %9.1f |", kSceneNames[c], width, height, floor);
      double one = 0;
      for (int n : counts) {
        core::setWorkerThreads(n);
        for (int i = 0; i < 10; ++i) RenderFrame();
        const double fps = loopFps(o.seconds);
        if (n == 1) one = fps;
        std::printf(" %8.1f (%4.2f)", fps, fps / one);
        std::fflush(stdout);
      }
      std::printf("\n");
    }
  }
  core::setWorkerThreads(allThreads);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const char* dataArgument = nullptr;
  const char* sceneName = nullptr;
  int threads = 0;
  bool scaling = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) o.seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--data") == 0) dataArgument = argv[i + 1];
    else if (std::strcmp(argv[i], "--device") == 0) o.deviceIndex = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--depth") == 0) o.depth = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--fullscreen") == 0) o.fullScreen = std::atoi(argv[i + 1]) != 0;
    else if (std::strcmp(argv[i], "--scene") == 0) sceneName = argv[i + 1];
    else if (std::strcmp(argv[i], "--threads") == 0) threads = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--scaling") == 0) scaling = std::atoi(argv[i + 1]) != 0;
    else if (std::strcmp(argv[i], "--pictures") == 0) o.pictures = std::filesystem::absolute(argv[i + 1]).string();
  }
  int onlyCase = -1;
  if (sceneName) {
    for (int c = 0; c < kCaseCount; ++c)
      if (std::strcmp(sceneName, kSceneNames[c]) == 0) onlyCase = c;
    if (onlyCase < 0) {
      std::fprintf(stderr, "no scene \"%s\": cube, solids, materials, textures or closeup\n", sceneName);
      return 2;
    }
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
  display.desktop = {1920, 1080, o.depth, 60};
  display.resolutions = {{1920, 1080, o.depth, 60}, {1024, 768, o.depth, 60}, {640, 480, o.depth, 60}};
  pt::scriptDisplays({display});
  pt::ScriptedDriver driver = pt::standardDriver();
  driver.modes = {{1920, 1080, o.depth}, {1024, 768, o.depth}, {640, 480, o.depth}};
  pt::scriptDrivers({driver});
  if (BuildDeviceCatalogue() != 1 || o.deviceIndex >= DeviceCatalogue.deviceCount) {
    std::fprintf(stderr, "no device %d in the catalogue (the hardware device, listed after the software ones, "
                         "needs a display with OpenGL: SDL_VIDEODRIVER=x11 and DISPLAY)\n", o.deviceIndex);
    return 2;
  }

  WNDCLASSA windowClass = {};
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = testsupport::coreWindowProc;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = "LumivexBench";
  if (!RegisterClassA(&windowClass)) return 2;

  // The pool as LUMIVEX_THREADS made it, unless --threads says otherwise.
  const int configured = core::workerThreads();
  core::setWorkerThreads(0);
  const int allThreads = core::workerThreads();
  core::setWorkerThreads(threads > 0 ? threads : configured);
  std::printf("device %d \"%s\", %s, %d bits, %d threads (the machine's: %d), vector target %s, %.1f s per "
              "measurement\n",
              o.deviceIndex, DeviceCatalogue.devices[o.deviceIndex].name, o.fullScreen ? "full screen" : "windowed",
              o.depth, core::workerThreads(), allThreads, raster::vectorTarget(), o.seconds);
  std::printf("floor: one clear of colour and 16-bit depth and one copy of the frame into the window's 4 bytes "
              "a pixel, one thread, measured before each case\n");
  int failures = caseTable(o, onlyCase);
  if (scaling) failures += scalingTable(o, onlyCase, allThreads);

  DestroyScene();
  if (const char* last = CloseLog()) std::printf("last logged error: %s\n", last);
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratch, ignored);
  return failures == 0 ? 0 : 1;
}
