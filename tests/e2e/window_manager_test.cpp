// The program on a desktop with a window manager (openbox): the dialog's frame and what it
// offers, the windowed frame over the whole desktop, a resize and a minimise made through
// the manager, switching to another program and back with the keys still acting.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/desktop.h"

namespace {

using namespace std::chrono_literals;

using e2e::kBackground;
using e2e::kDialogTitle;
using e2e::kFace;
using e2e::kMainTitle;

struct Frame {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
std::optional<Frame> frameExtents(const e2e::Program& program, const e2e::WindowInfo& window) {
  std::string text = program.property(window, "_NET_FRAME_EXTENTS");
  Frame f;
  size_t at = text.find(" = ");
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at + 3, "%d, %d, %d, %d", &f.left, &f.right, &f.top, &f.bottom) != 4)
    return std::nullopt;
  return f;
}

class UnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    ASSERT_TRUE(manager.running()) << "openbox did not start";
  }
  void keep(const e2e::Screen& shot, const std::string& name) { e2e::keepForLook(shot, "wm-" + name); }
  // Another X client to switch to; killed with the fixture.
  void startOtherProgram() {
    other = fork();
    if (other == 0) {
      setenv("DISPLAY", server.display().c_str(), 1);
      execlp("xmessage", "xmessage", "-geometry", "+300+300", "another program", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void TearDown() override {
    if (other > 0) {
      kill(other, SIGKILL);
      waitpid(other, nullptr, 0);
    }
  }
  std::string activeWindow() { return server.run("xprop -root _NET_ACTIVE_WINDOW"); }
  // Activates `id` through the window manager and waits until it is the active window.
  bool activate(const std::string& id) {
    server.run("xdotool windowactivate " + id);
    unsigned long want = std::stoul(id, nullptr, 16);
    return e2e::waitUntil(
        [&] {
          std::string text = activeWindow();
          size_t at = text.find("# ");
          return at != std::string::npos && std::stoul(text.substr(at + 2), nullptr, 16) == want;
        },
        10s);
  }
  // Types `key` and waits for the screen to change: the program took it.
  bool keyChangesTheScreen(const e2e::Program& program, const std::string& key) {
    e2e::Screen before = program.screenshot();
    program.key(key);
    return e2e::difference(program.waitForChange(before, 5000, 10s), before) > 5000;
  }
  // Switches to another program and back through the manager.
  void switchAwayAndBack(const e2e::Program& program, const e2e::WindowInfo& ours) {
    if (other <= 0) startOtherProgram();
    auto away = program.waitForWindow("xmessage", 10s);
    ASSERT_TRUE(away) << "no other program";
    ASSERT_TRUE(activate(away->id)) << "could not switch away";
    ASSERT_TRUE(activate(ours.id)) << "could not switch back";
  }

  // No GLX: the software devices, as a machine without a graphics card.
  // Switching away and back leaves the keys acting; Escape then ends the run with 0 and
  // the choice stored by "Запуск".
  void keysActAfterSwitchingBackAndEscapeEnds(e2e::Program& program, const e2e::WindowInfo& main,
                                              const std::string& storedChoice) {
    switchAwayAndBack(program, main);
    EXPECT_TRUE(keyChangesTheScreen(program, "3")) << "keys dead after switching back";
    EXPECT_TRUE(e2e::escapeEndsStoring(program, storedChoice));
  }

  e2e::XServer server{1024, 768, e2e::OpenGL::Off};
  e2e::WindowManager manager{server};
  pid_t other = -1;
};

bool offers(const std::string& actions, const std::string& action) {
  std::istringstream words(actions);
  std::string word;
  while (words >> word)
    if (word == action || word == action + ",") return true;
  return false;
}

TEST_F(UnderWindowManager, DialogIsACentredDialogThatOnlyMoves) {
  e2e::Program program(server);
  program.start();
  auto dialog = e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s);
  ASSERT_TRUE(dialog) << "no setup dialog";
  keep(program.screenshot(), "dialog");
  EXPECT_NE(program.property(*dialog, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
  std::string actions = program.property(*dialog, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_TRUE(offers(actions, "_NET_WM_ACTION_MOVE")) << actions;
  for (const char* refused : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
    EXPECT_FALSE(offers(actions, refused)) << actions;

  // Centred with its frame on the screen.
  auto frame = frameExtents(program, *dialog);
  ASSERT_TRUE(frame);
  int outerWidth = dialog->width + frame->left + frame->right;
  int outerHeight = dialog->height + frame->top + frame->bottom;
  EXPECT_NEAR(dialog->x - frame->left, (1024 - outerWidth) / 2, 1) << program.property(*dialog, "_NET_FRAME_EXTENTS");
  EXPECT_NEAR(dialog->y - frame->top, (768 - outerHeight) / 2, 1)
      << dialog->x << "," << dialog->y << " " << dialog->width << "x" << dialog->height << " "
      << program.property(*dialog, "_NET_FRAME_EXTENTS");

  // The manager still offers to minimise it; with no task bar to bring it back, it stays.
  server.run("xdotool windowminimize " + dialog->id);
  EXPECT_TRUE(program.waitForMapState(dialog->id, "IsViewable", 10s));
  EXPECT_TRUE(e2e::waitUntilPainted(program, kDialogTitle, kFace, 10s)) << "minimised out of reach";

  // The mode list at the dialog's bottom opens below it, over the desktop outside.
  int below = dialog->y + dialog->height + frame->bottom + 2;
  auto listShown = [&](const e2e::Screen& s) {
    return e2e::countNear(s, 0xFFFFFF, dialog->x + dialog->width / 2, below, dialog->x + dialog->width - 20,
                          below + 30, 0) > 500;
  };
  program.click(dialog->x + dialog->width - 25, dialog->y + dialog->height - 25);
  e2e::Screen open = program.waitForScreen(listShown, 10s);
  keep(open, "dialog-mode-list");
  EXPECT_TRUE(listShown(open)) << "no list below the dialog";
  program.key("Escape");
  EXPECT_FALSE(listShown(program.waitForScreen([&](const e2e::Screen& s) { return !listShown(s); }, 10s)));

  program.click(dialog->x + 275, dialog->y + 80);  // "Выход"
  ASSERT_TRUE(e2e::endsWithZero(program));
  EXPECT_FALSE(program.readFile("rm.ini"));
}

TEST_F(UnderWindowManager, FirstRunFullScreenKeepsItsKeysAfterSwitchingBack) {
  e2e::Program program(server);
  program.start();
  ASSERT_TRUE(e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s)) << "no setup dialog";
  program.key("Return");
  auto main = e2e::waitUntilPainted(program, kMainTitle, kBackground, 20s);
  ASSERT_TRUE(main) << "no rendering window";
  EXPECT_EQ(main->width, 1024);
  EXPECT_EQ(main->height, 768);
  EXPECT_TRUE(keyChangesTheScreen(program, "2"));

  keysActAfterSwitchingBackAndEscapeEnds(program, *main, "Screen=1,0,0,");
}

TEST_F(UnderWindowManager, WindowedFrameCoversTheDesktopAndFollowsTheManager) {
  e2e::Program program(server);
  program.start();
  ASSERT_TRUE(e2e::waitUntilPainted(program, kDialogTitle, kFace, 20s)) << "no setup dialog";
  program.key("Up Down Return");  // "Оконный", back to "Запуск", launch
  auto main = e2e::waitUntilPainted(program, kMainTitle, kBackground, 20s);
  ASSERT_TRUE(main) << "no rendering window";
  e2e::Screen shot = program.screenshot();
  keep(shot, "windowed");

  // The frame stands at 0, 0 and is as large as the desktop.
  auto frame = frameExtents(program, *main);
  ASSERT_TRUE(frame);
  EXPECT_EQ(main->x - frame->left, 0);
  EXPECT_EQ(main->y - frame->top, 0);
  EXPECT_EQ(main->width + frame->left + frame->right, 1024);
  EXPECT_EQ(main->height + frame->top + frame->bottom, 768);
  EXPECT_TRUE(keyChangesTheScreen(program, "2"));

  // A resize made through the manager: rendering goes on at the new size.
  server.run("xdotool windowsize " + main->id + " 640 480");
  std::optional<e2e::WindowInfo> resized;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        auto found = program.windows(kMainTitle);
        if (found.empty() || found.front().width != 640) return false;
        resized = found.front();
        e2e::Screen s = program.screenshot();
        return e2e::countNear(s, kBackground, resized->x, resized->y, resized->x + resized->width,
                              resized->y + resized->height, 2) > 640 * 480 / 2;
      },
      20s))
      << "not rendering at the new size";
  keep(program.screenshot(), "windowed-resized");

  // Minimise and restore through the manager.
  server.run("xdotool windowminimize " + main->id);
  ASSERT_TRUE(program.waitForMapState(main->id, "IsUnMapped", 10s));
  ASSERT_TRUE(activate(main->id));
  EXPECT_TRUE(e2e::waitUntilPainted(program, kMainTitle, kBackground, 20s)) << "not rendering after restore";

  keysActAfterSwitchingBackAndEscapeEnds(program, *main, "Screen=0,1,0,");
}

}  // namespace
