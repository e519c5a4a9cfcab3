// A real X desktop for end-to-end tests: an Xvfb server, the built program started in a
// scratch folder on it, xdotool for the keyboard and mouse, ImageMagick for the screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// What the program shows: the dialog's face colour, scene 0's background, the titles.
inline constexpr std::uint32_t kFace = 0xD4D0C8;
inline constexpr std::uint32_t kBackground = 0x201820;
inline const std::string kDialogTitle = "Настройка RM";
inline const std::string kMainTitle = "Lumivex";

// Runs a shell command and returns what it printed on standard output.
std::string capture(const std::string& command);

// Off: the server has no GLX, as a machine without a graphics card: no hardware device.
enum class OpenGL { On, Off };

class XServer {
 public:
  XServer(int width, int height, OpenGL openGL = OpenGL::On);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& display() const { return display_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // A command run against this display.
  std::string run(const std::string& command) const;
  // Ends the server at once (SIGKILL), as a crash would: its clients lose the connection.
  void kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
  int width_;
  int height_;
};

// Openbox managing an XServer's display, as on a desktop.
class WindowManager {
 public:
  explicit WindowManager(const XServer& server);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

  std::uint32_t at(int x, int y) const;  // 0xRRGGBB
  bool savePng(const std::string& path) const;
};

struct WindowInfo {
  std::string id;  // as xwininfo prints it, e.g. 0x200007
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
};

class Program {
 public:
  // A scratch folder holding the staged data/ (optionally without some files).
  explicit Program(const XServer& server, const std::vector<std::string>& leaveOut = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const XServer& server() const { return server_; }
  // The program, or the program run by `wrapper` (e.g. valgrind and its options).
  void start(const std::vector<std::string>& wrapper = {});
  bool running();
  // The exit code, or nothing when the program did not end within the time.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  std::optional<std::string> readFile(const std::string& name) const;
  // What the program wrote on standard error so far (kept outside its folder).
  std::string standardError() const;
  void writeFile(const std::string& name, const std::string& bytes) const;

  // Windows with a title containing `text` (UTF-8): top-level ones, or the clients a
  // window manager framed; x and y are those of the client area on the screen.
  std::vector<WindowInfo> windows(const std::string& text) const;
  std::optional<WindowInfo> waitForWindow(const std::string& text, std::chrono::milliseconds timeout) const;
  bool waitForNoWindow(const std::string& text, std::chrono::milliseconds timeout) const;

  // Screenshots until one shows what `wanted` looks for; that one, or the last taken when
  // the time ran out, so the caller's checks say what is missing. A loaded machine makes
  // the wait longer, never the test wrong.
  Screen waitForScreen(const std::function<bool(const Screen&)>& wanted, std::chrono::milliseconds timeout) const;
  // A screenshot that differs from `before` in more than `pixels` pixels (so one new frame
  // at least), or the last one taken.
  Screen waitForChange(const Screen& before, int pixels, std::chrono::milliseconds timeout) const;
  // Whether the window reached that map state ("IsViewable", "IsUnMapped") in time.
  bool waitForMapState(const std::string& id, const std::string& state, std::chrono::milliseconds timeout) const;
  // What xprop prints of a window's property, e.g. "_NET_FRAME_EXTENTS".
  std::string property(const WindowInfo& window, const std::string& name) const;

  // Sends a signal to the running program (SIGTERM, SIGINT...).
  void signal(int number) const;

  void key(const std::string& keys) const;       // xdotool key names, e.g. "Return", "alt+F4"
  void keyDown(const std::string& key) const;
  void keyUp(const std::string& key) const;
  void moveMouse(int x, int y) const;             // screen coordinates
  void click(int x, int y) const;
  Screen screenshot() const;

 private:
  const XServer& server_;
  std::filesystem::path folder_;
  std::filesystem::path standardError_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// Saves a screenshot for a person to look at: lumivex-e2e-<name>.png in the test's
// temporary folder.
void keepForLook(const Screen& shot, const std::string& name);
// Pixels within `tolerance` (per channel) of `colour` in x0..x1 by y0..y1.
int countNear(const Screen& s, std::uint32_t colour, int x0, int y0, int x1, int y1, int tolerance = 0);
// Pixels that differ between two pictures of the same size.
int difference(const Screen& a, const Screen& b);
// Green FPS digits on their black box at the top-left corner x0, y0 of a picture.
bool showsFrameCounter(const Screen& s, int x0, int y0);
// Asks `done` again and again until it holds (true) or the time is up (false).
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// A window with that title showing `colour` over half its area and holding the keyboard
// focus: mapped is not yet painted, and keys sent before the focus arrives go astray.
std::optional<WindowInfo> waitUntilPainted(const Program& program, const std::string& title, std::uint32_t colour,
                                         std::chrono::milliseconds timeout);
// Starts the program and waits until its setup dialog is painted; with `keys`, types them
// there and waits until the rendering window is painted. Empty when it got there, else
// what did not come.
std::string startAndReach(Program& program, const std::string& keys);
// The program ends within the time with exit code 0.
::testing::AssertionResult endsWithZero(Program& program, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Escape in the rendering window ends the run with 0 and the choice kept: rm.ini holds
// `screenLine`, the start of its Screen= line (e.g. "Screen=1,0,0,").
::testing::AssertionResult escapeEndsStoring(Program& program, const std::string& screenLine);

}  // namespace e2e
