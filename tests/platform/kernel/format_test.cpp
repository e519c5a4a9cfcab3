/*
 * Checks the Win32 text formatters against exact strings, including where they part from C's
 * printf. Two variadic helpers pass their arguments on as a va_list, and the first also compares
 * the returned length with the text. Non-ASCII results are bytes of the Cyrillic code page 1251.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/winbase.h"

namespace {

// Formats through wvsprintfA and checks that the result agrees with the text written.
std::string format(const char* pattern, ...) {
  char buffer[2048];
  std::memset(buffer, '#', sizeof buffer);
  va_list args;
  va_start(args, pattern);
  int written = wvsprintfA(buffer, pattern, args);
  va_end(args);
  EXPECT_EQ(written, static_cast<int>(std::strlen(buffer))) << pattern;
  return buffer;
}

TEST(Wvsprintf, IntegerSizes) {
  EXPECT_EQ(format("%d|%i", 42, -42), "42|-42");
  EXPECT_EQ(format("%ld", -1), "-1");
  EXPECT_EQ(format("%d", INT_MIN), "-2147483648");
  EXPECT_EQ(format("%u", -1), "4294967295");
  EXPECT_EQ(format("%lu", 3000000000u), "3000000000");
  EXPECT_EQ(format("%x|%X|%lx", 255, 255, -1), "ff|FF|ffffffff");
  // Only the low 16 bits count: 70000 less 65536 is 4464, and 0xFFFF read as signed is -1.
  EXPECT_EQ(format("%hd", 70000), "4464");
  EXPECT_EQ(format("%hd", 0xFFFF), "-1");
  EXPECT_EQ(format("%hu", -1), "65535");
  EXPECT_EQ(format("%Ix", static_cast<std::uintptr_t>(0x123456789ull)), "123456789");
  EXPECT_EQ(format("%Id", static_cast<std::intptr_t>(-5000000000ll)), "-5000000000");
  // Pointers print as sixteen digits, zero-filled and without a 0x prefix.
  EXPECT_EQ(format("%p", reinterpret_cast<void*>(0x1234)), "0000000000001234");
}

TEST(Wvsprintf, FlagsWidthPrecisionOnNumbers) {
  EXPECT_EQ(format("[%5d]", 42), "[   42]");
  EXPECT_EQ(format("[%-5d]", 42), "[42   ]");
  EXPECT_EQ(format("[%05d]", 42), "[00042]");
  EXPECT_EQ(format("[%05d]", -42), "[-0042]");
  EXPECT_EQ(format("[%-05d]", 42), "[42   ]");
  EXPECT_EQ(format("[%2d]", 12345), "[12345]");
  EXPECT_EQ(format("%#x|%#X|%#x", 255, 255, 0), "0xff|0XFF|0");
  // The prefix counts towards the width of 10, leaving eight digits.
  EXPECT_EQ(format("%#010x", 255), "0x000000ff");
  EXPECT_EQ(format("%.4d|%.4d", 7, -7), "0007|-0007");
  // Unlike in C, a zero with precision 0 still prints a digit.
  EXPECT_EQ(format("%.0d|%.d|%d", 0, 0, 0), "0|0|0");
  EXPECT_EQ(format("[%8.4x]", 0xab), "[    00ab]");
}

TEST(Wvsprintf, StringsAndCharacters) {
  const char* none = nullptr;
  EXPECT_EQ(format("%s|%hs", "abc", "def"), "abc|def");
  EXPECT_EQ(format("%s", none), "(null)");
  EXPECT_EQ(format("%.2s|%.0s|", "abcdef", "abc"), "ab||");
  EXPECT_EQ(format("[%6s][%-6s]", "ab", "ab"), "[    ab][ab    ]");
  // The Cyrillic letter becomes byte C6, and the snowman, absent from the code page, a question
  // mark. The expected literal is split so that the letter a is not read as another hex digit.
  EXPECT_EQ(format("%S|%ls", u"\u0416a", u"\u2603"), "\xC6" "a|?");
  EXPECT_EQ(format("%c%c", 'A', 'z'), "Az");
  // A zero character is dropped; written out, it would end the text early.
  EXPECT_EQ(format("[%c][%hc][%lc]", 0, 0, 0), "[][][]");
  EXPECT_EQ(format("%lc%C", u'\u042F', u'b'), "\xDF" "b");
  EXPECT_EQ(format("[%3c]", 'x'), "[  x]");
}

// An unknown field loses its percent sign and any precision already read, and the text goes on
// from the offending character. The plus sign is not a flag here, so it starts such text.
TEST(Wvsprintf, PercentAndUnknownFields) {
  EXPECT_EQ(format("100%%"), "100%");
  EXPECT_EQ(format("%y"), "y");
  EXPECT_EQ(format("%+d", 5), "+d");
  EXPECT_EQ(format("%.2f"), "f");
  EXPECT_EQ(format("abc%"), "abc");
  EXPECT_EQ(format("\xD4\xE0%d\r\n", 1), "\xD4\xE0" "1\r\n");
}

TEST(Wvsprintf, CutAt1023Characters) {
  std::string longText(2000, 'a');
  EXPECT_EQ(format("%s", longText.c_str()), std::string(1023, 'a'));
  // The limit cuts inside a field: after 1022 letters only the first digit fits.
  EXPECT_EQ(format("%s%d", std::string(1022, 'b').c_str(), 12345), std::string(1022, 'b') + "1");
}

int bounded(char* buffer, int capacity, const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  int written = wvnsprintfA(buffer, capacity, pattern, args);
  va_end(args);
  return written;
}

// Capacity includes the terminator, so 8 leaves room for seven letters. The byte just past the
// capacity must keep its filler.
TEST(Wvnsprintf, StaysWithinCapacity) {
  struct Case {
    int capacity;
    const char* expected;
  } cases[] = {{8, "abcdefg"}, {11, "abcdefghij"}, {64, "abcdefghij"}, {1, ""}};
  for (const Case& c : cases) {
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    int written = bounded(buffer, c.capacity, "%s", "abcdefghij");
    EXPECT_STREQ(buffer, c.expected) << c.capacity;
    EXPECT_EQ(written, static_cast<int>(std::strlen(c.expected))) << c.capacity;
    EXPECT_EQ(buffer[c.capacity], '#') << c.capacity;
  }
  char untouched = '#';
  // With no capacity, not even a terminator may be written.
  EXPECT_EQ(bounded(&untouched, 0, "%s", "x"), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(Wsprintf, SameRulesAsWvsprintf) {
  char buffer[64];
  EXPECT_EQ(wsprintfA(buffer, "%d,%d,%d,%d", 0, 1, -2, 5), 8);
  EXPECT_STREQ(buffer, "0,1,-2,5");
}

}  // namespace
