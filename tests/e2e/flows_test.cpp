// The program as a person runs it: a real X server, keys and mouse through xdotool, the
// screen read back, then the exit code, rm.ini and debug.lst checked.
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "platform/cp1251.h"
#include "tests/e2e/desktop.h"

namespace {

using namespace std::chrono_literals;

const std::string kErrorTitle = "Ошибка";

using e2e::countNear;
using e2e::difference;
using e2e::kBackground;
using e2e::kDialogTitle;
using e2e::kFace;
using e2e::keepForLook;
using e2e::kMainTitle;
using e2e::showsFrameCounter;

// A rendered frame: the background over 1/`share` of the screen.
auto showsScene(int share) {
  return [share](const e2e::Screen& s) {
    return countNear(s, kBackground, 0, 0, s.width, s.height, 2) > s.width * s.height / share;
  };
}

class ProgramFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  // The software devices' flows: a machine without a graphics card (hardware_test.cpp
  // has the card's); valgrind then sees no OpenGL driver either.
  e2e::XServer server{1024, 768, e2e::OpenGL::Off};
};

TEST_F(ProgramFlow, FirstRunLaunchesFullScreenAndRunsEveryScene) {
  e2e::Program program(server);
  program.start();
  auto dialog = e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s);
  ASSERT_TRUE(dialog) << "no setup dialog";
  e2e::Screen dialogShot = program.screenshot();
  keepForLook(dialogShot, "dialog");
  // The dialog's face colour fills most of it.
  EXPECT_GT(countNear(dialogShot, kFace, dialog->x, dialog->y, dialog->x + dialog->width,
                        dialog->y + dialog->height),
            dialog->width * dialog->height / 3);

  program.key("Return");
  auto main = program.waitForWindow(kMainTitle, 20s);
  ASSERT_TRUE(main) << "no main window";
  ASSERT_TRUE(program.waitForNoWindow(kDialogTitle, 5s));

  e2e::Screen cube =
      program.waitForScreen([](const e2e::Screen& s) { return showsScene(2)(s) && showsFrameCounter(s, 0, 0); }, 20s);
  keepForLook(cube, "scene0");
  EXPECT_GT(countNear(cube, kBackground, 0, 0, 1024, 768, 2), 1024 * 768 / 2) << "background colour";
  EXPECT_GT(countNear(cube, 0xFFFFFF, 312, 184, 712, 584, 30), 200) << "white wireframe";
  EXPECT_TRUE(showsFrameCounter(cube, 0, 0));

  e2e::Screen previous = cube;
  for (const char* key : {"2", "3", "4"}) {
    program.key(key);
    e2e::Screen scene = program.waitForScreen(
        [&](const e2e::Screen& s) { return difference(s, previous) > 5000 && showsFrameCounter(s, 0, 0); }, 20s);
    keepForLook(scene, std::string("scene") + key);
    EXPECT_GT(difference(scene, previous), 5000) << "key " << key << " changed nothing";
    EXPECT_TRUE(showsFrameCounter(scene, 0, 0));
    previous = scene;
  }

  // Camera: each motion key and the mouse change the picture; R brings it back.
  // Each key is held until the picture shows its effect.
  program.key("1");
  e2e::Screen home = program.waitForChange(previous, 5000, 20s);
  for (const char* key : {"Up", "Down", "Left", "Right", "q", "a"}) {
    program.keyDown(key);
    e2e::Screen moved = program.waitForChange(home, 500, 10s);
    program.keyUp(key);
    EXPECT_GT(difference(moved, home), 500) << key << " did not move the camera";
    program.keyDown("r");
    home = program.waitForChange(moved, 500, 10s);
    program.keyUp("r");
  }
  program.moveMouse(600, 400);
  program.moveMouse(700, 420);
  EXPECT_GT(difference(program.waitForChange(home, 500, 10s), home), 500) << "mouse did not turn the camera";

  // Pause freezes the picture, frame counter included; another key resumes. Stillness is
  // what is checked, so that one check watches for a while.
  program.key("Pause");
  e2e::Screen before = program.screenshot();
  e2e::Screen paused = program.waitForScreen(
      [&](const e2e::Screen& s) { return difference(s, std::exchange(before, s)) == 0; }, 10s);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(difference(program.screenshot(), paused), 0) << "picture moved while paused";
  program.key("Left");
  EXPECT_GT(difference(program.waitForChange(paused, 0, 10s), paused), 0) << "did not resume";

  ASSERT_TRUE(e2e::escapeEndsStoring(program, "Screen=1,0,0,"));
  std::string ini = program.readFile("rm.ini").value_or("");
  EXPECT_NE(ini.find("[Lumivex 02]"), std::string::npos) << ini;
}

