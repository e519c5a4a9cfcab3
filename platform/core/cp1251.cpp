/*
 * Converts text between Windows-1251 and UTF-8, one character at a time. Both directions pass
 * through a Unicode code point, and whatever cannot be turned into 1251 comes out as a question
 * mark.
 */
#include "platform/cp1251.h"

namespace cp1251 {

namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string toUtf8(std::string_view text1251) {
  std::string out;
  out.reserve(text1251.size() * 2);
  for (char ch : text1251) appendUtf8(out, toUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= utf8.size() + (extra == 0)) {  // a sequence cut short
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cont & 0x3F);
    }
    // A broken sequence uses up one byte only, so the byte that broke it is read afresh: C3 41
    // gives a question mark, then 41 on its own.
    i += valid ? 1 + extra : 1;
    int code = valid ? fromUnicode(c) : -1;
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

}  // namespace cp1251
