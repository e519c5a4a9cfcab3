/*
 * Checks what LogFailure and WriteLog put into debug.lst in the working directory and which
 * message CloseLog hands back. The first write creates the file and keeps it open, a new message
 * replaces the one held in memory, and CloseLog closes the file but leaves that message. This
 * state outlives a test, so the fixture empties it before each one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "diag/error_log.h"
#include "diag/error_text.h"
#include "platform/testing/core.h"
#include "platform/testing/kernel.h"
#include "platform/winbase.h"
#include "tests/support/scratch_directory.h"

namespace {

using testsupport::ScratchDirectory;

constexpr HRESULT kSurfaceLost = static_cast<HRESULT>(0x887601C2u);
constexpr HRESULT kInvalidParams = static_cast<HRESULT>(0x80070057u);

// The record as the bytes of debug.lst must read: "Файл", "Линия", "Ошибка" in 1251.
std::string record(const std::string& path, int line, const std::string& text) {
  // The Cyrillic words are spelled as byte escapes, so the expected bytes do not depend on the
  // encoding of this source file.
  return "\xD4\xE0\xE9\xEB - \"" + path + "\" \xCB\xE8\xED\xE8\xFF - " + std::to_string(line) + "\r\n" +
         "\xCE\xF8\xE8\xE1\xEA\xE0 - " + text + "\r\n";
}

class ErrorLog : public testing::Test {
 protected:
  void SetUp() override {
    // The log's state lives for the process: empty its buffer and close it elsewhere.
    ScratchDirectory elsewhere;
    // After an empty message CloseLog answers null again; the file this write creates lands in the
    // other directory, not in dir.
    WriteLog("");
    CloseLog();
  }
  void TearDown() override {
    // Faults are cleared first, so one still pending cannot hit the closing.
    platform::testing::clearFaults();
    CloseLog();
    EXPECT_EQ(platform::testing::openFileHandles(), 0);
  }

  ScratchDirectory dir;
};

TEST_F(ErrorLog, FailureRecordBytes) {
  LogFailure("rm/render_context.cpp", 412, kSurfaceLost);
  std::string expected = record("rm/render_context.cpp", 412, ErrorText(kSurfaceLost));
  // 31 is the fixed wording with both line ends; the path, the digits of 412 and the text follow,
  // 219 bytes in all.
  EXPECT_EQ(expected.size(), 31u + 21u + 3u + 164u);
  EXPECT_EQ(dir.read("debug.lst"), expected);
  const char* last = CloseLog();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::string(last), expected);
}

TEST_F(ErrorLog, ModulePathIsRelativeToTheRepository) {
  // Taken once, because the call and the expected record must carry the same number.
  int line = __LINE__;
  LogFailure(__FILE__, line, kInvalidParams);
  EXPECT_EQ(dir.read("debug.lst"), record("tests/diag/error_log_test.cpp", line, ErrorText(kInvalidParams)));
}

TEST_F(ErrorLog, TwoFailuresBothInFileOnlySecondKept) {
  LogFailure("scenes/cubes.cpp", 10, kSurfaceLost);
  HANDLE intruder = CreateFileA("debug.lst", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(intruder, INVALID_HANDLE_VALUE) << "the log stays open without sharing";
  LogFailure("scenes/texture.cpp", 20, kInvalidParams);
  std::string second = record("scenes/texture.cpp", 20, ErrorText(kInvalidParams));
  const char* last = CloseLog();
  EXPECT_EQ(dir.read("debug.lst"), record("scenes/cubes.cpp", 10, ErrorText(kSurfaceLost)) + second);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::string(last), second);
  EXPECT_STREQ(CloseLog(), second.c_str()) << "closing does not clear the message";
}

TEST_F(ErrorLog, NoMessageLeavesOldFileAndYieldsNull) {
  // The file is created by the first write, so closing an unused log must not touch an old one.
  dir.write("debug.lst", "from an earlier run");
  EXPECT_EQ(CloseLog(), nullptr);
  EXPECT_EQ(dir.read("debug.lst"), "from an earlier run");
}

TEST_F(ErrorLog, UncreatableFileStillKeepsTheMessageAndRetries) {
  std::filesystem::create_directory(dir.path() / "debug.lst");
  WriteLog("first %d", 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "debug.lst"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "debug.lst"));
  const char* last = CloseLog();
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last, "first 1");

  // With the name free again the next write creates the file; the first message was not saved up
  // for it.
  std::filesystem::remove(dir.path() / "debug.lst");
  WriteLog("second");
  EXPECT_EQ(dir.read("debug.lst"), "second");
}

TEST_F(ErrorLog, LinkAtTheNameIsNotFollowed) {
  dir.write("victim", "another user's file");
  struct Case {
    const char* target;
    bool targetExists;
  } cases[] = {{"victim", true}, {"absent", false}};
  // An existing target must keep its content and a missing one must not come into being, while the
  // message is still held in memory.
  for (const Case& c : cases) {
    std::filesystem::create_symlink(c.target, dir.path() / "debug.lst");
    WriteLog("record %s", c.target);
    const char* last = CloseLog();
    ASSERT_NE(last, nullptr) << c.target;
    EXPECT_EQ(std::string(last), std::string("record ") + c.target);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "debug.lst")) << c.target;
    EXPECT_EQ(std::filesystem::exists(dir.path() / c.target), c.targetExists) << c.target;
    std::filesystem::remove(dir.path() / "debug.lst");
  }
  EXPECT_EQ(dir.read("victim"), "another user's file");
}

TEST_F(ErrorLog, FailedWriteIsIgnored) {
  // Only the first WriteFile fails; the log goes on, and the lost text is not written later.
  platform::testing::failCall("WriteFile", 1, E_FAIL);
  WriteLog("lost");
  WriteLog("kept");
  EXPECT_EQ(dir.read("debug.lst"), "kept");
  EXPECT_STREQ(CloseLog(), "kept");
}

TEST_F(ErrorLog, ShorterMessageLeavesNoTraceOfTheLonger) {
  WriteLog("%s", "a rather long message");
  WriteLog("ab");
  const char* last = CloseLog();
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last, "ab");
  // The message buffer is 256 bytes, and what follows "ab" must be zeros, not the rest of the
  // longer text.
  for (int i = 2; i < 256; ++i) ASSERT_EQ(last[i], '\0') << "byte " << i;
  EXPECT_EQ(dir.read("debug.lst"), "a rather long messageab");
}

TEST_F(ErrorLog, OverlongMessageCutAt255) {
  std::string longText(600, 'x');
  // Of 601 characters 255 are kept, which leaves room for the terminator; the file gets the same
  // cut text.
  WriteLog("%s!", longText.c_str());
  const char* last = CloseLog();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::string(last), std::string(255, 'x'));
  EXPECT_EQ(dir.read("debug.lst"), std::string(255, 'x'));
}

TEST_F(ErrorLog, MessageAfterCloseReplacesTheFile) {
  WriteLog("before");
  CloseLog();
  WriteLog("after");
  CloseLog();
  EXPECT_EQ(dir.read("debug.lst"), "after");
}

}  // namespace