TEST_F(ProgramFlow, WindowedRunsInAFramedWindowAsLargeAsTheDesktop) {
  e2e::Program program(server);
  program.start();
  ASSERT_TRUE(e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s));
  program.key("Up");    // "Оконный", clicked as the focus arrives
  program.key("Down");  // back to "Запуск"
  program.key("Return");
  auto main = program.waitForWindow(kMainTitle, 20s);
  ASSERT_TRUE(main);
  e2e::Screen shot = program.waitForScreen(showsScene(3), 20s);
  keepForLook(shot, "windowed");
  EXPECT_GE(main->width, 1024 - 8);
  EXPECT_GE(main->height, 768 - 40);
  EXPECT_GT(countNear(shot, kBackground, 0, 0, 1024, 768, 2), 1024 * 768 / 3);

  // A resize keeps rendering, at the new size.
  server.run("xdotool windowsize " + main->id + " 640 480");
  std::optional<e2e::WindowInfo> resized;
  auto rendersResized = [&](const e2e::Screen& s) {
    auto found = program.windows(kMainTitle);
    resized = found.empty() ? std::nullopt : std::optional(found.front());
    return resized && resized->width < 700 &&
           countNear(s, kBackground, resized->x, resized->y, resized->x + resized->width,
                       resized->y + resized->height, 2) > 200 * 200;
  };
  e2e::Screen small = program.waitForScreen(rendersResized, 20s);
  keepForLook(small, "windowed-resized");
  ASSERT_TRUE(resized);
  EXPECT_LT(resized->width, 700);
  EXPECT_GT(countNear(small, kBackground, resized->x, resized->y, resized->x + resized->width,
                        resized->y + resized->height, 2),
            200 * 200);

  // Minimise and restore: the window comes back and renders. Without a window manager
  // nothing iconifies it, so the wait for that ends at its deadline.
  server.run("xdotool windowminimize " + main->id);
  program.waitForMapState(main->id, "IsUnMapped", 3s);
  server.run("xdotool windowmap " + main->id + " windowactivate " + main->id);
  e2e::Screen restored = program.waitForScreen(
      [&](const e2e::Screen& s) { return countNear(s, kBackground, 0, 0, s.width, s.height, 2) > 200 * 200; }, 20s);
  EXPECT_GT(countNear(restored, kBackground, 0, 0, 1024, 768, 2), 200 * 200);

  EXPECT_TRUE(e2e::escapeEndsStoring(program, "Screen=0,1,0,"));
}

TEST_F(ProgramFlow, ExitLeavesNoWindowAndTheSettingsUntouched) {
  e2e::Program program(server);
  const std::string ini = "[Lumivex 02]\r\nScreen=1,0,0,0\r\n";
  program.writeFile("rm.ini", ini);
  program.start();
  ASSERT_TRUE(e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s));
  program.key("Tab");  // from "Запуск" to "Выход"
  program.key("Return");
  ASSERT_TRUE(e2e::endsWithZero(program));
  EXPECT_TRUE(program.windows(kMainTitle).empty());
  EXPECT_EQ(program.readFile("rm.ini"), ini);
  EXPECT_FALSE(program.readFile("debug.lst"));
}

