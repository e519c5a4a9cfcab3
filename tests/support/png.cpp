/*
 * Writes 32-bit XRGB pictures as 8-bit RGB PNG files, and reads 8-bit RGB or RGBA files that are
 * not interlaced, with its own deflate and inflate. Writing turns pixels into rows with a leading
 * filter byte, packs them into one zlib stream and wraps that in checksummed chunks. Reading joins
 * the IDAT chunks, inflates them and undoes the row filters from top to bottom. Both directions
 * share the length and distance tables, so a change there affects files written and files read.
 * Failure is reported by returning false, and a failed read may already have changed its output
 * arguments.
 */
#include "tests/support/png.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

// The inversion on entry undoes the one on exit, so passing an earlier result as crc continues
// that checksum over more data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Works from the low bit up, with the polynomial's bits mirrored to match. For n = 128,
      // seven shifts leave 1 and the eighth step gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 255] ^ (crc >> 8);
  return ~crc;
}

// The a sum starts at 1, so empty input gives 1, not 0. The single byte 97 gives a = 98 and b =
// 98, hence 0x00620062.
std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Deflate bit writer: bits are packed from the least significant end; Huffman codes go
// most significant bit first.
struct BitWriter {
  // Shared with deflate, which puts the stream header in before the first bits and appends the
  // checksum after flush.
  std::vector<std::uint8_t>& out;
  std::uint32_t acc = 0;
  int count = 0;
  // The value must have no bits set above its lowest n. Fewer than 8 bits wait between calls, so
  // the 13 extra bits of a long distance fit easily in acc. After bits(1, 1) and bits(1, 2), acc
  // is 3 and count is 3.
  void bits(std::uint32_t value, int n) {
    acc |= value << count;
    count += n;
    while (count >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      count -= 8;
    }
  }
  void code(std::uint32_t code, int n) {
    std::uint32_t reversed = 0;
    // Mirrors the code within its n bits, because bits sends the lowest bit first: 110 becomes
    // 011.
    for (int i = 0; i < n; ++i) reversed |= ((code >> i) & 1) << (n - 1 - i);
    bits(reversed, n);
  }
  // Pads the last byte with zero bits, so that whatever follows starts on a byte boundary.
  void flush() {
    if (count > 0) out.push_back(static_cast<std::uint8_t>(acc));
    acc = 0;
    count = 0;
  }
};

// Indexed by symbol - 257. An entry covers its base plus whatever its extra bits add: index 8 has
// base 11 and one extra bit, so it stands for lengths 11 and 12.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                           15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance code. The last entry reaches 24577 + 8191 = 32768, the full window.
constexpr std::uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,
                                         17,   25,   33,   49,   65,   97,    129,   193,
                                         257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Uses the code lengths that inflate sets up for block type 1, and serves length symbols and the
// end mark as well as bytes. Byte 65 is sent as 0x71 in 8 bits, and symbol 256 as seven zero bits.
void writeLiteral(BitWriter& w, int symbol) {
  if (symbol < 144) w.code(0x30 + symbol, 8);
  else if (symbol < 256) w.code(0x190 + (symbol - 144), 9);
  else if (symbol < 280) w.code(symbol - 256, 7);
  else w.code(0xC0 + (symbol - 280), 8);
}

