// SIGTERM and SIGINT sent to the running program, as a session logout or Ctrl+C in its
// terminal sends them: it ends cleanly with exit code 0 and leaves rm.ini as it was.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/desktop.h"

namespace {

struct TerminationCase {
  const char* name;
  int signal;
  const char* keys;  // typed in the dialog; empty: the request comes while it is open
};

void PrintTo(const TerminationCase& c, std::ostream* os) { *os << c.name; }

class Termination : public ::testing::TestWithParam<TerminationCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }
  e2e::XServer server{1024, 768};
};

TEST_P(Termination, EndsCleanlyWithTheSettingsAsTheyWere) {
  const TerminationCase& c = GetParam();
  e2e::Program program(server);
  ASSERT_EQ(e2e::startAndReach(program, c.keys), "");
  // Absent in the dialog; written by "Запуск" otherwise.
  std::optional<std::string> before = program.readFile("rm.ini");
  EXPECT_EQ(before.has_value(), *c.keys != 0);
  program.signal(c.signal);
  ASSERT_TRUE(e2e::endsWithZero(program));
  EXPECT_EQ(program.readFile("rm.ini"), before);
  EXPECT_FALSE(program.readFile("debug.lst"));
}

INSTANTIATE_TEST_SUITE_P(Requests, Termination,
                         ::testing::Values(TerminationCase{"TermInTheDialog", SIGTERM, ""},
                                           TerminationCase{"InterruptInTheDialog", SIGINT, ""},
                                           TerminationCase{"TermInFullScreen", SIGTERM, "Return"},
                                           TerminationCase{"TermWindowed", SIGTERM, "Up Down Return"},
                                           TerminationCase{"InterruptWindowed", SIGINT, "Up Down Return"}),
                         ::testing::PrintToStringParamName());

}  // namespace
