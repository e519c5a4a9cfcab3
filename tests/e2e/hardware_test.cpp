// The hardware device as a person meets it on a machine with OpenGL (Xvfb's GLX runs
// Mesa's software driver): the dialog's first-run default, full screen and windowed runs
// with the frame counter, scenes, pause, resize and Escape, and rm.ini keeping its number.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/desktop.h"

namespace {

using namespace std::chrono_literals;
using e2e::countNear;
using e2e::difference;
using e2e::kBackground;
using e2e::kDialogTitle;
using e2e::kFace;
using e2e::kMainTitle;
using e2e::showsFrameCounter;

// Two software devices per driver come first, then the hardware device.
const std::string kHardwareIndex = "2";

// The "hw-" prefix keeps these pictures' names apart from those of the software flows, which also
// use "dialog", "scene0" and "windowed".
void keep(const e2e::Screen& shot, const std::string& name) { e2e::keepForLook(shot, "hw-" + name); }

class HardwareFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  // GoogleTest builds a new fixture for each test, so each one gets its own X server and no window
  // is carried over.
  e2e::XServer server{1024, 768, e2e::OpenGL::On};
};

TEST_F(HardwareFlow, FirstRunDefaultsToTheHardwareDeviceAndRunsItFullScreen) {
  e2e::Program program(server);
  program.start();
  auto dialog = e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s);
  ASSERT_TRUE(dialog) << "no setup dialog";
  e2e::Screen shot = program.screenshot();
  keep(shot, "dialog");
  // "Аппаратное" is ticked like "Цветное освещение" beside it: dark check marks in both
  // boxes, at 9 and 75 dialog units from the left on the same row.
  const int rowTop = dialog->y + 158, rowBottom = dialog->y + 186;
  // At two pixels to a dialog unit the boxes start 18 and 150 pixels from the left, so both strips
  // begin 6 pixels before their box and the counts can be compared.
  const int hardwareMarks = countNear(shot, 0x000000, dialog->x + 12, rowTop, dialog->x + 36, rowBottom, 80);
  const int colourMarks = countNear(shot, 0x000000, dialog->x + 144, rowTop, dialog->x + 168, rowBottom, 80);
  EXPECT_GT(colourMarks, 4);
  // Measured against the neighbour's mark, not a fixed number. The check before it matters: with
  // no marks at all, 0 >= 0 would pass here.
  EXPECT_GE(hardwareMarks, colourMarks / 2) << "Аппаратное not ticked";

  program.key("Return");
  ASSERT_TRUE(program.waitForWindow(kMainTitle, 20s)) << "no main window";
  // The white lines are looked for in the 400 by 400 square around the screen's centre (512, 384),
  // more than 200 pixels of them, so a plain background does not pass.
  auto showsCube = [](const e2e::Screen& s) {
    return countNear(s, kBackground, 0, 0, 1024, 768, 2) > 1024 * 768 / 2 &&
           countNear(s, 0xFFFFFF, 312, 184, 712, 584, 30) > 200 && showsFrameCounter(s, 0, 0);
  };
  e2e::Screen cube = program.waitForScreen(showsCube, 20s);
  keep(cube, "scene0");
  // The wait hands back a picture, not a verdict, so the condition is run again on what it
  // returned.
  ASSERT_TRUE(showsCube(cube)) << "no wireframe cube with its frame counter";

  e2e::Screen previous = cube;
  for (const char* key : {"2", "3", "4"}) {
    program.key(key);
    // `previous` is captured by reference, so each key's picture is compared with the scene before
    // it, not with the cube every time.
    auto showsNewScene = [&](const e2e::Screen& s) {
      return difference(s, previous) > 5000 && showsFrameCounter(s, 0, 0);
    };
    ASSERT_TRUE(showsNewScene(program.waitForScreen(showsNewScene, 10s))) << "key " << key << " changed nothing";
    std::this_thread::sleep_for(500ms);
    previous = program.screenshot();
    keep(previous, std::string("scene") + key);
  }

  program.key("Pause");
  // Gives a frame still being drawn when the key arrives time to finish. The pictures a second
  // apart must then match exactly, frame counter included.
  std::this_thread::sleep_for(600ms);
  e2e::Screen paused = program.screenshot();
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(difference(program.screenshot(), paused), 0) << "picture moved while paused";
  program.key("Left");
  EXPECT_GT(difference(program.waitForChange(paused, 0, 10s), paused), 0) << "did not resume";

  // The stored text starts "Screen=1,0,2,"; the closing comma keeps 2 from matching the start of a
  // longer number.
  EXPECT_TRUE(e2e::escapeEndsStoring(program, "Screen=1,0," + kHardwareIndex + ","));
  EXPECT_FALSE(program.readFile("debug.lst")) << program.readFile("debug.lst").value_or("");
}

TEST_F(HardwareFlow, WindowedRunsAndFollowsAResize) {
  e2e::Program program(server);
  // "Оконный", back to "Запуск", launch.
  ASSERT_EQ(e2e::startAndReach(program, "Up Down Return"), "");
  auto main = program.waitForWindow(kMainTitle, 20s);
  ASSERT_TRUE(main);
  // The counter is looked for from the window's own corner, as a window need not stand at 0, 0.
  auto showsFrame = [&](const e2e::Screen& s) {
    return countNear(s, kBackground, 0, 0, 1024, 768, 2) > 1024 * 768 / 3 && showsFrameCounter(s, main->x, main->y);
  };
  e2e::Screen shot = program.waitForScreen(showsFrame, 20s);
  keep(shot, "windowed");
  ASSERT_TRUE(showsFrame(shot)) << "no frame with its counter in the window";

  server.run("xdotool windowsize " + main->id + " 640 480");
  // Waits for the reported width to drop below 700 (640 was asked for), so the geometry read next
  // is the new one.
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        auto now = program.windows(kMainTitle);
        return !now.empty() && now.front().width < 700;
      },
      10s));
  auto resized = program.windows(kMainTitle).front();
  // Half of the window's own area must be background: 153600 pixels at 640 by 480. Counting inside
  // the window keeps the rest of the screen out of it.
  auto rendersResized = [&](const e2e::Screen& s) {
    return countNear(s, kBackground, resized.x, resized.y, resized.x + resized.width, resized.y + resized.height, 2) >
               resized.width * resized.height / 2 &&
           showsFrameCounter(s, resized.x, resized.y);
  };
  e2e::Screen rendered = program.waitForScreen(rendersResized, 10s);
  keep(rendered, "windowed-resized");
  ASSERT_TRUE(rendersResized(rendered)) << "nothing rendered at the new size";

  EXPECT_TRUE(e2e::escapeEndsStoring(program, "Screen=0,1," + kHardwareIndex + ","));
  EXPECT_FALSE(program.readFile("debug.lst")) << program.readFile("debug.lst").value_or("");
}

}  // namespace
