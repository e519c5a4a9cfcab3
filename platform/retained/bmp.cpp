// A Windows bitmap reader: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, bit-field
// 16 and 32, bottom-up or top-down; run-length 8 and 4 bits per pixel; the core, OS/2 2.x
// and Windows headers. Every field is checked before use and every read is bounded by the
// file's size; the picture comes out right side up as 0xAARRGGBB.
#include <bit>
#include <cstring>
#include <new>

#include "platform/retained/objects.h"

namespace retained {
namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;  // in Windows headers; OS/2's 3 is Huffman, not read
constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kOs2Header = 64;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool has(std::uint64_t offset, std::uint64_t n) const { return offset <= size_ && n <= size_ - offset; }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8); }
  std::uint32_t u32(std::size_t at) const {
    return static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
           static_cast<std::uint32_t>(data_[at + 2]) << 16 | static_cast<std::uint32_t>(data_[at + 3]) << 24;
  }
  std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  std::uint8_t u8(std::size_t at) const { return data_[at]; }
  const std::uint8_t* at(std::size_t offset) const { return data_ + offset; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// One channel of a bit-field pixel, widened to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  static bool make(std::uint32_t mask, Channel* out) {
    if (mask == 0) return false;
    int shift = std::countr_zero(mask);
    std::uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0) return false;  // the bits must be contiguous
    *out = {mask, shift, run};
    return true;
  }
  std::uint32_t read(std::uint32_t pixel) const {
    std::uint32_t value = (pixel & mask) >> shift;
    return static_cast<std::uint32_t>((std::uint64_t{value} * 255 + max / 2) / max);
  }
};

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Run-length pixels from `at` to the end of the file into `out` (rows * width texels, left
// as they are where the stream skips), each index looked up in the palette. Pixels that
// fall outside the picture are dropped (writers run rows on into their padding); the
// stream must end with its end-of-bitmap mark, and every index drawn must be in the palette.
bool decodeRunLength(const Bytes& file, std::uint64_t at, int bpp, std::int64_t width, std::int64_t rows,
                     const std::uint32_t* palette, std::uint32_t paletteSize, std::uint32_t* out) {
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom, as they are stored
  auto put = [&](std::uint32_t index) {
    if (x < width && y < rows) {
      if (index >= paletteSize) return false;
      out[(rows - 1 - y) * width + x] = palette[index];
    }
    ++x;
    return true;
  };
  for (;;) {
    if (!file.has(at, 2)) return false;
    const std::uint32_t count = file.u8(static_cast<std::size_t>(at));
    const std::uint32_t value = file.u8(static_cast<std::size_t>(at + 1));
    at += 2;
    if (count > 0) {  // a run of one index, or of two alternating nibbles
      for (std::uint32_t i = 0; i < count; ++i)
        if (!put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15))) return false;
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // move right and up
      if (!file.has(at, 2)) return false;
      x += file.u8(static_cast<std::size_t>(at));
      y += file.u8(static_cast<std::size_t>(at + 1));
      at += 2;
    } else {  // `value` indices as they are, padded to a 16-bit boundary
      const std::uint64_t bytes = bpp == 8 ? value : (value + 1) / 2;
      if (!file.has(at, bytes)) return false;
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint8_t b = file.u8(static_cast<std::size_t>(at + (bpp == 8 ? i : i / 2)));
        if (!put(bpp == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 15))) return false;
      }
      at += bytes + (bytes & 1);
    }
  }
}

}  // namespace

