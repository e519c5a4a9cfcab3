// Faults from outside the program: the X server dies under it, or there is no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tests/e2e/desktop.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace std::chrono_literals;

struct LostCase {
  const char* name;
  const char* keys;  // typed in the dialog; empty: the server dies while it is open
};

// GoogleTest finds this by argument type, and PrintToStringParamName turns its output into the
// test's name, so `name` may hold only letters, digits and underscores.
void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class DisplayLost : public ::testing::TestWithParam<LostCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }
  e2e::XServer server{1024, 768};
};

TEST_P(DisplayLost, EndsAtOnceWithOneLineAndTheSettingsAsTheyWere) {
  const LostCase& c = GetParam();
  const std::string display = server.display();
  e2e::Program program(server);
  ASSERT_EQ(e2e::startAndReach(program, c.keys), "");
  // Empty if there is no file yet. Two empty optionals compare equal, so the later check fails on
  // a file that appears, vanishes or changes.
  std::optional<std::string> before = program.readFile("rm.ini");

  // The time taken is only printed; the limit that fails the test is the ten seconds given to
  // waitForExit.
  auto killed = std::chrono::steady_clock::now();
  server.kill();
  auto code = program.waitForExit(10s);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
  std::printf("ended %lld ms after the server was killed\n", static_cast<long long>(took.count()));
  ASSERT_TRUE(code) << "still running 10 s after the server went";
  EXPECT_NE(*code, 0);
  // Compares the whole of standard error, so a second line, from a library for instance, fails as
  // well.
  EXPECT_EQ(program.standardError(), "lumivex: display connection lost (" + display + ")\n");
  EXPECT_EQ(program.readFile("rm.ini"), before);
  EXPECT_FALSE(program.readFile("debug.lst"));
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayLost,
                         ::testing::Values(LostCase{"InTheDialog", ""}, LostCase{"RenderingFullScreen", "Return"},
                                           LostCase{"RenderingWindowed", "Up Down Return"}),
                         ::testing::PrintToStringParamName());

// No display at all: the program says so in one line and ends with the start-up's code.
TEST(NoDisplay, SaysWhichDisplayCouldNotBeOpened) {
  // `environment` is pasted into the arguments of env: "-u DISPLAY" removes the variable,
  // "DISPLAY=:9999" sets it.
  struct Case {
    const char* environment;
    const char* said;
  } cases[] = {
      {"-u DISPLAY", "lumivex: no display could be opened (DISPLAY is not set)\n"},
      {"DISPLAY=:9999", "lumivex: no display could be opened (DISPLAY=\":9999\")\n"},
  };
  for (const Case& c : cases) {
    testsupport::ScratchDirectory dir;
    // The order of the redirections matters: standard error goes to the captured output first,
    // then standard output is dropped. A hang ends with timeout's own code 124, so "exit 0" rules
    // that out too. Unsetting the two other variables keeps the caller's session from steering the
    // program to another display system.
    std::string said = e2e::capture("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(c.environment) +
                                    " timeout 10 " LUMIVEX_BINARY " 2>&1 >/dev/null; echo \"exit $?\"");
    EXPECT_EQ(said, std::string(c.said) + "exit 0\n") << c.environment;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.environment;
  }
}

}  // namespace
