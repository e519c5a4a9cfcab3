#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/winbase.h"
#include "tests/support/scratch_directory.h"

namespace {

using testsupport::ScratchDirectory;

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

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, CopiesValueOrDefault) {
  const ReadCase& c = GetParam();
  ScratchDirectory dir;
  if (c.file) dir.write("p.ini", *c.file);
  char buffer[32];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  DWORD got = GetPrivateProfileStringA(c.app, c.key, c.defaultValue, buffer, c.size, ".\\p.ini");
  EXPECT_EQ(got, c.expectedReturn);
  if (c.size > 0) {
    EXPECT_EQ(std::string(buffer), c.expectedText);
  }
  if (c.size < sizeof buffer) {
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the given size";
  }
}

const std::string kFile = "; comment=ignored\r\n[Lumivex 02]\r\nScreen=1,0,0,3\r\n[Other]\r\nKey=other\r\n";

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
        ReadCase{"NullKeyListsNothing", kFile, "Lumivex 02", nullptr, "d", 32, 0, ""}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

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
  EXPECT_EQ(dir.read("p.ini"), c.after);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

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
        WriteCase{"OtherBytesKept", "; \xCE\xF8\xE8\xE1\xEA\xE0\r\n[s]\r\nk=1\r\n\r\n", "k", "v",
                  "; \xCE\xF8\xE8\xE1\xEA\xE0\r\n[s]\r\nk=v\r\n\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ProfileFile, WrittenValueReadsBack) {
  ScratchDirectory dir;
  ASSERT_NE(WritePrivateProfileStringA("Lumivex 02", "Screen", "0,1,2,5", ".\\rm.ini"), 0);
  ASSERT_NE(WritePrivateProfileStringA("Lumivex 02", "Screen", "-1,0,12,-7", ".\\rm.ini"), 0);
  char buffer[80];
  EXPECT_EQ(GetPrivateProfileStringA("Lumivex 02", "Screen", "", buffer, sizeof buffer, ".\\rm.ini"), 10u);
  EXPECT_STREQ(buffer, "-1,0,12,-7");
  EXPECT_EQ(dir.read("rm.ini"), "[Lumivex 02]\r\nScreen=-1,0,12,-7\r\n");
}

TEST(ProfileFile, MissingFolderFailsAndCreatesNothing) {
  ScratchDirectory dir;
  EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", ".\\absent\\p.ini"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent"));
}

TEST(ProfileFile, UnreadableTargetIsLeftAlone) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "p.ini");
  dir.write("p.ini/inside", "x");
  EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", "p.ini"), 0);
  EXPECT_EQ(dir.read("p.ini/inside"), "x");
}

}  // namespace