// Needs a length of 3 to 258 and a distance of 1 to 32768; the searches then stop at index 0 at
// the latest. Length 12 at distance 6 becomes symbol 265 with extra bit 1, then distance code 4
// with extra bit 1.
void writeMatch(BitWriter& w, int length, int distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  writeLiteral(w, 257 + l);
  w.bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
  int d = 29;
  while (kDistBase[d] > distance) --d;
  w.code(static_cast<std::uint32_t>(d), 5);
  w.bits(static_cast<std::uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
}

// Produces a whole zlib stream: two header bytes, one final block with fixed codes, and the
// Adler-32 of the unpacked data. Empty input still yields a valid block that holds just the end
// mark.
std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  BitWriter w{out};
  w.bits(1, 1);  // final block
  w.bits(1, 2);  // fixed Huffman codes
  constexpr int kHashSize = 1 << 15, kWindow = 32768;
  // Holds the latest position seen for each hash, or -1. One candidate is tried per position,
  // which trades some compression for speed and simplicity.
  std::vector<int> head(kHashSize, -1);
  const int n = static_cast<int>(in.size());
  // Reads three bytes, so callers must check that i + 2 is below n. Different triples can share a
  // hash, which is why the candidate's bytes are compared afterwards.
  auto hash = [&](int i) {
    return ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & (kHashSize - 1);
  };
  int i = 0;
  while (i < n) {
    int bestLength = 0, bestDistance = 0;
    if (i + 2 < n) {
      int h = hash(i);
      int candidate = head[h];
      head[h] = i;
      if (candidate >= 0 && i - candidate <= kWindow) {
        int length = 0;
        // The match may run past i into the bytes it is producing. Seven equal bytes become one
        // literal and a match of length 6 at distance 1.
        while (length < 258 && i + length < n && in[candidate + length] == in[i + length])
          ++length;
        if (length >= 3) bestLength = length, bestDistance = i - candidate;
      }
    }
    if (bestLength >= 3) {
      writeMatch(w, bestLength, bestDistance);
      // Enters the positions the match skips, so later data can refer to them. Position i itself
      // was entered before the comparison.
      for (int k = 1; k < bestLength && i + k + 2 < n; ++k) head[hash(i + k)] = i + k;
      i += bestLength;
    } else {
      writeLiteral(w, in[i]);
      ++i;
    }
  }
  writeLiteral(w, 256);
  w.flush();
  putBe32(out, adler32(in));
  return out;
}

// The length field counts the data alone, while the CRC covers type and data. That is why start is
// taken after the length has been written.
void putChunk(std::vector<std::uint8_t>& file, const char* type,
              const std::vector<std::uint8_t>& data) {
  putBe32(file, static_cast<std::uint32_t>(data.size()));
  std::size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  putBe32(file, crc32(file.data() + start, file.size() - start));
}

// Inflate (RFC 1951): stored, fixed and dynamic blocks.
struct BitReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  std::uint32_t acc = 0;
  int count = 0;
  bool failed = false;
  // Running out of input sets failed, which is never cleared, so a caller may do several reads and
  // test once. Asking for 0 bits returns 0 without touching the input.
  std::uint32_t bits(int n) {
    while (count < n) {
      if (pos >= size) {
        failed = true;
        return 0;
      }
      acc |= static_cast<std::uint32_t>(data[pos++]) << count;
      count += 8;
    }
    std::uint32_t v = acc & ((1u << n) - 1);
    acc >>= n;
    count -= n;
    return v;
  }
};

