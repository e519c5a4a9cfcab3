// Windows-1251, the platform's ANSI code page.
//
// The demo's texts are Russian and travel as 1251 bytes: CP1251("Ошибка") turns a UTF-8
// literal into a static, zero-terminated 1251 string at compile time (a character outside
// the code page is a compile error). The platform turns 1251 into UTF-8 only where text
// meets the host: fonts, window titles.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cp1251 {

// Unicode code points of the bytes 0x80 to 0xBF; 0 marks the one unassigned byte (0x98).
inline constexpr char32_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The code point of one 1251 byte; 0xFFFD for the unassigned byte.
constexpr char32_t toUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);  // А..я in alphabetical order
  char32_t c = kHighHalf[byte - 0x80];
  return c ? c : 0xFFFD;
}

// The 1251 byte of a code point, or -1 when the code page has none.
constexpr int fromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(0xC0 + (c - 0x0410));
  for (int i = 0; i < 64; ++i)
    if (kHighHalf[i] == c && c != 0) return 0x80 + i;
  return -1;
}

// A UTF-8 literal held as a template argument.
template <std::size_t N>
struct Utf8Literal {
  char8_t text[N];
  consteval Utf8Literal(const char8_t (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <std::size_t M>
struct Encoded {
  char bytes[M] = {};
};

// Length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot lead one.
// constexpr, not consteval: clang 14 refuses an immediate call inside a consteval loop.
constexpr int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

template <std::size_t N>
consteval std::size_t encodedLength(const Utf8Literal<N>& in) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < N; ++count) {
    int length = sequenceLength(static_cast<unsigned char>(in.text[i]));
    if (length == 0) throw "invalid UTF-8 in a 1251 literal";
    i += length;
  }
  return count;
}

template <std::size_t M, std::size_t N>
consteval Encoded<M> encode(const Utf8Literal<N>& in) {
  Encoded<M> out;
  std::size_t o = 0;
  for (std::size_t i = 0; i + 1 < N;) {
    int length = sequenceLength(static_cast<unsigned char>(in.text[i]));
    char32_t c = static_cast<unsigned char>(in.text[i]) & (length == 1 ? 0x7F : 0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(in.text[i + k]) & 0x3F);
    i += length;
    int code = fromUnicode(c);
    if (code < 0) throw "character outside Windows-1251 in a 1251 literal";
    out.bytes[o++] = static_cast<char>(code);
  }
  return out;
}

template <Utf8Literal S>
inline constexpr Encoded<encodedLength(S) + 1> kLiteral = encode<encodedLength(S) + 1>(S);

// 1251 bytes to UTF-8, for fonts and window titles.
std::string toUtf8(std::string_view text1251);
// UTF-8 to 1251; characters outside the code page become '?'.
std::string fromUtf8(std::string_view utf8);

}  // namespace cp1251

#define CP1251(text) (::cp1251::kLiteral<u8##text>.bytes)