HRESULT decodeBmp(const std::uint8_t* data, std::size_t size, Image* image) {
  Bytes file(data, data ? size : 0);
  if (!file.has(0, 18) || data[0] != 'B' || data[1] != 'M') return D3DRMERR_BADFILE;
  const std::uint32_t dataOffset = file.u32(10);
  const std::uint32_t headerSize = file.u32(14);
  if (!file.has(14, headerSize)) return D3DRMERR_BADFILE;

  std::int64_t width = 0, height = 0;
  std::uint32_t planes = 0, bpp = 0, compression = kRgb, colorsUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  std::size_t paletteEntry = 4;
  std::uint64_t afterHeader = 14ull + headerSize;
  if (headerSize == kCoreHeader) {
    width = file.u16(18);
    height = file.u16(20);
    planes = file.u16(22);
    bpp = file.u16(24);
    paletteEntry = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == kOs2Header ||
             headerSize == 108 || headerSize == 124) {
    // The OS/2 2.x header begins as the Windows one does; what follows is its own.
    width = file.s32(18);
    height = file.s32(22);
    planes = file.u16(26);
    bpp = file.u16(28);
    compression = file.u32(30);
    colorsUsed = file.u32(46);
    if (headerSize >= 52 && headerSize != kOs2Header) {
      masks[0] = file.u32(54);
      masks[1] = file.u32(58);
      masks[2] = file.u32(62);
    }
    if (headerSize >= 56 && headerSize != kOs2Header) masks[3] = file.u32(66);
  } else {
    return D3DRMERR_BADFILE;
  }
  if (planes != 1) return D3DRMERR_BADFILE;
  const bool topDown = height < 0;
  const std::int64_t rows = topDown ? -height : height;
  // The limit is the picture's memory, not its sides.
  if (width < 1 || rows < 1 || width * rows > kMaxTexels) return D3DRMERR_BADFILE;

  Channel channels[4];
  bool useAlpha = false;
  if (compression == kRgb) {
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return D3DRMERR_BADFILE;
    if (headerSize == kCoreHeader && (bpp == 16 || bpp == 32)) return D3DRMERR_BADFILE;
    if (bpp == 16) {  // 5-5-5, top bit unused
      Channel::make(0x7C00, &channels[0]);
      Channel::make(0x03E0, &channels[1]);
      Channel::make(0x001F, &channels[2]);
    }
  } else if (compression == kRle8 || compression == kRle4) {
    // Stored bottom-up only; each kind at its own depth.
    if (headerSize == kCoreHeader || topDown || bpp != (compression == kRle8 ? 8u : 4u)) return D3DRMERR_BADFILE;
  } else if (compression == kBitFields && headerSize != kCoreHeader && headerSize != kOs2Header) {
    if (bpp != 16 && bpp != 32) return D3DRMERR_BADFILE;
    if (headerSize == 40) {
      if (!file.has(afterHeader, 12)) return D3DRMERR_BADFILE;
      masks[0] = file.u32(afterHeader);
      masks[1] = file.u32(afterHeader + 4);
      masks[2] = file.u32(afterHeader + 8);
      afterHeader += 12;
    }
    const std::uint32_t usable = bpp == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    std::uint32_t seen = 0;
    for (int c = 0; c < 4; ++c) {
      if (c == 3 && masks[3] == 0) break;
      if (!Channel::make(masks[c], &channels[c]) || (masks[c] & ~usable) || (masks[c] & seen)) return D3DRMERR_BADFILE;
      seen |= masks[c];
    }
    useAlpha = masks[3] != 0;
  } else {
    return D3DRMERR_BADFILE;  // no other compression is read
  }

  std::uint32_t palette[256] = {};
  std::uint32_t paletteSize = 0;
  std::uint64_t paletteEnd = afterHeader;
  if (bpp <= 8) {
    const std::uint32_t most = 1u << bpp;
    paletteSize = colorsUsed ? colorsUsed : most;
    if (paletteSize > most) return D3DRMERR_BADFILE;
    paletteEnd = afterHeader + std::uint64_t{paletteSize} * paletteEntry;
    if (!file.has(afterHeader, paletteEnd - afterHeader)) return D3DRMERR_BADFILE;
    for (std::uint32_t i = 0; i < paletteSize; ++i) {
      const std::uint8_t* e = file.at(static_cast<std::size_t>(afterHeader + std::uint64_t{i} * paletteEntry));
      palette[i] = argb(255, e[2], e[1], e[0]);
    }
  }
  if (dataOffset < paletteEnd) return D3DRMERR_BADFILE;
  const bool runLength = compression == kRle8 || compression == kRle4;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
  if (!file.has(dataOffset, runLength ? 0 : stride * static_cast<std::uint64_t>(rows))) return D3DRMERR_BADFILE;

  Image out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(rows);
  try {
    // Pixels a run-length stream skips show the first palette colour.
    out.texels.assign(static_cast<std::size_t>(width * rows), palette[0]);
  } catch (const std::bad_alloc&) {
    return D3DRMERR_BADALLOC;
  }
  if (runLength) {
    if (!decodeRunLength(file, dataOffset, static_cast<int>(bpp), width, rows, palette, paletteSize,
                         out.texels.data()))
      return D3DRMERR_BADFILE;
    *image = std::move(out);
    return D3DRM_OK;
  }
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint8_t* src = file.at(static_cast<std::size_t>(dataOffset + stride * static_cast<std::uint64_t>(r)));
    const std::int64_t y = topDown ? r : rows - 1 - r;  // bottom-up files store the last row first
    std::uint32_t* dst = out.texels.data() + y * width;
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t texel;
      if (bpp <= 8) {
        std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
        std::uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= paletteSize) return D3DRMERR_BADFILE;
        texel = palette[index];
      } else if (bpp == 24) {
        const std::uint8_t* p = src + x * 3;
        texel = argb(255, p[2], p[1], p[0]);
      } else {
        const std::uint8_t* p = src + x * (bpp / 8);
        std::uint32_t pixel = bpp == 16 ? static_cast<std::uint32_t>(p[0] | p[1] << 8)
                                        : static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
                                              static_cast<std::uint32_t>(p[3]) << 24;
        if (bpp == 32 && compression == kRgb) {
          texel = argb(255, p[2], p[1], p[0]);  // the fourth byte carries no alpha here
        } else {
          texel = argb(useAlpha ? channels[3].read(pixel) : 255, channels[0].read(pixel), channels[1].read(pixel),
                       channels[2].read(pixel));
        }
      }
      dst[x] = texel;
    }
  }
  *image = std::move(out);
  return D3DRM_OK;
}

}  // namespace retained
