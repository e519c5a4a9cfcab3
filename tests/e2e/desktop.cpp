/*
 * Runs an X server, a window manager and the tested program as child processes, and drives and
 * observes them through command-line tools. Each question about the display becomes a shell
 * command sent through XServer::run, whose printed text or raw pixels are then parsed. Nothing
 * here receives events: the waits ask again at short intervals until a condition holds or a
 * deadline passes. A process id above zero marks a child still to be reaped, except in Program,
 * which keeps the id and records the exit code instead. The server has to be up before a
 * WindowManager or Program is given its display, and Program keeps a reference to it, so the
 * server must outlive it.
 */
#include "tests/e2e/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/png.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The result is built by byte count, so zero bytes survive; screenshot() relies on this for raw
// pixels. The exit status is dropped, and a pipe that cannot be opened gives an empty string, so
// callers judge by the text alone.
std::string capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

XServer::XServer(int width, int height, OpenGL openGL) : width_(width), height_(height) {
  // The server takes a free display number itself and says which once it accepts clients.
  // A number chosen here from the lock files could be taken meanwhile by another test run
  // on this machine: that run's server then answered, this one's failed, and the tests
  // shared one screen until the other run ended its server under them.
  int ready[2];
  // Both ends close on exec, which leaves the server holding only the copy made for it below.
  // Returning here keeps pid_ at -1, so running() is false.
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    int said = dup(ready[1]);  // without O_CLOEXEC: the server writes to it
    std::string fd = std::to_string(said);
    // -noreset: the server otherwise resets each time its last client leaves, and the
    // polling tools come and go all the time; a program connecting then is refused.
    if (openGL == OpenGL::Off)
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-ac",
             "-noreset", "-extension", "GLX", static_cast<char*>(nullptr));
    else
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-ac",
             "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec failed. _exit skips the exit handlers and buffered output that fork
    // copied from the test process.
    _exit(127);
  }
  // The parent gives up its write end so that a server that dies closes the pipe: the read then
  // returns 0 and the loop ends at once instead of waiting out the poll.
  close(ready[1]);
  std::string number;
  // The 20 seconds apply to each byte, not to the whole number. A server writing "99" and a
  // newline yields the display ":99".
  pollfd wait{ready[0], POLLIN, 0};
  char c = 0;
  while (pid_ > 0 && poll(&wait, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  // c still holds the last byte read, so a newline proves the number is complete; after a timeout
  // or a closed pipe it is a digit or 0.
  if (c == '\n' && !number.empty()) {
    display_ = ":" + number;
    return;
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

XServer::~XServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// This member hides the system call of the same name, hence ::kill. Setting pid_ to -1 afterwards
// keeps the destructor from signalling an id the system may have given to another process.
void XServer::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// The assignment in front sets DISPLAY for one simple command, e.g. "DISPLAY=:99 xprop -root
// 2>/dev/null". Error messages are discarded, so a failed tool shows up as missing output.
std::string XServer::run(const std::string& command) const {
  return capture("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
}

namespace {

// A window manager runs on the display: the window the root names as the manager's exists.
// The root keeps naming it after its manager has gone.
bool managerAnnounced(const XServer& server) {
  std::string root = server.run("xprop -root _NET_SUPPORTING_WM_CHECK");
  size_t at = root.find("window id # ");
  if (at == std::string::npos) return false;
  // The marker is 12 characters long, so the id starts at at + 12 and runs to the next blank or
  // line end: "window id # 0x400003" gives "0x400003".
  std::string id = root.substr(at + 12, root.find_first_of(" \n", at + 12) - (at + 12));
  // For a window that no longer exists xprop prints no such line, which tells a stale announcement
  // from a live manager.
  return server.run("xprop -id " + id + " _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
}

}  // namespace

WindowManager::WindowManager(const XServer& server) {
  // openbox was seen to end at once on a fresh server (once in some twenty runs): it is
  // started again, up to three times.
  for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      setenv("DISPLAY", server.display().c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Managing once it has announced itself on the root window.
    bool managing = waitUntil(
        [&] {
          int status;
          // A manager that has ended also stops the wait, with true, but pid_ at -1 lets the outer
          // loop make its next attempt at once.
          if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
          }
          return managerAnnounced(server);
        },
        10s);
    // Alive but silent for 10 seconds: it is ended and reaped first, so that two managers never
    // compete for the display.
    if (!managing && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
}

WindowManager::~WindowManager() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::uint32_t Screen::at(int x, int y) const {
  // x and y must lie inside the picture. In one 800 wide, pixel (2, 1) starts at byte (1 * 800 +
  // 2) * 3 = 2406.
  const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

bool Screen::savePng(const std::string& path) const {
  std::vector<std::uint32_t> xrgb(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < xrgb.size(); ++i) xrgb[i] = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
  return testsupport::writePng(path, xrgb, width, height);
}

Program::Program(const XServer& server, const std::vector<std::string>& leaveOut) : server_(server) {
  std::string pattern = (fs::temp_directory_path() / "lumivex-e2e-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so afterwards pattern is the name of the new
  // folder.
  if (!mkdtemp(pattern.data())) std::abort();
  folder_ = pattern;
  standardError_ = folder_.string() + ".stderr";
  // The program works on a copy, so leaving files out or writing to them does not touch the staged
  // data.
  fs::copy(fs::path(LUMIVEX_STAGE_DIR) / "data", folder_ / "data", fs::copy_options::recursive);
  for (const std::string& name : leaveOut) fs::remove(folder_ / "data" / name);
}

Program::~Program() {
  // With an exit code recorded the child is already reaped, and its id may belong to another
  // process.
  if (pid_ > 0 && !exitCode_) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Shown again in the test's own output, where it was before it was captured.
  std::string said = standardError();
  if (!said.empty()) std::fprintf(stderr, "%s", said.c_str());
  // The overloads taking an error code do not throw, which matters in a destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  fs::remove(standardError_, ignored);
}

void Program::start(const std::vector<std::string>& wrapper) {
  // The wrapper's words come first: {"valgrind", "-q"} runs valgrind with -q and the binary as
  // arguments. execvp looks up a bare name in PATH.
  std::vector<std::string> words = wrapper;
  words.push_back(LUMIVEX_BINARY);
  pid_ = fork();
  if (pid_ == 0) {
    // 126 tells a folder that could not be entered from 127, a program that could not be executed.
    if (chdir(folder_.c_str()) != 0) _exit(126);
    int said = open(standardError_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The copy on descriptor 2 does not inherit close-on-exec, so it stays open in the program
    // while the original closes.
    if (said >= 0) dup2(said, 2);
    setenv("DISPLAY", server_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

// The child can be reaped only once, so the call that notices its end stores the code, and later
// calls answer from exitCode_.
bool Program::running() {
  if (pid_ <= 0 || exitCode_) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // Death by a signal is reported as a shell does: SIGKILL, 9, becomes 137, while a plain exit
    // with 3 stays 3.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// A program that was never started gives nothing at once, as there is no code to return.
std::optional<int> Program::waitForExit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return exitCode_;
}

// A missing file gives nothing, an empty one an empty string.
std::optional<std::string> Program::readFile(const std::string& name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Program::standardError() const {
  std::ifstream in(standardError_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Program::writeFile(const std::string& name, const std::string& bytes) const {
  // The temporary stream closes at the end of the statement, so the bytes are handed to the system
  // before the return.
  std::ofstream(folder_ / name, std::ios::binary) << bytes;
}

std::vector<WindowInfo> Program::windows(const std::string& text) const {
  // Windows with a title anywhere in the tree (a manager's frame holds the client);
  // xwininfo prints each as
  //   0xID "title": ("class" "class")  WxH+X+Y  +X+Y
  std::vector<WindowInfo> found;
  std::istringstream lines(server_.run("xwininfo -root -tree"));
  std::string line;
  while (std::getline(lines, line)) {
    size_t idStart = line.find("0x");
    size_t titleStart = line.find(" \"", idStart);
    size_t titleEnd = line.find("\": (", titleStart);
    size_t geometryStart = line.find(")  ", titleEnd);
    if (idStart == std::string::npos || titleStart == std::string::npos || titleEnd == std::string::npos ||
        geometryStart == std::string::npos)
      continue;
    WindowInfo w;
    w.id = line.substr(idStart, titleStart - idStart);
    w.title = line.substr(titleStart + 2, titleEnd - titleStart - 2);
    if (w.title.find(text) == std::string::npos) continue;
    int relativeX, relativeY;
    // The first pair of offsets is relative to the parent window and is read only to reach the
    // second, the position on the screen.
    if (std::sscanf(line.c_str() + geometryStart + 3, "%dx%d+%d+%d +%d+%d", &w.width, &w.height, &relativeX,
                    &relativeY, &w.x, &w.y) != 6)
      continue;
    if (w.width > 1 && w.height > 1) found.push_back(w);
  }
  return found;
}

// The list is read before the clock, so even a zero timeout looks once. With several matches the
// first in xwininfo's order wins.
std::optional<WindowInfo> Program::waitForWindow(const std::string& text, std::chrono::milliseconds timeout) const {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto found = windows(text);
    if (!found.empty()) return found.front();
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(100ms);
  }
}

bool Program::waitForNoWindow(const std::string& text, std::chrono::milliseconds timeout) const {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!windows(text).empty()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

Screen Program::waitForScreen(const std::function<bool(const Screen&)>& wanted,
                              std::chrono::milliseconds timeout) const {
  Screen shot;
  // Each shot is stored in the outer variable before it is judged, so the last one is there to
  // return even when the time runs out.
  waitUntil([&] { return wanted(shot = screenshot()); }, timeout);
  return shot;
}

Screen Program::waitForChange(const Screen& before, int pixels, std::chrono::milliseconds timeout) const {
  return waitForScreen([&](const Screen& s) { return difference(s, before) > pixels; }, timeout);
}

bool Program::waitForMapState(const std::string& id, const std::string& state,
                              std::chrono::milliseconds timeout) const {
  return waitUntil([&] { return server_.run("xwininfo -id " + id).find("Map State: " + state) != std::string::npos; },
                   timeout);
}

std::string Program::property(const WindowInfo& window, const std::string& name) const {
  return server_.run("xprop -id " + window.id + " " + name);
}

void Program::signal(int number) const {
  // After the exit is recorded nothing is sent, since the id may have been reused.
  if (pid_ > 0 && !exitCode_) kill(pid_, number);
}

// The keys go unquoted into the command, so "Down Return" is two key presses, 60 ms apart.
void Program::key(const std::string& keys) const { server_.run("xdotool key --delay 60 " + keys); }
void Program::keyDown(const std::string& key) const { server_.run("xdotool keydown " + key); }
void Program::keyUp(const std::string& key) const { server_.run("xdotool keyup " + key); }

void Program::moveMouse(int x, int y) const {
  server_.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

void Program::click(int x, int y) const {
  // One xdotool call does both in order, so the pointer has arrived before button 1 is pressed.
  server_.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

Screen Program::screenshot() const {
  Screen screen;
  screen.width = server_.width();
  screen.height = server_.height();
  std::string bytes = server_.run("import -window root -depth 8 rgb:-");
  screen.rgb.assign(bytes.begin(), bytes.end());
  // The raw output has no header, so 800 by 600 takes exactly 1440000 bytes. If the tool delivered
  // less, the rest becomes black, and at() stays within the buffer for every pixel of the screen.
  screen.rgb.resize(static_cast<size_t>(screen.width) * screen.height * 3);
  return screen;
}

void keepForLook(const Screen& shot, const std::string& name) {
  shot.savePng((fs::path(::testing::TempDir()) / ("lumivex-e2e-" + name + ".png")).string());
}

int countNear(const Screen& s, std::uint32_t colour, int x0, int y0, int x1, int y1, int tolerance) {
  int n = 0;
  // x1 and y1 are excluded, and the area is clipped to the picture, so a window partly off the
  // screen can be passed as it is.
  for (int y = std::max(0, y0); y < std::min(y1, s.height); ++y)
    for (int x = std::max(0, x0); x < std::min(x1, s.width); ++x) {
      std::uint32_t c = s.at(x, y);
      int dr = std::abs(int(c >> 16) - int(colour >> 16));
      int dg = std::abs(int((c >> 8) & 255) - int((colour >> 8) & 255));
      int db = std::abs(int(c & 255) - int(colour & 255));
      // The worst channel decides: against 0x00FF00, pixel 0x10E020 is off by 16, 31 and 32, so it
      // counts from tolerance 32 up.
      if (std::max({dr, dg, db}) <= tolerance) ++n;
    }
  return n;
}

int difference(const Screen& a, const Screen& b) {
  int n = 0;
  // Only the length both pictures share is compared, so an empty Screen differs from nothing.
  for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
    if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ++n;
  return n;
}

bool showsFrameCounter(const Screen& s, int x0, int y0) {
  // Of the 2400 pixels in the box, more than 20 must be nearly green and more than 200 nearly
  // black. An all-black picture therefore fails, as does a plain green one.
  return countNear(s, 0x00FF00, x0, y0, x0 + 120, y0 + 20, 40) > 20 &&
         countNear(s, 0x000000, x0, y0, x0 + 120, y0 + 20, 10) > 200;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  for (auto end = std::chrono::steady_clock::now() + timeout;;) {
    // Asked before the clock is read, so it runs at least once, and success in a late last try
    // still counts.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
}

std::optional<WindowInfo> waitUntilPainted(const Program& program, const std::string& title, std::uint32_t colour,
                                         std::chrono::milliseconds timeout) {
  // The list is read again each time: a window can be replaced under the same title
  // before it is shown.
  std::optional<WindowInfo> window;
  bool painted = waitUntil(
      [&] {
        // xdotool prints the id in decimal and xwininfo in hexadecimal: 2097159 and 0x200007 are
        // the same window. Without output the focus is 0, which matches no listed window.
        unsigned long focus = std::strtoul(program.server().run("xdotool getwindowfocus").c_str(), nullptr, 10);
        Screen shot = program.screenshot();
        for (const WindowInfo& w : program.windows(title))
          if (std::stoul(w.id, nullptr, 16) == focus &&
              countNear(shot, colour, w.x, w.y, w.x + w.width, w.y + w.height) > w.width * w.height / 2) {
            window = w;
            return true;
          }
        return false;
      },
      timeout);
  return painted ? window : std::nullopt;
}

std::string startAndReach(Program& program, const std::string& keys) {
  program.start();
  // Keys go to whichever window has the focus, so they are typed only once the dialog holds it.
  if (!waitUntilPainted(program, kDialogTitle, kFace, 20s)) return "no setup dialog";
  if (keys.empty()) return "";
  program.key(keys);
  if (!waitUntilPainted(program, kMainTitle, kBackground, 20s)) return "no rendering window";
  return "";
}

::testing::AssertionResult endsWithZero(Program& program, std::chrono::milliseconds timeout) {
  std::optional<int> code = program.waitForExit(timeout);
  // The program is left running here; Program's destructor ends it.
  if (!code) return ::testing::AssertionFailure() << "still running after " << timeout.count() << " ms";
  if (*code != 0) return ::testing::AssertionFailure() << "ended with " << *code;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult escapeEndsStoring(Program& program, const std::string& screenLine) {
  program.key("Escape");
  ::testing::AssertionResult ended = endsWithZero(program);
  if (!ended) return ended << " on Escape";
  // Read only after the exit, when the program can no longer be writing it.
  std::optional<std::string> ini = program.readFile("rm.ini");
  if (!ini) return ::testing::AssertionFailure() << "no rm.ini";
  if (ini->find(screenLine) == std::string::npos)
    return ::testing::AssertionFailure() << "rm.ini without " << screenLine << ":\n" << *ini;
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
