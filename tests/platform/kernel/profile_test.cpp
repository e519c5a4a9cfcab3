/*
 * Tests reading and writing of INI files through the private profile calls, on real files in a
 * scratch directory made for each test. Tables of cases drive three fixtures: one reads a value
 * into a guarded buffer, one compares the whole file after a write, and one arranges a file,
 * records its state, saves and checks what survived. Single tests cover failures, leftovers and a
 * writer killed in mid-save. The tests name files by relative paths, so they need the scratch
 * directory to be the working directory while it lives.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "platform/winbase.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unprivileged.h"

namespace {

using testsupport::ScratchDirectory;

// One lookup: the file's content, the arguments, and the result. The expected return counts the
// characters copied without the terminating zero.
struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // nothing: no file
  const char* app;
  const char* key;
  const char* defaultValue;
  DWORD size;
  DWORD expectedReturn;
  std::string expectedText;
};

// The suite takes its test names from this printout, so case names must be unique within a suite
// and hold only letters, digits and underscores.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, CopiesValueOrDefault) {
  const ReadCase& c = GetParam();
  ScratchDirectory dir;
  if (c.file) dir.write("p.ini", *c.file);
  char buffer[32];
  // Marks the buffer so that a byte written past the given size shows up below.
  std::fill(std::begin(buffer), std::end(buffer), '#');
  DWORD got = GetPrivateProfileStringA(c.app, c.key, c.defaultValue, buffer, c.size, ".\\p.ini");
  EXPECT_EQ(got, c.expectedReturn);
  // With size 0 there is no room even for the terminator, so the buffer holds no string to
  // compare.
  if (c.size > 0) {
    EXPECT_EQ(std::string(buffer), c.expectedText);
  }
  // Size 32 fills the whole buffer and leaves no guard byte to look at. Size 4 checks buffer[4],
  // and size 0 checks that buffer[0] was not touched.
  if (c.size < sizeof buffer) {
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the given size";
  }
}

// Key exists only in the second section, so a search that runs past the end of the first one is
// caught.
const std::string kFile = "; comment=ignored\r\n[Lumivex 02]\r\nScreen=1,0,0,3\r\n[Other]\r\nKey=other\r\n";

// Blanks around a value go first, then one matching pair of quotes, so the blanks inside " a "
// stay and three characters return. A default loses trailing blanks only: " dflt \t" gives 5.
// Cutting leaves room for the terminator: abcdef with size 4 gives abc and returns 3. The UTF-16
// text needs its length, 2 mark bytes plus 8 characters of 2 bytes, because zeros would end a
// plain literal; it is split before the 1 so that \0 and 1 do not form one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(
        ReadCase{"MissingFileGivesDefaultWithoutTrailingBlanks", std::nullopt, "s", "k", " dflt \t", 32, 5, " dflt"},
        ReadCase{"MissingFileNullDefault", std::nullopt, "s", "k", nullptr, 32, 0, ""},
        ReadCase{"MissingSection", kFile, "Absent", "Screen", "d", 32, 1, "d"},
        ReadCase{"MissingKey", kFile, "Lumivex 02", "Absent", "", 32, 0, ""},
        ReadCase{"KeyOfAnotherSectionNotTaken", kFile, "Lumivex 02", "Key", "", 32, 0, ""},
        ReadCase{"Found", kFile, "Lumivex 02", "Screen", "", 32, 7, "1,0,0,3"},
        ReadCase{"NamesIgnoreCase", kFile, "LUMIVEX 02", "screen", "", 32, 7, "1,0,0,3"},
        ReadCase{"CommentLineIsNoKey", "[s]\r\n;k=1\r\n", "s", ";k", "d", 32, 1, "d"},
        ReadCase{"BlanksAroundNamesAndValue", "[ s ]\r\n  k \t=  a b  \t\r\n", "s", "k", "", 32, 3, "a b"},
        ReadCase{"DoubleQuotesDropped", "[s]\r\nk=\" a \"\r\n", "s", "k", "", 32, 3, " a "},
        ReadCase{"SingleQuotesDropped", "[s]\r\nk='x'\r\n", "s", "k", "", 32, 1, "x"},
        ReadCase{"LoneQuoteKept", "[s]\r\nk=\"\r\n", "s", "k", "", 32, 1, "\""},
        ReadCase{"MixedQuotesKept", "[s]\r\nk=\"x'\r\n", "s", "k", "", 32, 3, "\"x'"},
        ReadCase{"EmptyValue", "[s]\r\nk=\r\n", "s", "k", "d", 32, 0, ""},
        ReadCase{"LfEndings", "[s]\nj=1\nk=2\n", "s", "k", "", 32, 1, "2"},
        ReadCase{"CrEndings", "[s]\rj=1\rk=2\r", "s", "k", "", 32, 1, "2"},
        ReadCase{"LastLineWithoutEnding", "[s]\r\nk=end", "s", "k", "", 32, 3, "end"},
        ReadCase{"FirstMatchWins", "[s]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n", "s", "k", "", 32, 1, "1"},
        ReadCase{"CutToSizeMinusOne", "[s]\r\nk=abcdef\r\n", "s", "k", "", 4, 3, "abc"},
        ReadCase{"DefaultCutToo", std::nullopt, "s", "k", "abcdef", 3, 2, "ab"},
        ReadCase{"SizeZeroCopiesNothing", "[s]\r\nk=abc\r\n", "s", "k", "", 0, 0, ""},
        ReadCase{"BytesOf1251Unchanged", "[s]\r\nk=\xD4\xE0\xE9\xEB\r\n", "s", "k", "", 32, 4, "\xD4\xE0\xE9\xEB"},
        ReadCase{"NullKeyListsNothing", kFile, "Lumivex 02", nullptr, "d", 32, 0, ""},
        ReadCase{"Utf8MarkSkipped", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "d", 32, 1, "1"},
        ReadCase{"Utf16IsNotRead", std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0" "1\0", 18), "s", "k", "d", 32, 1,
                 "d"}),
    ::testing::PrintToStringParamName());

// One write to section s. A null value deletes the key, a null key deletes the whole section, and
// no text before means that the file does not exist yet.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;
  const char* key;
  const char* value;
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  ScratchDirectory dir;
  if (c.before) dir.write("p.ini", *c.before);
  EXPECT_NE(WritePrivateProfileStringA("s", c.key, c.value, ".\\p.ini"), 0);
  // Compares every byte, so a change to comments, line endings or other sections fails too. A file
  // that cannot be read compares unequal to any text.
  EXPECT_EQ(dir.read("p.ini"), c.after);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

// A replaced line is written afresh as key=value, so "  k = old " becomes "k=v", but its own line
// ending stays. A new key goes after the last key of its section, ahead of trailing comments and
// blank lines. A new section is set off by one blank line: an unended last line is ended first,
// and a blank line already there is not doubled. A file that is empty or holds only the UTF-8 mark
// gets no blank line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    testing::Values(
        WriteCase{"NewFile", std::nullopt, "k", "v", "[s]\r\nk=v\r\n"},
        WriteCase{"EmptyFile", "", "k", "v", "[s]\r\nk=v\r\n"},
        WriteCase{"KeyReplacedInPlace", "; c\r\n[s]\r\na=1\r\n  k = old \r\nz=2\r\n", "k", "v",
                  "; c\r\n[s]\r\na=1\r\nk=v\r\nz=2\r\n"},
        WriteCase{"ReplacedKeyTakesCallersSpelling", "[S]\r\nK=1\r\n", "k", "v", "[S]\r\nk=v\r\n"},
        WriteCase{"ReplacedLineKeepsItsEnding", "[s]\nk=1\nx=2", "k", "v", "[s]\nk=v\nx=2"},
        WriteCase{"NewKeyAfterLastKeyOfSection", "[s]\r\na=1\r\n; note\r\n\r\n[t]\r\nb=2\r\n", "k", "v",
                  "[s]\r\na=1\r\nk=v\r\n; note\r\n\r\n[t]\r\nb=2\r\n"},
        WriteCase{"NewKeyInSectionWithoutKeys", "[s]\r\n[t]\r\nb=2\r\n", "k", "v", "[s]\r\nk=v\r\n[t]\r\nb=2\r\n"},
        WriteCase{"NewKeyAfterUnendedLastLine", "[s]\r\na=1", "k", "v", "[s]\r\na=1\r\nk=v\r\n"},
        WriteCase{"NewSectionAfterOneBlankLine", "[t]\r\nb=2\r\n", "k", "v", "[t]\r\nb=2\r\n\r\n[s]\r\nk=v\r\n"},
        WriteCase{"NewSectionAfterUnendedLastLine", "[t]\r\nb=2", "k", "v", "[t]\r\nb=2\r\n\r\n[s]\r\nk=v\r\n"},
        WriteCase{"NewSectionWhenFileEndsBlank", "[t]\r\nb=2\r\n\r\n", "k", "v", "[t]\r\nb=2\r\n\r\n[s]\r\nk=v\r\n"},
        WriteCase{"NullValueDeletesKey", "[s]\r\na=1\r\nk=2\r\nz=3\r\n", "k", nullptr, "[s]\r\na=1\r\nz=3\r\n"},
        WriteCase{"NullKeyDeletesSection", "[t]\r\nb=2\r\n[s]\r\na=1\r\n[u]\r\nc=3\r\n", nullptr, nullptr,
                  "[t]\r\nb=2\r\n[u]\r\nc=3\r\n"},
        WriteCase{"Utf8MarkKept", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "k", "v", "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
        WriteCase{"Utf8MarkAloneThenNewSection", "\xEF\xBB\xBF", "k", "v", "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
        WriteCase{"OtherBytesKept", "; \xCE\xF8\xE8\xE1\xEA\xE0\r\n[s]\r\nk=1\r\n\r\n", "k", "v",
                  "; \xCE\xF8\xE8\xE1\xEA\xE0\r\n[s]\r\nk=v\r\n\r\n"}),
    ::testing::PrintToStringParamName());

TEST(ProfileFile, WrittenValueReadsBack) {
  ScratchDirectory dir;
  ASSERT_NE(WritePrivateProfileStringA("Lumivex 02", "Screen", "0,1,2,5", ".\\rm.ini"), 0);
  ASSERT_NE(WritePrivateProfileStringA("Lumivex 02", "Screen", "-1,0,12,-7", ".\\rm.ini"), 0);
  char buffer[80];
  // The ten characters of "-1,0,12,-7", terminator not counted.
  EXPECT_EQ(GetPrivateProfileStringA("Lumivex 02", "Screen", "", buffer, sizeof buffer, ".\\rm.ini"), 10u);
  EXPECT_STREQ(buffer, "-1,0,12,-7");
  // One header and one key show that the second write replaced the first instead of adding to it.
  EXPECT_EQ(dir.read("rm.ini"), "[Lumivex 02]\r\nScreen=-1,0,12,-7\r\n");
}

TEST(ProfileFile, MissingFolderFailsAndCreatesNothing) {
  ScratchDirectory dir;
  // A save may create the file, as the NewFile case shows, but not the folder it should lie in.
  EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", ".\\absent\\p.ini"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent"));
}

TEST(ProfileFile, UnreadableTargetIsLeftAlone) {
  ScratchDirectory dir;
  // A folder under the file's name cannot be read as a file, so the save must fail. The file
  // inside shows that the folder was not replaced.
  std::filesystem::create_directory(dir.path() / "p.ini");
  dir.write("p.ini/inside", "x");
  EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", "p.ini"), 0);
  EXPECT_EQ(dir.read("p.ini/inside"), "x");
}

namespace fs = std::filesystem;

// Lists names of this folder only, without descending, so two listings can be compared to find
// files added or lost.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Uses lstat, so for a symbolic link the result describes the link and not its target. The check
// is EXPECT because ASSERT cannot be used in a function that returns a value; after a failure the
// result is all zeros.
struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The two texts differ only in the value, so the comment line shows that the rest of the file came
// through the save.
const std::string kOld = "; kept\r\n[s]\r\nk=old\r\n";
const std::string kNew = "; kept\r\n[s]\r\nk=new\r\n";

// What a file must keep across a save: how it is set up, and what must hold afterwards.
struct ProtectionCase {
  const char* name;
  std::function<void(const ScratchDirectory&)> arrange;  // p.ini holds kOld unless arranged otherwise
  bool unprivileged;  // the save runs where permissions bind (as nobody under root)
  // Whether the save must report success. A refusal is also a valid way to protect a file.
  bool saved;
  std::function<void(const ScratchDirectory&, const struct stat& before)> check;
};

void PrintTo(const ProtectionCase& c, std::ostream* os) { *os << c.name; }

class ProfileProtection : public testing::TestWithParam<ProtectionCase> {};

TEST_P(ProfileProtection, KeepsWhatTheFileMustKeep) {
  const ProtectionCase& c = GetParam();
  ScratchDirectory dir;
  dir.write("p.ini", kOld);
  if (c.arrange) c.arrange(dir);
  // Taken after the arrangement, so it records the changed mode, owner or link that the save has
  // to keep.
  const struct stat before = statOf(dir.path() / "p.ini");
  std::set<std::string> namesBefore = entries(dir.path());
  // Returns 0 for success like an exit status, so a direct call and an unprivileged run can be
  // compared in the same way.
  auto save = [] { return WritePrivateProfileStringA("s", "k", "new", "p.ini") ? 0 : 1; };
  int failed = c.unprivileged ? testsupport::runUnprivileged(save) : save();
  EXPECT_EQ(failed, c.saved ? 0 : 1);
  // Names that the arrangement put there must survive as well, even one that the save would like
  // to use for its temporary file.
  EXPECT_EQ(entries(dir.path()), namesBefore) << "a file was left behind or lost";
  c.check(dir, before);
}

// The file at p.ini, through any link, is the same file (inode) it was.
void sameFile(const ScratchDirectory& dir, const struct stat& before) {
  // Follows links, unlike statOf. Renaming a new file over the old one would change the inode, so
  // an equal number shows that the existing file was written in place.
  struct stat now {};
  ASSERT_EQ(stat((dir.path() / "p.ini").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileProtection,
    testing::Values(
        ProtectionCase{"ReadOnlyFileRefused", [](const ScratchDirectory&) { chmod("p.ini", 0444); }, false, false,
                       [](const ScratchDirectory& dir, const struct stat& before) {
                         // This save keeps its privileges, and root can write to a file of mode
                         // 0444. The refusal therefore has to come from looking at the mode, not
                         // from a failed open.
                         EXPECT_EQ(dir.read("p.ini"), kOld);
                         EXPECT_EQ(statOf(dir.path() / "p.ini").st_mode, before.st_mode);
                       }},
        ProtectionCase{"Utf16Refused",
                       [](const ScratchDirectory& dir) { dir.write("p.ini", std::string("\xFF\xFE[\0s\0]\0", 8)); },
                       false, false,
                       [](const ScratchDirectory& dir, const struct stat&) {
                         // The 8 bytes are the mark and three two-byte characters. Inserting
                         // single-byte text would spoil such a file, so it must stay as it was.
                         EXPECT_EQ(dir.read("p.ini"), std::string("\xFF\xFE[\0s\0]\0", 8));
                       }},
        ProtectionCase{"SymbolicLinkWrittenThrough",
                       [](const ScratchDirectory& dir) {
                         fs::create_directory(dir.path() / "real");
                         fs::rename(dir.path() / "p.ini", dir.path() / "real" / "target.ini");
                         // A relative target is resolved from the link's own folder, here the
                         // scratch directory.
                         fs::create_symlink("real/target.ini", dir.path() / "p.ini");
                       },
                       false, true,
                       [](const ScratchDirectory& dir, const struct stat& before) {
                         // The link must still be a link with its own old inode, so the new file
                         // was not renamed over it.
                         EXPECT_TRUE(S_ISLNK(statOf(dir.path() / "p.ini").st_mode));
                         EXPECT_EQ(statOf(dir.path() / "p.ini").st_ino, before.st_ino);
                         EXPECT_EQ(dir.read("real/target.ini"), kNew);
                         // The fixture compares only the top folder, so a temporary left beside
                         // the target has to be looked for here.
                         EXPECT_EQ(entries(dir.path() / "real"), std::set<std::string>{"target.ini"});
                       }},
        ProtectionCase{"HardLinkRewrittenInPlace",
                       [](const ScratchDirectory& dir) { fs::create_hard_link(dir.path() / "p.ini", dir.path() / "twin"); },
                       false, true,
                       [](const ScratchDirectory& dir, const struct stat& before) {
                         // Replacing p.ini by a rename would leave twin with the old text and a
                         // link count of 1.
                         sameFile(dir, before);
                         EXPECT_EQ(dir.read("twin"), kNew);
                         EXPECT_EQ(statOf(dir.path() / "p.ini").st_nlink, 2u);
                       }},
        ProtectionCase{"ModeKept", [](const ScratchDirectory&) { chmod("p.ini", 0604); }, false, true,
                       [](const ScratchDirectory& dir, const struct stat&) {
                         EXPECT_EQ(dir.read("p.ini"), kNew);
                         // The mask drops the file type bits. A newly created file would get its
                         // mode from the umask, so 0604 has to be carried over on purpose.
                         EXPECT_EQ(statOf(dir.path() / "p.ini").st_mode & 07777, 0604u);
                       }},
        ProtectionCase{"OwnerKept",
                       // Only root can hand a file to another user; otherwise the owner is ours.
                       [](const ScratchDirectory&) {
                         if (geteuid() == 0) {
                           EXPECT_EQ(chown("p.ini", 65534, 65534), 0);
                         }
                       },
                       false, true,
                       [](const ScratchDirectory& dir, const struct stat& before) {
                         EXPECT_EQ(dir.read("p.ini"), kNew);
                         EXPECT_EQ(statOf(dir.path() / "p.ini").st_uid, before.st_uid);
                         EXPECT_EQ(statOf(dir.path() / "p.ini").st_gid, before.st_gid);
                       }},
        ProtectionCase{"ForeignOwnerKeptByWritingInPlace",
                       // Writable by all, in a folder open to all, saved by another user.
                       [](const ScratchDirectory& dir) {
                         // The open folder would let the other user create and rename files, but a
                         // replacement would then belong to that user. Writing in place is what
                         // keeps the owner.
                         chmod(dir.path().c_str(), 0777);
                         chmod("p.ini", 0666);
                       },
                       true, true,
                       [](const ScratchDirectory& dir, const struct stat& before) {
                         sameFile(dir, before);
                         EXPECT_EQ(dir.read("p.ini"), kNew);
                         EXPECT_EQ(statOf(dir.path() / "p.ini").st_uid, before.st_uid);
                       }},
        ProtectionCase{"ReadOnlyFolderRewrittenInPlace",
                       [](const ScratchDirectory& dir) {
                         // The file can be written but the folder takes no new entries, so no
                         // temporary can be created and the save has to write in place.
                         chmod("p.ini", 0666);
                         chmod(dir.path().c_str(), 0555);
                       },
                       true, true,
                       [](const ScratchDirectory& dir, const struct stat& before) {
                         sameFile(dir, before);
                         EXPECT_EQ(dir.read("p.ini"), kNew);
                       }},
        ProtectionCase{"TemporaryNameTakenByAFolder",
                       [](const ScratchDirectory& dir) { fs::create_directory(dir.path() / "p.ini.tmp"); }, false, true,
                       [](const ScratchDirectory& dir, const struct stat& before) {
                         // With the temporary name taken, the save falls back to writing in place.
                         // It neither removes the folder nor puts anything in it.
                         sameFile(dir, before);
                         EXPECT_EQ(dir.read("p.ini"), kNew);
                         EXPECT_TRUE(fs::is_empty(dir.path() / "p.ini.tmp"));
                       }},
        ProtectionCase{"TemporaryNameIsALinkNotFollowed",
                       [](const ScratchDirectory& dir) {
                         // Opening the temporary name through the link would overwrite this file.
                         dir.write("victim", "someone else's");
                         fs::create_symlink("victim", dir.path() / "p.ini.tmp");
                       },
                       false, true,
                       [](const ScratchDirectory& dir, const struct stat&) {
                         EXPECT_EQ(dir.read("p.ini"), kNew);
                         EXPECT_EQ(dir.read("victim"), "someone else's");
                       }}),
    ::testing::PrintToStringParamName());

TEST(ProfileFile, StaleTemporaryIsTakenOverByTheNextSave) {
  ScratchDirectory dir;
  dir.write("p.ini", kOld);
  // At 31 bytes this is longer than the 20 bytes of the new text, so a save that reused the file
  // without emptying it would leave a tail behind. The fixture above cannot hold this case, as it
  // expects the same names before and after.
  dir.write("p.ini.tmp", "half a save of a killed process");
  EXPECT_NE(WritePrivateProfileStringA("s", "k", "new", "p.ini"), 0);
  EXPECT_EQ(dir.read("p.ini"), kNew);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"p.ini"});
}

// A process killed at random moments of a stream of saves: the file is always one whole
// version, and the next save leaves nothing else in the folder.
TEST(ProfileFile, KilledWhileSavingLeavesOldOrNewAndNoOrphan) {
  ScratchDirectory dir;
  // The whole files are 10 and 309 bytes long, so a cut or mixed write matches neither version.
  const std::string shortValue = "1", longValue(300, 'x');
  const std::set<std::string> versions = {"[s]\r\nk=" + shortValue + "\r\n", "[s]\r\nk=" + longValue + "\r\n"};
  // Puts a whole version in place before the first child starts, so the file must exist whenever a
  // kill strikes.
  ASSERT_NE(WritePrivateProfileStringA("s", "k", shortValue.c_str(), "p.ini"), 0);
  std::mt19937 random(19);
  int orphans = 0;
  const int kills = 25;
  for (int kill = 0; kill < kills; ++kill) {
    pid_t child = fork();
    if (child == 0) {
      // The loop has no end, so the child leaves only by the signal and never returns into the
      // test code or removes the shared scratch directory.
      for (int i = 0;; ++i) WritePrivateProfileStringA("s", "k", (i % 2 ? longValue : shortValue).c_str(), "p.ini");
    }
    ASSERT_GT(child, 0);
    // The fixed seed repeats the delays, but where in a save the kill lands still depends on
    // scheduling.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 5000)(random)));
    ::kill(child, SIGKILL);
    // Waits until the child is gone, so that it cannot change the file during the checks below.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(dir.read("p.ini")) << "kill " << kill;
    EXPECT_EQ(versions.count(*dir.read("p.ini")), 1u) << "kill " << kill << ": " << *dir.read("p.ini");
    // Counted before the next save clears it away. An orphan is allowed at this point, so it is
    // not a failure.
    if (entries(dir.path()).size() > 1) ++orphans;
    // This save must cope with whatever the kill left, and it puts the short version back for the
    // next round.
    ASSERT_NE(WritePrivateProfileStringA("s", "k", shortValue.c_str(), "p.ini"), 0);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"p.ini"}) << "kill " << kill;
  }
  // Only printed, because the count depends on timing; a count of 0 means that no kill left a
  // temporary behind in this run.
  std::printf("%d of %d kills left a temporary behind until the next save\n", orphans, kills);
}

}  // namespace
