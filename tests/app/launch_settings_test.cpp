/*
 * Checks how the launch settings travel between the global LaunchSettings record and rm.ini. A
 * read case puts a file into a scratch directory, calls ReadLaunchSettings and compares the four
 * stored fields with an expected tuple; a write case fills the record, calls WriteLaunchSettings
 * and compares the file byte for byte. The record is shared by the whole program, so the fixture
 * puts it back to its start values before its tests, while the true start state is judged on a
 * copy made during static initialization.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "app/launch_settings.h"
#include "tests/support/scratch_directory.h"

namespace {

using testsupport::ScratchDirectory;

struct Fields {
  int fullScreen, windowed, deviceIndex, modeIndex;
  bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.fullScreen << "," << f.windowed << "," << f.deviceIndex << "," << f.modeIndex;
}

// Leaves out launchRequested, which is not part of the Screen value; the tests that care check it
// separately.
Fields current() {
  return {LaunchSettings.fullScreen, LaunchSettings.windowed, LaunchSettings.deviceIndex, LaunchSettings.modeIndex};
}

// Fields the scan never reaches are expected to hold these values, so the tail of an expected
// tuple shows where scanning stopped: {1, 0, -1, -1} after "1 ,0,2,3" means only the first number
// was taken.
constexpr Fields kStart = {1, 0, -1, -1};

// The record as the program starts, before any test writes it: it is constant-initialized,
// so it already holds its start values while this copy is made.
const LaunchSettingsRecord kAtProgramStart = LaunchSettings;

TEST(LaunchSettingsStart, FullScreenNoDeviceNoModeNoLaunch) {
  const LaunchSettingsRecord& s = kAtProgramStart;
  EXPECT_EQ((Fields{s.fullScreen, s.windowed, s.deviceIndex, s.modeIndex}), kStart);
  EXPECT_EQ(s.launchRequested, 0);
}

class LaunchSettingsFile : public testing::Test {
 protected:
  // An earlier test may have left other values in the global, and many read cases expect exactly
  // these.
  void SetUp() override { LaunchSettings = {1, 0, -1, -1, 0}; }
  ScratchDirectory dir;
};

struct ReadCase {
  const char* name;
  std::optional<std::string> file;
  Fields expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadSettings : public LaunchSettingsFile, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSettings, ScansTheScreenValue) {
  const ReadCase& c = GetParam();
  // An absent file and an empty value are separate cases: nullopt writes nothing, while screen("")
  // leaves a Screen key with no text.
  if (c.file) dir.write("rm.ini", *c.file);
  ReadLaunchSettings();
  EXPECT_EQ(current(), c.expected);
  EXPECT_EQ(LaunchSettings.launchRequested, 0);
}

std::string screen(const std::string& value) { return "[Lumivex 02]\r\nScreen=" + value + "\r\n"; }

// In CutAt79Characters, "0,1,2," is 6 characters and the blanks are 73, so the 3 is the 80th and
// is lost; modeIndex stays -1. In OutOfRangeIsAMismatch, 2147483648 is one above INT32_MAX, so the
// scan stops there and windowed keeps its 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSettings,
    testing::Values(ReadCase{"NoFile", std::nullopt, kStart},
                    ReadCase{"AllFour", screen("1,0,0,3"), {1, 0, 0, 3}},
                    ReadCase{"SingleZero", screen("0"), {0, 0, -1, -1}},
                    ReadCase{"BlankBeforeCommaStops", screen("1 ,0,2,3"), {1, 0, -1, -1}},
                    ReadCase{"BlankAfterCommaAllowed", screen("0, 1, 2, 3"), {0, 1, 2, 3}},
                    ReadCase{"Signs", screen("-1,+2,-3,4"), {-1, 2, -3, 4}},
                    ReadCase{"StopsAtFirstMismatch", screen("0,1,x,3"), {0, 1, -1, -1}},
                    ReadCase{"EmptyField", screen("0,,2,3"), {0, 0, -1, -1}},
                    ReadCase{"SignWithoutDigits", screen("- 5,1,2,3"), kStart},
                    ReadCase{"TrailingTextIgnored", screen("0,1,2,3,9 junk"), {0, 1, 2, 3}},
                    ReadCase{"NotANumber", screen("abc"), kStart},
                    ReadCase{"Int32Limits", screen("-2147483648,2147483647,0,0"), {INT32_MIN, INT32_MAX, 0, 0}},
                    ReadCase{"OutOfRangeIsAMismatch", screen("0,2147483648,1,1"), {0, 0, -1, -1}},
                    ReadCase{"EmptyValue", screen(""), kStart},
                    ReadCase{"QuotedValue", screen("\"0,1,2,5\""), {0, 1, 2, 5}},
                    ReadCase{"NamesIgnoreCase", "[lumivex 02]\r\nSCREEN = 0,1,2,3\r\n", {0, 1, 2, 3}},
                    ReadCase{"OtherSectionOnly", "[Lumivex 01]\r\nScreen=0,1,2,3\r\n", kStart},
                    ReadCase{"CutAt79Characters", screen("0,1,2," + std::string(73, ' ') + "3"), {0, 1, 2, -1}},
                    ReadCase{"MalformedFile", "\x01\x02 garbage\r\n[Lumivex 02\r\n=\r\n", kStart}),
    ::testing::PrintToStringParamName());

TEST_F(LaunchSettingsFile, WriteCreatesTheFile) {
  LaunchSettings = {0, 1, 2, 5, 1};
  WriteLaunchSettings();
  EXPECT_EQ(dir.read("rm.ini"), "[Lumivex 02]\r\nScreen=0,1,2,5\r\n");
}

TEST_F(LaunchSettingsFile, WriteReplacesOnlyTheValue) {
  // The same key under [Other] and the non-ASCII bytes after Extra must both come through
  // untouched.
  const std::string before =
      "; settings\r\n[Other]\r\nScreen=9\r\n\r\n[Lumivex 02]\r\nScreen=1,0,0,3\r\nExtra=\xC4\xE0\r\n";
  dir.write("rm.ini", before);
  LaunchSettings = {0, 1, 2, 5, 1};
  WriteLaunchSettings();
  EXPECT_EQ(dir.read("rm.ini"),
            "; settings\r\n[Other]\r\nScreen=9\r\n\r\n[Lumivex 02]\r\nScreen=0,1,2,5\r\nExtra=\xC4\xE0\r\n");
}

// The garbage has no line end, so the writer must close that line and leave a blank one before
// adding its section.
TEST_F(LaunchSettingsFile, WriteIntoMalformedFileKeepsIt) {
  dir.write("rm.ini", "\x01\x02 garbage");
  LaunchSettings = {1, 0, 0, 3, 1};
  WriteLaunchSettings();
  EXPECT_EQ(dir.read("rm.ini"), "\x01\x02 garbage\r\n\r\n[Lumivex 02]\r\nScreen=1,0,0,3\r\n");
}

TEST_F(LaunchSettingsFile, RoundTrip) {
  const Fields cases[] = {{0, 1, 2, 5}, {1, 0, 0, 0}, {-1, 0, 12, -7}, {INT32_MIN, INT32_MAX, -1, -1}};
  for (const Fields& f : cases) {
    LaunchSettings = {f.fullScreen, f.windowed, f.deviceIndex, f.modeIndex, 1};
    WriteLaunchSettings();
    // Without this reset the comparison would pass on the values just written, even if reading did
    // nothing.
    LaunchSettings = {1, 0, -1, -1, 0};
    ReadLaunchSettings();
    EXPECT_EQ(current(), f);
  }
}

}  // namespace
