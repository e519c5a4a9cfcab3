// The program as a person runs it: a real X server, keys and mouse through xdotool, the
// screen read back, then the exit code, rm.ini and debug.lst checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/cp1251.h"
#include "tests/e2e/desktop.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBackground = 0x201820;
const std::string kDialogTitle = "Настройка RM";
const std::string kMainTitle = "Lumivex";
const std::string kErrorTitle = "Ошибка";

int countColour(const e2e::Screen& s, std::uint32_t colour, int x0, int y0, int x1, int y1, int tolerance = 0) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::uint32_t c = s.at(x, y);
      int dr = std::abs(int(c >> 16) - int(colour >> 16));
      int dg = std::abs(int((c >> 8) & 255) - int((colour >> 8) & 255));
      int db = std::abs(int(c & 255) - int(colour & 255));
      if (std::max({dr, dg, db}) <= tolerance) ++n;
    }
  return n;
}

using e2e::difference;
using e2e::showsFrameCounter;

// Waits for a window with that title to show `colour` over half its area: mapped is not
// yet painted, and keys sent before the first paint can reach a window not yet focused.
std::optional<e2e::WindowInfo> waitForPainted(const e2e::Program& program, const std::string& title,
                                              std::uint32_t colour, std::chrono::seconds timeout = 20s) {
  auto window = program.waitForWindow(title, timeout);
  if (!window) return std::nullopt;
  for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    e2e::Screen shot = program.screenshot();
    if (countColour(shot, colour, window->x, window->y, window->x + window->width, window->y + window->height) >
        window->width * window->height / 2) {
      std::this_thread::sleep_for(300ms);
      return window;
    }
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

constexpr std::uint32_t kFace = 0xD4D0C8;

class ProgramFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  void keep(const e2e::Screen& s, const std::string& name) {
    s.savePng((std::filesystem::path(::testing::TempDir()) / ("lumivex-e2e-" + name + ".png")).string());
  }

  // The software devices' flows: a machine without a graphics card (hardware_test.cpp
  // has the card's); valgrind then sees no OpenGL driver either.
  e2e::XServer server{1024, 768, e2e::OpenGL::Off};
};

TEST_F(ProgramFlow, FirstRunLaunchesFullScreenAndRunsEveryScene) {
  e2e::Program program(server);
  program.start();
  auto dialog = waitForPainted(program, kDialogTitle, kFace);
  ASSERT_TRUE(dialog) << "no setup dialog";
  e2e::Screen dialogShot = program.screenshot();
  keep(dialogShot, "dialog");
  // The dialog's face colour fills most of it.
  EXPECT_GT(countColour(dialogShot, kFace, dialog->x, dialog->y, dialog->x + dialog->width,
                        dialog->y + dialog->height),
            dialog->width * dialog->height / 3);

  program.key("Return");
  auto main = program.waitForWindow(kMainTitle, 20s);
  ASSERT_TRUE(main) << "no main window";
  ASSERT_TRUE(program.waitForNoWindow(kDialogTitle, 5s));
  std::this_thread::sleep_for(1500ms);

  e2e::Screen cube = program.screenshot();
  keep(cube, "scene0");
  EXPECT_GT(countColour(cube, kBackground, 0, 0, 1024, 768, 2), 1024 * 768 / 2) << "background colour";
  EXPECT_GT(countColour(cube, 0xFFFFFF, 312, 184, 712, 584, 30), 200) << "white wireframe";
  EXPECT_TRUE(showsFrameCounter(cube, 0, 0));

  e2e::Screen previous = cube;
  for (const char* key : {"2", "3", "4"}) {
    program.key(key);
    std::this_thread::sleep_for(1000ms);
    e2e::Screen scene = program.screenshot();
    keep(scene, std::string("scene") + key);
    EXPECT_GT(difference(scene, previous), 5000) << "key " << key << " changed nothing";
    EXPECT_TRUE(showsFrameCounter(scene, 0, 0));
    previous = scene;
  }

  // Camera: each motion key and the mouse change the picture; R brings it back.
  program.key("1");
  std::this_thread::sleep_for(800ms);
  e2e::Screen home = program.screenshot();
  for (const char* key : {"Up", "Down", "Left", "Right", "q", "a"}) {
    program.keyDown(key);
    std::this_thread::sleep_for(300ms);
    program.keyUp(key);
    std::this_thread::sleep_for(300ms);
    e2e::Screen moved = program.screenshot();
    EXPECT_GT(difference(moved, home), 500) << key << " did not move the camera";
    program.keyDown("r");
    std::this_thread::sleep_for(300ms);
    program.keyUp("r");
    std::this_thread::sleep_for(300ms);
    home = program.screenshot();
  }
  program.moveMouse(600, 400);
  std::this_thread::sleep_for(300ms);
  program.moveMouse(700, 420);
  std::this_thread::sleep_for(500ms);
  EXPECT_GT(difference(program.screenshot(), home), 500) << "mouse did not turn the camera";

  // Pause freezes the picture, frame counter included; another key resumes.
  program.key("Pause");
  std::this_thread::sleep_for(500ms);
  e2e::Screen paused = program.screenshot();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(difference(program.screenshot(), paused), 0) << "picture moved while paused";
  program.key("Left");
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(difference(program.screenshot(), paused), 0) << "did not resume";

  program.key("Escape");
  auto code = program.waitForExit(20s);
  ASSERT_TRUE(code) << "did not end on Escape";
  EXPECT_EQ(*code, 0);
  auto ini = program.readFile("rm.ini");
  ASSERT_TRUE(ini);
  EXPECT_NE(ini->find("[Lumivex 02]"), std::string::npos) << *ini;
  EXPECT_NE(ini->find("Screen=1,0,0,"), std::string::npos) << *ini;
}