TEST_F(ProgramFlow, MissingChromeBitmapIsLoggedAndShownAtTheEnd) {
  e2e::Program program(server, {"chrome.bmp"});
  program.start();
  ASSERT_TRUE(e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s));
  program.key("Return");
  ASSERT_TRUE(program.waitForWindow(kMainTitle, 20s));
  e2e::Screen cube = program.waitForScreen(showsScene(3), 20s);
  program.key("4");
  e2e::Screen scene = program.waitForChange(cube, 5000, 20s);
  keepForLook(scene, "scene3-no-chrome");
  EXPECT_GT(countNear(scene, kBackground, 0, 0, 1024, 768, 2), 1024 * 768 / 3);
  EXPECT_LT(countNear(scene, kBackground, 0, 200, 1024, 568, 2), 1024 * 368 * 9 / 10) << "objects missing";

  program.key("Escape");
  auto box = e2e::waitUntilPainted(program, kErrorTitle, kFace, 20s);
  ASSERT_TRUE(box) << "no message box";
  e2e::Screen boxShot = program.screenshot();
  keepForLook(boxShot, "error-box");
  EXPECT_GT(countNear(boxShot, kFace, box->x, box->y, box->x + box->width, box->y + box->height),
            box->width * box->height / 2);
  EXPECT_GT(countNear(boxShot, 0xFF0000, box->x, box->y, box->x + box->width, box->y + box->height, 60), 100)
      << "no error icon";
  // Dark text pixels: the record's two lines.
  EXPECT_GT(countNear(boxShot, 0x000000, box->x + 50, box->y, box->x + box->width, box->y + box->height / 2, 60),
            150);
  program.key("Return");
  ASSERT_TRUE(e2e::endsWithZero(program));

  auto log = program.readFile("debug.lst");
  ASSERT_TRUE(log);
  std::string expectedStart = std::string(CP1251("Файл - \"")) + "scenes/texture.cpp\" " + CP1251("Линия - ");
  EXPECT_EQ(log->rfind(expectedStart, 0), 0u) << *log;
  std::string expectedEnd = std::string(CP1251("Ошибка - ")) + "The file was not found.\r\n";
  ASSERT_GE(log->size(), expectedEnd.size());
  EXPECT_EQ(log->substr(log->size() - expectedEnd.size()), expectedEnd);
}

// One flow under valgrind: no invalid access, and no leak of the program's own; the
// display libraries' own leaks are suppressed by name in valgrind.supp.
TEST_F(ProgramFlow, UnderValgrindThereIsNoInvalidAccessAndNoLeak) {
  e2e::Program program(server);
  std::string log = (program.folder() / "valgrind.log").string();
  program.start({"valgrind", "--keep-debuginfo=yes", "--leak-check=full", "--errors-for-leak-kinds=definite",
                 "--error-exitcode=99", "--suppressions=" LUMIVEX_SOURCE_DIR "/tests/e2e/valgrind.supp",
                 "--log-file=" + log});
  ASSERT_TRUE(e2e::waitUntilPainted(program, kDialogTitle, kFace, 120s)) << "no setup dialog";
  program.key("Return");
  ASSERT_TRUE(program.waitForWindow(kMainTitle, 120s));
  e2e::Screen cube = program.waitForScreen(showsScene(3), 120s);
  ASSERT_TRUE(showsScene(3)(cube)) << "no frame of the first scene";
  program.key("4");  // the texture scene: bitmaps, wraps, the chrome callback
  e2e::Screen textures = program.waitForChange(cube, 5000, 120s);
  EXPECT_GT(difference(textures, cube), 5000) << "no frame of the texture scene";
  program.key("Escape");
  auto code = program.waitForExit(180s);
  ASSERT_TRUE(code) << "did not end";
  std::string report = program.readFile("valgrind.log").value_or("");
  EXPECT_EQ(*code, 0) << report;
  // Every process valgrind reported on: no error, nothing definitely lost.
  int summaries = 0;
  for (size_t at = report.find("ERROR SUMMARY: "); at != std::string::npos; at = report.find("ERROR SUMMARY: ", at + 1)) {
    ++summaries;
    EXPECT_EQ(report.compare(at, 24, "ERROR SUMMARY: 0 errors "), 0) << report.substr(at, 80);
  }
  EXPECT_GT(summaries, 0) << report;
  for (size_t at = report.find("definitely lost: "); at != std::string::npos; at = report.find("definitely lost: ", at + 1))
    EXPECT_EQ(report.compare(at, 25, "definitely lost: 0 bytes "), 0) << report.substr(at, 80);
}

}  // namespace
