// wvsprintfA, wsprintfA and the bounded wvnsprintfA.
//
// Field: %[-][#][0][width][.precision][h|l|I]type. The three flags are taken in any order.
// A field that does not end in a known type prints the character where it stopped, so "%%"
// gives '%' and "%+d" gives "+d". On numbers a precision is the least digit count (0 or a
// bare '.' still shows one digit); on strings it is the most characters, a bare '.' meaning
// none. '0' pads numbers only. Output never exceeds 1023 characters.
#include <cstdint>
#include <cstring>

#include "platform/cp1251.h"
#include "platform/winbase.h"

namespace kernel {
namespace {

// Formatted text is built in a caller's buffer under a fixed limit. The three entry points choose
// that limit and pass on to formatInto, which copies plain characters, parses each field into a
// Field and hands its argument to the string or number writers. Those work out the full length
// first, so that padding can go before the text, and send everything through one Output. Arguments
// are taken from the list in format order, so a field must read exactly the type its caller
// passed.
constexpr int kMaxOutput = 1023;

class Output {
 public:
  // `limit` leaves out the terminator, so the buffer must hold limit + 1 bytes. Since count_ never
  // passes limit_, finish has room for the '\0' even when text was dropped.
  Output(char* out, int limit) : out_(out), limit_(limit) {}
  void put(char c) {
    if (count_ < limit_) out_[count_++] = c;
  }
  void repeat(char c, int times) {
    for (int i = 0; i < times; ++i) put(c);
  }
  bool full() const { return count_ >= limit_; }
  int finish() {
    out_[count_] = '\0';
    return count_;
  }

