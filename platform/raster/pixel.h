// Per-pixel pieces shared by the triangle, line and point paths: packing colour into the
// three target formats (with ordered dithering for 565), unpacking for blending, and
// depth memory of 16, 24 and 32 bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/pixels.h"
#include "platform/raster/raster.h"

namespace raster {

// 4x4 Bayer thresholds in sixteenths; (t + 0.5) / 16 is added before truncating to 5 or 6
// bits, so a dithered channel is one of the two steps around the exact value.
inline constexpr std::uint8_t kBayer4[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Masking with 3 repeats the pattern every four pixels both ways. Pixel (5, 2) reads row 2, column
// 1, threshold 11, giving 11.5 / 16 = 0.71875. Results run from 0.03125 to 0.96875, so adding one
// never raises a channel by a full step.
inline float ditherOffset(int x, int y) { return (kBayer4[y & 3][x & 3] + 0.5f) / 16.0f; }

// Caps only the top; channels must not be negative, since a negative result would set the bits of
// neighbouring channels when shifted into a packed word.
inline int toByte(float c) { return static_cast<int>(std::min(c, 255.0f) + 0.5f); }

// Left undefined, so a format without a specialization fails to compile. Each one offers kBytes,
// store and load under the same signatures, which lets templated pixel code switch formats freely.
template <core::PixelFormat F>
struct Pixels;

template <>
struct Pixels<core::PixelFormat::Xrgb8888> {
  static constexpr int kBytes = 4;
  // The offset goes unused, as eight bits per channel need no dithering. The top byte is written
  // as 0, and load reads blue from p[0], which matches this word on little-endian machines.
  static void store(std::uint8_t* p, const Rgba& c, float) {
    std::uint32_t v = (static_cast<std::uint32_t>(toByte(c.r)) << 16) |
                      (static_cast<std::uint32_t>(toByte(c.g)) << 8) |
                      static_cast<std::uint32_t>(toByte(c.b));
    std::memcpy(p, &v, 4);
  }
  static Rgba load(const std::uint8_t* p) {
    return {float(p[2]), float(p[1]), float(p[0]), 255.0f};
  }
};

template <>
struct Pixels<core::PixelFormat::Rgb888> {
  static constexpr int kBytes = 3;
  static void store(std::uint8_t* p, const Rgba& c, float) {
    // Written byte by byte, blue first, so that the next pixel's first byte stays untouched.
    p[0] = static_cast<std::uint8_t>(toByte(c.b));
    p[1] = static_cast<std::uint8_t>(toByte(c.g));
    p[2] = static_cast<std::uint8_t>(toByte(c.r));
  }
  static Rgba load(const std::uint8_t* p) {
    return {float(p[2]), float(p[1]), float(p[0]), 255.0f};
  }
};

template <>
struct Pixels<core::PixelFormat::Rgb565> {
  static constexpr int kBytes = 2;
  // `offset` is 0.5 for rounding to the nearest step, or a dither threshold in (0, 1).
  static void store(std::uint8_t* p, const Rgba& c, float offset) {
    constexpr float k5 = 31.0f / 255.0f, k6 = 63.0f / 255.0f;
    // The cap comes before scaling so that 255 gives at most 31.97, cut to 31, and cannot spill
    // into the next field. Red 100 scales to 12.16: thresholds 13, 14 and 15 lift it to 13, the
    // other thirteen leave 12, averaging about 12.19 over a 4x4 block.
    auto r = static_cast<std::uint32_t>(std::min(c.r, 255.0f) * k5 + offset);
    auto g = static_cast<std::uint32_t>(std::min(c.g, 255.0f) * k6 + offset);
    auto b = static_cast<std::uint32_t>(std::min(c.b, 255.0f) * k5 + offset);
    auto v = static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
    std::memcpy(p, &v, 2);
  }
  static Rgba load(const std::uint8_t* p) {
    std::uint32_t v = p[0] | (p[1] << 8);
    std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    // Copies the high bits into the empty low ones so the full range comes back: 31 becomes 248 +
    // 7 = 255, 16 becomes 128 + 4 = 132, and 0 stays 0.
    return {float((r << 3) | (r >> 2)), float((g << 2) | (g >> 4)), float((b << 3) | (b >> 2)),
            255.0f};
  }
};

// D24 is packed in three bytes; D24in32 holds the same range in a four-byte cell. kDepthKindCount
// must follow any change here.
enum class DepthKind { None, D16, D24, D24in32, D32 };
inline constexpr int kDepthKindCount = 5;

template <DepthKind D>
struct Depth;

template <>
struct Depth<DepthKind::None> {
  static constexpr int kBytes = 0;
  // Neither function touches its pointer, so code built for no depth buffer may pass null.
  static std::uint32_t load(const std::uint8_t*) { return 0; }
  static void store(std::uint8_t*, std::uint32_t) {}
};
template <>
struct Depth<DepthKind::D16> {
  static constexpr int kBytes = 2;
  static std::uint32_t load(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static void store(std::uint8_t* p, std::uint32_t v) {
    // Keeps the low 16 bits only: 0x10000 would be stored as 0, the nearest depth.
    auto s = static_cast<std::uint16_t>(v);
    std::memcpy(p, &s, 2);
  }
};
template <>
struct Depth<DepthKind::D24> {
  static constexpr int kBytes = 3;
  static std::uint32_t load(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
  static void store(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
  }
};
template <>
struct Depth<DepthKind::D24in32> {
  static constexpr int kBytes = 4;
  static std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    // Drops the cell's top byte, which is no part of the depth and would otherwise make a pixel
    // compare as far away.
    return v & 0xFFFFFFu;
  }
  // Replaces all four bytes, so the top byte becomes 0 for any 24-bit value.
  static void store(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
};
template <>
struct Depth<DepthKind::D32> {
  static constexpr int kBytes = 4;
  static std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static void store(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
};

inline DepthKind depthKind(const DepthBuffer& d) {
  // Tested first, so a view without memory counts as None whatever its bitDepth says. Depths other
  // than 16 and 24 fall through to D32.
  if (!d.bits) return DepthKind::None;
  if (d.bitDepth == 16) return DepthKind::D16;
  if (d.bitDepth == 24) return depthCellBytes(d) == 4 ? DepthKind::D24in32 : DepthKind::D24;
  return DepthKind::D32;
}

// Blends src over dst with src's alpha: dst = src * a + dst * (1 - a).
inline Rgba blendOver(const Rgba& src, const Rgba& dst) {
  float a = src.a * (1.0f / 255.0f);
  return {dst.r + (src.r - dst.r) * a, dst.g + (src.g - dst.g) * a, dst.b + (src.b - dst.b) * a,
          255.0f};
}

}  // namespace raster