// Canonical Huffman table: the number of codes of each length, and the symbols sorted by length
// and then by value. No codes are stored, since decode can derive them from the counts.
struct Huffman {
  std::array<std::uint16_t, 16> counts{};
  std::array<std::uint16_t, 320> symbols{};
  bool build(const std::uint8_t* lengths, int n) {
    counts.fill(0);
    for (int i = 0; i < n; ++i) ++counts[lengths[i]];
    // Length 0 means the symbol is unused; counting those would shift the offsets of the real
    // codes.
    counts[0] = 0;
    std::array<std::uint16_t, 16> offsets{};
    for (int len = 1; len < 16; ++len) offsets[len] = offsets[len - 1] + counts[len - 1];
    for (int i = 0; i < n; ++i)
      if (lengths[i]) symbols[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
    return true;
  }
  // Adds one bit at a time, with first as the lowest code of the current length and index as its
  // place in symbols. With lengths {2, 1, 3, 3}, bits 110 reach length 3 with first = 6 and index
  // = 2, giving symbol 2. Returns -1 at the end of input or when 15 bits match no code.
  int decode(BitReader& r) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= static_cast<int>(r.bits(1));
      if (r.failed) return -1;
      int count = counts[len];
      if (code - count < first) return symbols[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
};

bool inflateBlock(BitReader& r, std::vector<std::uint8_t>& out, const Huffman& lit,
                  const Huffman& dist) {
  for (;;) {
    int symbol = lit.decode(r);
    if (symbol < 0) return false;
    if (symbol < 256) {
      out.push_back(static_cast<std::uint8_t>(symbol));
    } else if (symbol == 256) {
      return true;
    } else {
      symbol -= 257;
      // The fixed table also assigns codes to symbols 286 and 287, which have no entry in the
      // length tables.
      if (symbol >= 29) return false;
      int length = kLengthBase[symbol] + static_cast<int>(r.bits(kLengthExtra[symbol]));
      int d = dist.decode(r);
      if (d < 0 || d >= 30) return false;
      std::size_t distance = kDistBase[d] + r.bits(kDistExtra[d]);
      // Also catches input that ran out while the extra bits of the length or distance were read.
      if (r.failed || distance > out.size()) return false;
      // Copies byte by byte because source and target may overlap: distance 1 repeats the last
      // byte, as out grows with each step.
      for (int k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
  }
}

bool inflate(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
  if (size < 2 || (data[0] & 0x0F) != 8) return false;
  BitReader r{data + 2, size - 2};
  int final = 0;
  do {
    final = static_cast<int>(r.bits(1));
    int type = static_cast<int>(r.bits(2));
    if (r.failed) return false;
    if (type == 0) {
      // Stored data starts on a byte boundary. Fewer than 8 bits are left over here, all from the
      // byte already taken, so dropping them aligns the reader.
      r.acc = 0;
      r.count = 0;
      if (r.pos + 4 > r.size) return false;
      std::size_t len = r.data[r.pos] | (r.data[r.pos + 1] << 8);
      // Steps over the length and its complement, two bytes each.
      r.pos += 4;
      if (r.pos + len > r.size) return false;
      out.insert(out.end(), r.data + r.pos, r.data + r.pos + len);
      r.pos += len;
    } else if (type == 1 || type == 2) {
      // Room for the largest dynamic header: 288 literal and length codes plus 32 distance codes.
      std::uint8_t lengths[320] = {};
      Huffman lit, dist;
      if (type == 1) {
        for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        lit.build(lengths, 288);
        for (int i = 0; i < 30; ++i) lengths[i] = 5;
        dist.build(lengths, 30);
      } else {
        int nlen = static_cast<int>(r.bits(5)) + 257, ndist = static_cast<int>(r.bits(5)) + 1;
        int ncode = static_cast<int>(r.bits(4)) + 4;
        static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::uint8_t codeLengths[19] = {};
        // Lengths arrive in kOrder's sequence, and those not sent stay 0, meaning unused.
        for (int i = 0; i < ncode; ++i) codeLengths[kOrder[i]] = static_cast<std::uint8_t>(r.bits(3));
        Huffman lencode;
        lencode.build(codeLengths, 19);
        int index = 0;
        // Both tables arrive as one run of lengths, so a repeat may start in the first and end in
        // the second. They are split only after the loop.
        while (index < nlen + ndist) {
          int symbol = lencode.decode(r);
          if (symbol < 0) return false;
          if (symbol < 16) {
            lengths[index++] = static_cast<std::uint8_t>(symbol);
            continue;
          }
          int repeat = 0;
          std::uint8_t value = 0;
          // Symbol 16 repeats the previous length 3 to 6 times, so it cannot come first. Symbols
          // 17 and 18 write 3 to 10 and 11 to 138 zeros.
          if (symbol == 16) {
            if (index == 0) return false;
            value = lengths[index - 1];
            repeat = 3 + static_cast<int>(r.bits(2));
          } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(r.bits(3));
          } else {
            repeat = 11 + static_cast<int>(r.bits(7));
          }
          if (index + repeat > nlen + ndist) return false;
          while (repeat--) lengths[index++] = value;
        }
        lit.build(lengths, nlen);
        dist.build(lengths + nlen, ndist);
      }
      if (!inflateBlock(r, out, lit, dist)) return false;
    } else {
      return false;
    }
  } while (!final);
  return true;
}

std::uint32_t getBe32(const std::uint8_t* p) {
  // Widened before shifting, since a byte promoted to int could otherwise be shifted into the sign
  // bit.
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

// Picks whichever of left, above and upper left is closest to a + b - c, with ties going to a,
// then b. For 10, 20 and 15 the estimate is 15, so c wins. The order of ties is part of the
// format.
int paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
}

}  // namespace

bool writePng(const std::string& path, const std::vector<std::uint32_t>& xrgb, int width,
              int height) {
  if (width <= 0 || height <= 0 || xrgb.size() != std::size_t(width) * std::size_t(height))
    return false;
  std::vector<std::uint8_t> raw;
  raw.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    // Each row starts with its filter type; 0 means the bytes are stored as they are.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = xrgb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
    }
  }
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  putBe32(header, static_cast<std::uint32_t>(width));
  putBe32(header, static_cast<std::uint32_t>(height));
  // Bit depth 8 and colour type 2 (RGB), then the standard compression and filter methods and no
  // interlacing. The XRGB top byte is not stored.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  putChunk(file, "IHDR", header);
  putChunk(file, "IDAT", deflate(raw));
  putChunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

bool writePng(const std::string& path, const core::PixelBuffer& image) {
  std::vector<std::uint32_t> xrgb(std::size_t(image.width) * std::size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      xrgb[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] = core::readPixel(image, x, y);
  return writePng(path, xrgb, image.width, image.height);
}

bool readPng(const std::string& path, std::vector<std::uint32_t>& xrgb, int& width,
             int& height) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
  std::vector<std::uint8_t> idat;
  int colorType = -1;
  width = height = 0;
  for (std::size_t pos = 8; pos + 12 <= file.size();) {
    std::uint32_t length = getBe32(&file[pos]);
    // The 12 bytes are a chunk's length, type and CRC. The loop condition ensures they are there,
    // so the subtraction cannot wrap.
    if (length > file.size() - pos - 12) return false;
    const std::uint8_t* type = &file[pos + 4];
    const std::uint8_t* data = &file[pos + 8];
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length < 13) return false;
      width = static_cast<int>(getBe32(data));
      height = static_cast<int>(getBe32(data + 4));
      if (data[8] != 8 || data[12] != 0) return false;  // 8 bits, not interlaced
      colorType = data[9];
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      idat.insert(idat.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    pos += 12 + length;
  }
  // Also turns away a file without IHDR, where colorType is still -1, and sizes that became
  // negative in the cast to int.
  if ((colorType != 2 && colorType != 6) || width <= 0 || height <= 0 || width > 16384 ||
      height > 16384)
    return false;
  std::vector<std::uint8_t> raw;
  if (!inflate(idat.data(), idat.size(), raw)) return false;
  const int channels = colorType == 6 ? 4 : 3;
  const std::size_t stride = std::size_t(width) * std::size_t(channels);
  if (raw.size() < std::size_t(height) * (stride + 1)) return false;
  // The row above the first counts as all zeros, as the filters require.
  std::vector<std::uint8_t> previous(stride, 0), row(stride);
  xrgb.assign(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = &raw[std::size_t(y) * (stride + 1)];
    int filter = src[0];
    ++src;
    for (std::size_t i = 0; i < stride; ++i) {
      // The neighbours are taken one pixel back, not one byte, and count as 0 at the left edge.
      // They come from bytes already restored, so the loop must run left to right.
      int a = i >= std::size_t(channels) ? row[i - std::size_t(channels)] : 0;
      int b = previous[i];
      int c = i >= std::size_t(channels) ? previous[i - std::size_t(channels)] : 0;
      int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                    : filter == 4 ? paeth(a, b, c) : 0;
      if (filter > 4) return false;
      // The sum wraps at 256, as filtering demands: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(src[i] + predictor);
    }
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &row[std::size_t(x) * std::size_t(channels)];
      // The alpha byte of an RGBA file is skipped, and the top byte of each result is 0.
      xrgb[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
          (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    // The finished row becomes the one above for the next pass; the old buffer is then fully
    // overwritten.
    previous.swap(row);
  }
  return true;
}

}  // namespace testsupport
