// Texture sampling one pixel at a time: repeat addressing, point and bilinear taps. Texel
// (i, j) of a level covers [i, i+1) x [j, j+1) in texel units, so u = 0 is the left edge of
// column 0 and bilinear taps are centred at i + 0.5. The fill routines do the same a vector
// at a time.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/raster/raster.h"

namespace raster {

inline Rgba unpackTexel(std::uint32_t t) {
  return {float((t >> 16) & 255), float((t >> 8) & 255), float(t & 255), float(t >> 24)};
}

// u - floor(u) without a library call; coordinates are kept within +-2^22 pictures, and
// one that is not a number reads as 0 rather than as an index outside the texture.
inline float fraction(float u) {
  if (u != u) return 0.0f;
  u = std::clamp(u, -4194304.0f, 4194304.0f);
  int i = static_cast<int>(u);
  i -= static_cast<float>(i) > u;
  return u - static_cast<float>(i);
}

// Taps take coordinates already reduced to [0, 1] by fraction().
inline std::uint32_t texelNearest(const Texture::Level& l, float u, float v) {
  int x = std::min(static_cast<int>(u * static_cast<float>(l.width)), l.width - 1);
  int y = std::min(static_cast<int>(v * static_cast<float>(l.height)), l.height - 1);
  return l.at(x, y);
}

// a + (b - a) * w / 256 on all four 8-bit channels at once, two per 32-bit lane.
inline std::uint32_t lerpPacked(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  std::uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

// Bilinear taps centred on texel centres, weights in 1/256, repeat at the borders.
inline std::uint32_t texelBilinear(const Texture::Level& l, float u, float v) {
  int tx = static_cast<int>(u * static_cast<float>(l.width * 256)) - 128;
  int ty = static_cast<int>(v * static_cast<float>(l.height * 256)) - 128;
  int x0 = tx >> 8, y0 = ty >> 8;
  auto wx = static_cast<std::uint32_t>(tx & 255), wy = static_cast<std::uint32_t>(ty & 255);
  if (x0 < 0) x0 += l.width;
  if (y0 < 0) y0 += l.height;
  x0 = std::min(x0, l.width - 1);
  y0 = std::min(y0, l.height - 1);
  // Column width and row height repeat column and row 0.
  return lerpPacked(lerpPacked(l.at(x0, y0), l.at(x0 + 1, y0), wx),
                    lerpPacked(l.at(x0, y0 + 1), l.at(x0 + 1, y0 + 1), wx), wy);
}

inline Rgba sampleNearest(const Texture::Level& l, float u, float v) {
  return unpackTexel(texelNearest(l, fraction(u), fraction(v)));
}
inline Rgba sampleBilinear(const Texture::Level& l, float u, float v) {
  return unpackTexel(texelBilinear(l, fraction(u), fraction(v)));
}

}  // namespace raster
