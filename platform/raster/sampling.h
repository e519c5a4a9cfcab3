// Texture sampling: repeat addressing, point and bilinear taps, mip level choice.
// Texel (i, j) of a level covers [i, i+1) x [j, j+1) in texel units, so u = 0 is the left
// edge of column 0 and bilinear taps are centred at i + 0.5.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/raster/pixel.h"
#include "platform/raster/raster.h"

namespace raster {

inline Rgba unpackTexel(std::uint32_t t) {
  return {float((t >> 16) & 255), float((t >> 8) & 255), float(t & 255), float(t >> 24)};
}

inline float fraction(float u) { return u - std::floor(u); }

inline std::uint32_t texelNearest(const Texture::Level& l, float u, float v) {
  int x = std::min(static_cast<int>(fraction(u) * static_cast<float>(l.width)), l.width - 1);
  int y = std::min(static_cast<int>(fraction(v) * static_cast<float>(l.height)), l.height - 1);
  return l.texels[y * l.width + x];
}

inline Rgba sampleNearest(const Texture::Level& l, float u, float v) {
  return unpackTexel(texelNearest(l, u, v));
}

inline Rgba sampleBilinear(const Texture::Level& l, float u, float v) {
  float tx = fraction(u) * static_cast<float>(l.width) - 0.5f;
  float ty = fraction(v) * static_cast<float>(l.height) - 0.5f;
  float fx0 = std::floor(tx), fy0 = std::floor(ty);
  float wx = tx - fx0, wy = ty - fy0;
  int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  if (x0 < 0) x0 += l.width;
  if (y0 < 0) y0 += l.height;
  int x1 = x0 + 1 == l.width ? 0 : x0 + 1;
  int y1 = y0 + 1 == l.height ? 0 : y0 + 1;
  const std::uint32_t* row0 = l.texels + y0 * l.width;
  const std::uint32_t* row1 = l.texels + y1 * l.width;
  Rgba a = unpackTexel(row0[x0]), b = unpackTexel(row0[x1]);
  Rgba c = unpackTexel(row1[x0]), d = unpackTexel(row1[x1]);
  auto mix = [&](float p, float q, float r, float s) {
    float top = p + (q - p) * wx, bottom = r + (s - r) * wx;
    return top + (bottom - top) * wy;
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
          mix(a.a, b.a, c.a, d.a)};
}

inline Rgba lerp(const Rgba& p, const Rgba& q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
          p.a + (q.a - p.a) * t};
}

// log2 of a positive float: exact at powers of two, piecewise linear between them (within
// 0.09), which is all level choice and blending weights need.
inline float fastLog2(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, 4);
  float exponent = static_cast<float>(static_cast<int>((bits >> 23) & 255) - 127);
  std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float mantissa;
  std::memcpy(&mantissa, &mantissaBits, 4);
  return exponent + (mantissa - 1.0f);
}

// `lod` is log2 of the larger screen-space texel step; <= 0 means magnification.
template <Filter F>
inline Rgba sampleTexture(const Texture& t, float u, float v, float lod) {
  if constexpr (F == Filter::Nearest) {
    return sampleNearest(t.level(0), u, v);
  } else if constexpr (F == Filter::Linear) {
    return sampleBilinear(t.level(0), u, v);
  } else if constexpr (F == Filter::MipNearest || F == Filter::MipLinear) {
    int level = lod <= 0.5f ? 0 : std::min(static_cast<int>(lod + 0.5f), t.levelCount() - 1);
    if constexpr (F == Filter::MipNearest) return sampleNearest(t.level(level), u, v);
    else return sampleBilinear(t.level(level), u, v);
  } else {
    constexpr bool kBilinear = F == Filter::LinearMipLinear;
    auto tap = [&](int level) {
      if constexpr (kBilinear) return sampleBilinear(t.level(level), u, v);
      else return sampleNearest(t.level(level), u, v);
    };
    if (lod <= 0.0f) return tap(0);
    int last = t.levelCount() - 1;
    int level = static_cast<int>(lod);
    if (level >= last) return tap(last);
    return lerp(tap(level), tap(level + 1), lod - static_cast<float>(level));
  }
}

}  // namespace raster
