/*
 * Drives the Win32 file calls against real files in a scratch directory and compares contents,
 * results and last-error codes. The tests open files by relative name and inspect them through the
 * directory object, so that directory has to be the working one while a test runs. Each test must
 * close its handles before it ends, since the fixture counts those still open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/kernel.h"
#include "platform/winbase.h"
#include "tests/support/scratch_directory.h"

namespace {

using testsupport::ScratchDirectory;

class Files : public testing::Test {
 protected:
  // Runs before the scratch directory member is destroyed, so the count is taken while the files
  // still exist.
  void TearDown() override { EXPECT_EQ(platform::testing::openFileHandles(), 0) << "a handle was left open"; }

  // The defaults describe a log file: write only, shared with nobody, emptied if it exists. Tests
  // of existing files must pass another disposition, or their content is lost.
  static HANDLE create(const char* name, DWORD access = GENERIC_WRITE, DWORD share = 0,
                       DWORD disposition = CREATE_ALWAYS) {
    return CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  static void write(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    EXPECT_NE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr), 0);
    EXPECT_EQ(written, bytes.size());
  }

  ScratchDirectory dir;
};

TEST_F(Files, CreateAlwaysMakesOrEmptiesTheFile) {
  HANDLE file = create("debug.lst");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Success also sets the last error: zero for a new file, ERROR_ALREADY_EXISTS when an old one
  // was emptied. A caller can tell the two apart only this way.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  write(file, "one\r\n");
  write(file, "two\n");
  ASSERT_NE(CloseHandle(file), 0);
  EXPECT_EQ(dir.read("debug.lst"), "one\r\ntwo\n");

  file = create("debug.lst");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(file);
  EXPECT_EQ(dir.read("debug.lst"), "");
}

// With the reparse flag the link itself is meant, and opening it for writing is refused. Without
// the flag the target is opened and emptied.
TEST_F(Files, OpenReparsePointRefusesALinkOthersFollowIt) {
  struct Case {
    const char* target;
    DWORD flags;
    bool opens;
  } cases[] = {
      {"target", FILE_ATTRIBUTE_NORMAL, true},
      {"target", FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, false},
      {"dangling", FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, false},
  };
  for (const Case& c : cases) {
    dir.write("target", "old");
    std::filesystem::create_symlink(c.target, dir.path() / "link");
    // Clearing the error first ensures that the code checked below comes from this call and not
    // from an earlier case.
    SetLastError(0);
    HANDLE file = CreateFileA("link", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, c.flags, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.target << " flags " << c.flags;
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      EXPECT_EQ(dir.read("target"), "");
    } else {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      EXPECT_EQ(dir.read("target"), "old");
      // Creating through a dangling link would make its target, so its absence shows that the
      // refusal came before anything was created.
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "dangling"));
    }
    // The next case makes a link of the same name, which would throw if this one were still there.
    std::filesystem::remove(dir.path() / "link");
  }
}

// The path is given with backslashes and read back with a slash, so a file literally named with
// backslashes would not be found.
TEST_F(Files, BackslashSeparatesFolders) {
  std::filesystem::create_directory(dir.path() / "sub");
  HANDLE file = create(".\\sub\\f.txt");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  write(file, "x");
  CloseHandle(file);
  EXPECT_EQ(dir.read("sub/f.txt"), "x");
}

TEST_F(Files, FailuresReportTheirCause) {
  dir.write("present", "keep");
  std::filesystem::create_directory(dir.path() / "folder");
  // A missing file and a missing folder on the way to it have different codes. The last two rows
  // are bad arguments: truncating needs write access, and 9 is no known disposition.
  struct Case {
    const char* name;
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {"absent", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"absent", GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
      {"present", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
      {"nofolder/f", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"folder", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"present", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {"present", GENERIC_WRITE, 9, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(create(c.name, c.access, 0, c.disposition), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name << " disposition " << c.disposition;
  }
  EXPECT_EQ(dir.read("present"), "keep");
}

// Sharing is checked both ways: the first open must share what the second wants, and the second
// must share what the first already has. In the fifth row the first allows writing, but the second
// does not share reading while the first reads, so it is refused; sharing reading in the sixth row
// lets it in.
TEST_F(Files, ShareModeGovernsSecondOpen) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool allowed;
  } cases[] = {
      {GENERIC_WRITE, 0, GENERIC_WRITE, 0, false},
      {GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
  };
  for (const Case& c : cases) {
    dir.write("f", "data");
    HANDLE first = create("f", c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = create("f", c.secondAccess, c.secondShare, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed) << c.firstAccess << "/" << c.firstShare << " then "
                                                          << c.secondAccess << "/" << c.secondShare;
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
  }
}

// The sharing check must come before the file is emptied; otherwise the refused open would wipe
// the first record. The plus sign then lands right after it, so the write position is undisturbed
// too.
TEST_F(Files, RefusedCreateAlwaysLeavesTheOpenFileWhole) {
  HANDLE log = create("debug.lst");
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  write(log, "first record");
  EXPECT_EQ(create("debug.lst"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  write(log, "+");
  CloseHandle(log);
  EXPECT_EQ(dir.read("debug.lst"), "first record+");

  HANDLE again = create("debug.lst");
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "closing ends the sharing restriction";
  CloseHandle(again);
}

TEST_F(Files, HandleRules) {
  dir.write("r", "abc");
  HANDLE reader = create("r", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Starts at a value no call here would return, so the zero below proves that a failed write
  // resets the count.
  DWORD count = 99;
  EXPECT_EQ(WriteFile(reader, "x", 1, &count, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(count, 0u);
  char bytes[8] = {};
  EXPECT_NE(ReadFile(reader, bytes, sizeof bytes, &count, nullptr), 0);
  EXPECT_EQ(std::string(bytes, count), "abc");
  // Reading at the end of the file succeeds with a count of zero; callers must look at the count,
  // not the result.
  EXPECT_NE(ReadFile(reader, bytes, sizeof bytes, &count, nullptr), 0);
  EXPECT_EQ(count, 0u) << "end of file";
  EXPECT_NE(CloseHandle(reader), 0);

  EXPECT_EQ(CloseHandle(reader), 0) << "closed twice";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WriteFile(reader, "x", 1, &count, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), 0);
  EXPECT_EQ(CloseHandle(nullptr), 0);
}

}  // namespace