TEST_F(ProgramFlow, WindowedRunsInAFramedWindowAsLargeAsTheDesktop) {
  e2e::Program program(server);
  program.start();
  ASSERT_TRUE(waitForPainted(program, kDialogTitle, kFace));
  program.key("Up");    // "Оконный", clicked as the focus arrives
  program.key("Down");  // back to "Запуск"
  program.key("Return");
  auto main = program.waitForWindow(kMainTitle, 20s);
  ASSERT_TRUE(main);
  std::this_thread::sleep_for(1500ms);
  e2e::Screen shot = program.screenshot();
  keep(shot, "windowed");
  EXPECT_GE(main->width, 1024 - 8);
  EXPECT_GE(main->height, 768 - 40);
  EXPECT_GT(countColour(shot, kBackground, 0, 0, 1024, 768, 2), 1024 * 768 / 3);

  // A resize keeps rendering, at the new size.
  server.run("xdotool windowsize " + main->id + " 640 480");
  std::this_thread::sleep_for(1500ms);
  e2e::Screen small = program.screenshot();
  keep(small, "windowed-resized");
  auto resized = program.windows(kMainTitle);
  ASSERT_FALSE(resized.empty());
  EXPECT_LT(resized.front().width, 700);
  EXPECT_GT(countColour(small, kBackground, resized.front().x, resized.front().y,
                        resized.front().x + resized.front().width, resized.front().y + resized.front().height, 2),
            200 * 200);

  // Minimise and restore: the window comes back and renders.
  server.run("xdotool windowminimize " + main->id);
  std::this_thread::sleep_for(800ms);
  server.run("xdotool windowmap " + main->id + " windowactivate " + main->id);
  std::this_thread::sleep_for(1200ms);
  e2e::Screen restored = program.screenshot();
  EXPECT_GT(countColour(restored, kBackground, 0, 0, 1024, 768, 2), 200 * 200);

  program.key("Escape");
  auto code = program.waitForExit(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  auto ini = program.readFile("rm.ini");
  ASSERT_TRUE(ini);
  EXPECT_NE(ini->find("Screen=0,1,0,"), std::string::npos) << *ini;
}

TEST_F(ProgramFlow, ExitLeavesNoWindowAndTheSettingsUntouched) {
  e2e::Program program(server);
  const std::string ini = "[Lumivex 02]\r\nScreen=1,0,0,0\r\n";
  program.writeFile("rm.ini", ini);
  program.start();
  ASSERT_TRUE(waitForPainted(program, kDialogTitle, kFace));
  program.key("Tab");  // from "Запуск" to "Выход"
  program.key("Return");
  auto code = program.waitForExit(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(program.windows(kMainTitle).empty());
  EXPECT_EQ(program.readFile("rm.ini"), ini);
  EXPECT_FALSE(program.readFile("debug.lst"));
}

TEST_F(ProgramFlow, MissingChromeBitmapIsLoggedAndShownAtTheEnd) {
  e2e::Program program(server, {"chrome.bmp"});
  program.start();
  ASSERT_TRUE(waitForPainted(program, kDialogTitle, kFace));
  program.key("Return");
  ASSERT_TRUE(program.waitForWindow(kMainTitle, 20s));
  std::this_thread::sleep_for(1000ms);
  program.key("4");
  std::this_thread::sleep_for(1500ms);
  e2e::Screen scene = program.screenshot();
  keep(scene, "scene3-no-chrome");
  EXPECT_GT(countColour(scene, kBackground, 0, 0, 1024, 768, 2), 1024 * 768 / 3);
  EXPECT_LT(countColour(scene, kBackground, 0, 200, 1024, 568, 2), 1024 * 368 * 9 / 10) << "objects missing";

  program.key("Escape");
  auto box = waitForPainted(program, kErrorTitle, kFace);
  ASSERT_TRUE(box) << "no message box";
  e2e::Screen boxShot = program.screenshot();
  keep(boxShot, "error-box");
  EXPECT_GT(countColour(boxShot, kFace, box->x, box->y, box->x + box->width, box->y + box->height),
            box->width * box->height / 2);
  EXPECT_GT(countColour(boxShot, 0xFF0000, box->x, box->y, box->x + box->width, box->y + box->height, 60), 100)
      << "no error icon";
  // Dark text pixels: the record's two lines.
  EXPECT_GT(countColour(boxShot, 0x000000, box->x + 50, box->y, box->x + box->width, box->y + box->height / 2, 60),
            150);
  program.key("Return");
  auto code = program.waitForExit(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);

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
  ASSERT_TRUE(waitForPainted(program, kDialogTitle, kFace, 120s)) << "no setup dialog";
  program.key("Return");
  ASSERT_TRUE(program.waitForWindow(kMainTitle, 120s));
  std::this_thread::sleep_for(10s);
  program.key("4");  // the texture scene: bitmaps, wraps, the chrome callback
  std::this_thread::sleep_for(15s);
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
