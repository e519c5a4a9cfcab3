// Plain pixel and depth memory, as surfaces, window back stores, device contexts and the
// rasterizer see it.
#pragma once

#include <cstdint>

namespace core {

enum class PixelFormat {
  Rgb565,    // 16 bits: red 15-11, green 10-5, blue 4-0
  Rgb888,    // 24 bits packed: bytes blue, green, red in memory order
  Xrgb8888,  // 32 bits: blue, green, red, unused in memory order (0x00RRGGBB little-endian)
};

constexpr int bytesPerPixel(PixelFormat format) {
  return format == PixelFormat::Rgb565 ? 2 : format == PixelFormat::Rgb888 ? 3 : 4;
}
constexpr int bitsPerPixel(PixelFormat format) { return bytesPerPixel(format) * 8; }

// A view of pixels owned by someone else. Rows are `pitch` bytes apart.
struct PixelBuffer {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  PixelFormat format = PixelFormat::Xrgb8888;
};

// Depth values owned by someone else: bitDepth of 8, 16, 24 or 32 in cells of cellBytes (1, 2,
// 3 or 4; a 24-bit value packed in three bytes, little-endian, or in the low bits of four with
// the top byte written as 0). Rows are `pitch` bytes apart. A null `bits` means "no depth
// buffer".
struct DepthBuffer {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int bitDepth = 16;
  int cellBytes = 0;  // 0: 2, 3 or 4 from bitDepth
};

constexpr int depthCellBytes(const DepthBuffer& d) {
  return d.cellBytes ? d.cellBytes : d.bitDepth == 16 ? 2 : d.bitDepth == 24 ? 3 : 4;
}

// The 0x00RRGGBB of a 565 cell (its bytes in order), channels widened by bit replication.
inline std::uint32_t rgbOf565(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8);
  const std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

inline std::uint32_t rgbOf888(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }

// 0x00RRGGBB to and from one pixel of the given format.
inline std::uint32_t readPixel(const PixelBuffer& b, int x, int y) {
  const std::uint8_t* p = b.pixels + y * b.pitch + x * bytesPerPixel(b.format);
  switch (b.format) {
    case PixelFormat::Rgb565:
      return rgbOf565(p);
    case PixelFormat::Rgb888:
    case PixelFormat::Xrgb8888:  // the top byte is not colour
      return rgbOf888(p);
  }
  return 0;
}

inline void writePixel(const PixelBuffer& b, int x, int y, std::uint32_t rgb) {
  std::uint8_t* p = b.pixels + y * b.pitch + x * bytesPerPixel(b.format);
  switch (b.format) {
    case PixelFormat::Rgb565: {
      std::uint32_t v = ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F);
      p[0] = v & 0xFF;
      p[1] = v >> 8;
      return;
    }
    case PixelFormat::Rgb888:
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
      return;
    case PixelFormat::Xrgb8888:
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
      p[3] = 0;
      return;
  }
}

}  // namespace core