 private:
  char* out_;
  int limit_;
  int count_ = 0;
};

struct Field {
  bool left = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  bool hasPrecision = false;
  int precision = 0;
  char size = 0;  // 'h', 'l', 'I' or 0
};

// The result is one 1251 byte per UTF-16 unit, with '?' for a unit that has none. This one-to-one
// rule lets putWideString use the unit count as the printed length.
char narrowOf(unsigned unit) {
  int byte = unit < 0x80 ? static_cast<int>(unit) : cp1251::fromUnicode(static_cast<char32_t>(unit));
  return byte < 0 ? '?' : static_cast<char>(byte);
}

// Blanks around `length` characters produced by `emit`; never zeros, which are for numbers.
template <typename Emit>
void padded(Output& out, const Field& field, int length, Emit&& emit) {
  int pad = field.width > length ? field.width - length : 0;
  if (!field.left) out.repeat(' ', pad);
  emit();
  if (field.left) out.repeat(' ', pad);
}

void putNarrowString(Output& out, const Field& field, const char* text) {
  if (!text) text = "(null)";
  int length = 0;
  while (text[length] && (!field.hasPrecision || length < field.precision)) ++length;
  padded(out, field, length, [&] {
    for (int i = 0; i < length; ++i) out.put(text[i]);
  });
}

void putWideString(Output& out, const Field& field, const char16_t* text) {
  if (!text) return putNarrowString(out, field, nullptr);
  int length = 0;
  while (text[length] && (!field.hasPrecision || length < field.precision)) ++length;
  padded(out, field, length, [&] {
    for (int i = 0; i < length; ++i) out.put(narrowOf(text[i]));
  });
}

void putNumber(Output& out, const Field& field, std::uint64_t magnitude, bool negative, int base, bool upper) {
  // Digits are stored lowest first and printed backwards. The longest case, a 64-bit value in
  // decimal, takes 20.
  char digits[24];
  int count = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[count++] = set[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude);
  bool isZero = count == 1 && digits[0] == '0';

  // A precision of 0 or none still shows one digit.
  int minDigits = field.hasPrecision && field.precision > 1 ? field.precision : 1;
  int zeros = minDigits > count ? minDigits - count : 0;
  const char* prefix = negative ? "-" : (field.alternate && base == 16 && !isZero) ? (upper ? "0X" : "0x") : "";
  int prefixLength = static_cast<int>(std::strlen(prefix));
  // Sign or prefix, precision zeros and digits all count towards the width: "%6.3d" of -7 has
  // length 1 + 2 + 1 = 4, so two blanks go before "-007".
  int length = prefixLength + zeros + count;
  int pad = field.width > length ? field.width - length : 0;

  if (!field.left && !field.zero) out.repeat(' ', pad);
  for (int i = 0; i < prefixLength; ++i) out.put(prefix[i]);
  // Zero padding comes after the prefix, where blanks come before it: "%05d" of -5 gives "-0005"
  // and "%#08x" of 255 gives "0x0000ff".
  if (!field.left && field.zero) out.repeat('0', pad);
  out.repeat('0', zeros);
  while (count) out.put(digits[--count]);
  if (field.left) out.repeat(' ', pad);
}

int formatInto(char* buffer, int limit, const char* format, va_list args) {
  Output out(buffer, limit);
  if (!format) return out.finish();
  const char* p = format;
  // Once the output is full, the remaining fields are not parsed and their arguments not read.
  while (*p && !out.full()) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    ++p;
    Field field;
    for (;; ++p) {
      if (*p == '-')
        field.left = true;
      else if (*p == '#')
        field.alternate = true;
      else if (*p == '0')
        field.zero = true;
      else
        break;
    }
    for (; *p >= '0' && *p <= '9'; ++p)
      if (field.width < 100000) field.width = field.width * 10 + (*p - '0');
    if (*p == '.') {
      field.hasPrecision = true;
      for (++p; *p >= '0' && *p <= '9'; ++p)
        if (field.precision < 100000) field.precision = field.precision * 10 + (*p - '0');
    }
    if (*p == 'h' || *p == 'l' || *p == 'I') field.size = *p++;
    // Zeros added on the right would change the number, so '-' overrides '0'.
    if (field.left) field.zero = false;

    switch (char type = *p) {
      case 'c':
      case 'C': {
        // Lower case is narrow and upper case wide unless a size says otherwise: 'l' forces wide,
        // 'h' narrow. The 's' and 'S' fields follow the same rule.
        bool wide = field.size == 'l' || (type == 'C' && field.size != 'h');
        int value = va_arg(args, int);
        char c = wide ? narrowOf(static_cast<unsigned>(value) & 0xFFFF) : static_cast<char>(value);
        // A zero character would end the text early, so it prints nothing, not even its padding.
        // The second test catches values that become zero when cut, such as 0x100.
        if (value != 0 && c != '\0') padded(out, field, 1, [&] { out.put(c); });
        break;
      }
      case 's':
      case 'S': {
        bool wide = field.size == 'l' || (type == 'S' && field.size != 'h');
        if (wide)
          putWideString(out, field, va_arg(args, const char16_t*));
        else
          putNarrowString(out, field, va_arg(args, const char*));
        break;
      }
      case 'd':
      case 'i': {
        std::int64_t value;
        if (field.size == 'I')
          value = va_arg(args, std::intptr_t);
        else if (field.size == 'h')
          value = static_cast<std::int16_t>(va_arg(args, int));
        else
          value = static_cast<LONG>(va_arg(args, int));
        // Negated as unsigned, because the least 64-bit value has no positive counterpart in the
        // signed type.
        std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        putNumber(out, field, magnitude, value < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        std::uint64_t value;
        if (field.size == 'I')
          value = va_arg(args, std::uintptr_t);
        else if (field.size == 'h')
          value = static_cast<std::uint16_t>(va_arg(args, unsigned));
        else
          value = static_cast<DWORD>(va_arg(args, unsigned));
        putNumber(out, field, value, false, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      case 'p': {
        // A pointer is printed as 16 upper-case digits without a prefix, whatever precision was
        // given: 0x1A2B gives "0000000000001A2B". Width and '-' still apply.
        Field hex = field;
        hex.alternate = false;
        hex.hasPrecision = true;
        hex.precision = 16;
        putNumber(out, hex, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), false, 16, true);
        break;
      }
      case '\0':
        // Returning here keeps the `++p` below from stepping past the terminator.
        return out.finish();
      default:
        out.put(type);
        break;
    }
    ++p;
  }
  return out.finish();
}

}  // namespace
}  // namespace kernel

int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args) {
  if (!out) return 0;
  return kernel::formatInto(out, kernel::kMaxOutput, format, args);
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = wvsprintfA(out, format, args);
  va_end(args);
  return written;
}

int WINAPI wvnsprintfA(LPSTR out, int capacity, LPCSTR format, va_list args) {
  if (!out || capacity <= 0) return 0;
  // One byte is kept for the terminator: a capacity of 16 allows 15 characters, 5000 allows 1023,
  // and 1 stores just the '\0'. The return value is the count stored, not the length the full text
  // would need.
  int limit = capacity - 1 < kernel::kMaxOutput ? capacity - 1 : kernel::kMaxOutput;
  return kernel::formatInto(out, limit, format, args);
}
