// The hardware device as a person meets it on a machine with OpenGL (Xvfb's GLX runs
// Mesa's software driver): the dialog's first-run default, full screen and windowed runs
// with the frame counter, scenes, pause, resize and Escape, and rm.ini keeping its number.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/e2e/desktop.h"

namespace {

using namespace std::chrono_literals;
using e2e::countNear;
using e2e::difference;
using e2e::showsFrameCounter;

constexpr std::uint32_t kBackground = 0x201820;
constexpr std::uint32_t kFace = 0xD4D0C8;
const std::string kDialogTitle = "Настройка RM";
const std::string kMainTitle = "Lumivex";
// Two software devices per driver come first, then the hardware device.
const std::string kHardwareIndex = "2";

// Polls until `ready` holds for a screenshot, or the time is up.
template <class Check>
std::optional<e2e::Screen> waitForScreen(const e2e::Program& program, Check ready, std::chrono::seconds timeout) {
  for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    e2e::Screen shot = program.screenshot();
    if (ready(shot)) return shot;
    std::this_thread::sleep_for(150ms);
  }
  return std::nullopt;
}

class HardwareFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  void keep(const e2e::Screen& s, const std::string& name) {
    s.savePng((std::filesystem::path(::testing::TempDir()) / ("lumivex-e2e-hw-" + name + ".png")).string());
  }

  // The first-run dialog, painted; false when the machine offers no hardware device.
  std::optional<e2e::WindowInfo> openDialog(e2e::Program& program) {
    program.start();
    auto dialog = program.waitForWindow(kDialogTitle, 20s);
    if (!dialog) return std::nullopt;
    auto painted = waitForScreen(
        program,
        [&](const e2e::Screen& s) {
          return countNear(s, kFace, dialog->x, dialog->y, dialog->x + dialog->width,
                                  dialog->y + dialog->height) > dialog->width * dialog->height / 3;
        },
        20s);
    if (!painted) return std::nullopt;
    std::this_thread::sleep_for(300ms);
    return dialog;
  }

  e2e::XServer server{1024, 768, e2e::OpenGL::On};
};

TEST_F(HardwareFlow, FirstRunDefaultsToTheHardwareDeviceAndRunsItFullScreen) {
  e2e::Program program(server);
  auto dialog = openDialog(program);
  ASSERT_TRUE(dialog) << "no setup dialog";
  e2e::Screen shot = program.screenshot();
  keep(shot, "dialog");
  // "Аппаратное" is ticked like "Цветное освещение" beside it: dark check marks in both
  // boxes, at 9 and 75 dialog units from the left on the same row.
  const int rowTop = dialog->y + 158, rowBottom = dialog->y + 186;
  const int hardwareMarks = countNear(shot, 0x000000, dialog->x + 12, rowTop, dialog->x + 36, rowBottom, 80);
  const int colourMarks = countNear(shot, 0x000000, dialog->x + 144, rowTop, dialog->x + 168, rowBottom, 80);
  EXPECT_GT(colourMarks, 4);
  EXPECT_GE(hardwareMarks, colourMarks / 2) << "Аппаратное not ticked";

  program.key("Return");
  ASSERT_TRUE(program.waitForWindow(kMainTitle, 20s)) << "no main window";
  auto cube = waitForScreen(
      program,
      [](const e2e::Screen& s) {
        return countNear(s, kBackground, 0, 0, 1024, 768, 2) > 1024 * 768 / 2 &&
               countNear(s, 0xFFFFFF, 312, 184, 712, 584, 30) > 200 && showsFrameCounter(s, 0, 0);
      },
      20s);
  ASSERT_TRUE(cube) << "no wireframe cube with its frame counter";
  keep(*cube, "scene0");

  e2e::Screen previous = *cube;
  for (const char* key : {"2", "3", "4"}) {
    program.key(key);
    auto scene = waitForScreen(
        program,
        [&](const e2e::Screen& s) { return difference(s, previous) > 5000 && showsFrameCounter(s, 0, 0); }, 10s);
    ASSERT_TRUE(scene) << "key " << key << " changed nothing";
    std::this_thread::sleep_for(500ms);
    previous = program.screenshot();
    keep(previous, std::string("scene") + key);
  }

  program.key("Pause");
  std::this_thread::sleep_for(600ms);
  e2e::Screen paused = program.screenshot();
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(difference(program.screenshot(), paused), 0) << "picture moved while paused";
  program.key("Left");
  EXPECT_TRUE(waitForScreen(program, [&](const e2e::Screen& s) { return difference(s, paused) > 0; }, 10s))
      << "did not resume";

  program.key("Escape");
  auto code = program.waitForExit(20s);
  ASSERT_TRUE(code) << "did not end on Escape";
  EXPECT_EQ(*code, 0);
  auto ini = program.readFile("rm.ini");
  ASSERT_TRUE(ini);
  EXPECT_NE(ini->find("Screen=1,0," + kHardwareIndex + ","), std::string::npos) << *ini;
  EXPECT_FALSE(program.readFile("debug.lst")) << program.readFile("debug.lst").value_or("");
}

TEST_F(HardwareFlow, WindowedRunsAndFollowsAResize) {
  e2e::Program program(server);
  ASSERT_TRUE(openDialog(program)) << "no setup dialog";
  program.key("Up");    // "Оконный"
  program.key("Down");  // back to "Запуск"
  program.key("Return");
  auto main = program.waitForWindow(kMainTitle, 20s);
  ASSERT_TRUE(main);
  auto shot = waitForScreen(
      program,
      [&](const e2e::Screen& s) {
        return countNear(s, kBackground, 0, 0, 1024, 768, 2) > 1024 * 768 / 3 &&
               showsFrameCounter(s, main->x, main->y);
      },
      20s);
  ASSERT_TRUE(shot) << "no frame with its counter in the window";
  keep(*shot, "windowed");

  server.run("xdotool windowsize " + main->id + " 640 480");
  auto small = waitForScreen(
      program,
      [&](const e2e::Screen&) {
        auto now = program.windows(kMainTitle);
        return !now.empty() && now.front().width < 700;
      },
      10s);
  ASSERT_TRUE(small);
  auto resized = program.windows(kMainTitle).front();
  auto rendered = waitForScreen(
      program,
      [&](const e2e::Screen& s) {
        return countNear(s, kBackground, resized.x, resized.y, resized.x + resized.width,
                           resized.y + resized.height, 2) > resized.width * resized.height / 2 &&
               showsFrameCounter(s, resized.x, resized.y);
      },
      10s);
  ASSERT_TRUE(rendered) << "nothing rendered at the new size";
  keep(*rendered, "windowed-resized");

  program.key("Escape");
  auto code = program.waitForExit(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  auto ini = program.readFile("rm.ini");
  ASSERT_TRUE(ini);
  EXPECT_NE(ini->find("Screen=0,1," + kHardwareIndex + ","), std::string::npos) << *ini;
  EXPECT_FALSE(program.readFile("debug.lst")) << program.readFile("debug.lst").value_or("");
}

}  // namespace
