// Texture sampling: repeat addressing, point and bilinear taps, mip level choice.
// Texel (i, j) of a level covers [i, i+1) x [j, j+1) in texel units, so u = 0 is the left
// edge of column 0 and bilinear taps are centred at i + 0.5.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/raster/pixel.h"
#include "platform/raster/raster.h"

namespace raster {

#define RASTER_INLINE [[gnu::always_inline]] inline

RASTER_INLINE Rgba unpackTexel(std::uint32_t t) {
  return {float((t >> 16) & 255), float((t >> 8) & 255), float(t & 255), float(t >> 24)};
}

// u - floor(u) without a library call; coordinates are kept within +-2^22 pictures.
RASTER_INLINE float fraction(float u) {
  u = std::clamp(u, -4194304.0f, 4194304.0f);
  int i = static_cast<int>(u);
  i -= static_cast<float>(i) > u;
  return u - static_cast<float>(i);
}

// Taps take coordinates already reduced to [0, 1) by fraction().
RASTER_INLINE std::uint32_t texelNearest(const Texture::Level& l, float u, float v) {
  int x = std::min(static_cast<int>(u * static_cast<float>(l.width)), l.width - 1);
  int y = std::min(static_cast<int>(v * static_cast<float>(l.height)), l.height - 1);
  return l.texels[y * l.width + x];
}

// a + (b - a) * w / 256 on all four 8-bit channels at once, two per 32-bit lane.
RASTER_INLINE std::uint32_t lerpPacked(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  std::uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

// Bilinear taps centred on texel centres, weights in 1/256, repeat at the borders.
RASTER_INLINE std::uint32_t texelBilinear(const Texture::Level& l, float u, float v) {
  int tx = static_cast<int>(u * static_cast<float>(l.width * 256)) - 128;
  int ty = static_cast<int>(v * static_cast<float>(l.height * 256)) - 128;
  int x0 = tx >> 8, y0 = ty >> 8;
  auto wx = static_cast<std::uint32_t>(tx & 255), wy = static_cast<std::uint32_t>(ty & 255);
  if (x0 < 0) x0 += l.width;
  if (y0 < 0) y0 += l.height;
  x0 = std::min(x0, l.width - 1);
  y0 = std::min(y0, l.height - 1);
  int x1 = x0 + 1 == l.width ? 0 : x0 + 1;
  int y1 = y0 + 1 == l.height ? 0 : y0 + 1;
  const std::uint32_t* row0 = l.texels + y0 * l.width;
  const std::uint32_t* row1 = l.texels + y1 * l.width;
#if defined(__SSE2__)
  // The four taps widened to 16 bits, [a b] and [c d]; weights (256 - w, w) per half.
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row0[x0])), _mm_cvtsi32_si128(static_cast<int>(row0[x1]))),
      zero);
  const __m128i bottom = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row1[x0])), _mm_cvtsi32_si128(static_cast<int>(row1[x1]))),
      zero);
  const __m128i weightsX = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - wx)),
                                              _mm_set1_epi16(static_cast<short>(wx)));
  __m128i t = _mm_mullo_epi16(top, weightsX), b = _mm_mullo_epi16(bottom, weightsX);
  t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_si128(t, 8)), 8);
  b = _mm_srli_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), 8);
  __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<short>(256 - wy))),
                                _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(wy))));
  mixed = _mm_srli_epi16(mixed, 8);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
#else
  return lerpPacked(lerpPacked(row0[x0], row0[x1], wx), lerpPacked(row1[x0], row1[x1], wx), wy);
#endif
}

RASTER_INLINE Rgba sampleNearest(const Texture::Level& l, float u, float v) {
  return unpackTexel(texelNearest(l, fraction(u), fraction(v)));
}
RASTER_INLINE Rgba sampleBilinear(const Texture::Level& l, float u, float v) {
  return unpackTexel(texelBilinear(l, fraction(u), fraction(v)));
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
template <bool Bilinear>
RASTER_INLINE std::uint32_t tapLevel(const Texture::Level& l, float u, float v) {
  if constexpr (Bilinear) return texelBilinear(l, u, v);
  else return texelNearest(l, u, v);
}

template <Filter F>
RASTER_INLINE Rgba sampleTexture(const Texture& t, float anyU, float anyV, float lod) {
  const float u = fraction(anyU), v = fraction(anyV);
  constexpr bool kBilinear =
      F == Filter::Linear || F == Filter::MipLinear || F == Filter::LinearMipLinear;
  if constexpr (F == Filter::Nearest || F == Filter::Linear) {
    return unpackTexel(tapLevel<kBilinear>(t.level(0), u, v));
  } else if constexpr (F == Filter::MipNearest || F == Filter::MipLinear) {
    int level = lod <= 0.5f ? 0 : std::min(static_cast<int>(lod + 0.5f), t.levelCount() - 1);
    return unpackTexel(tapLevel<kBilinear>(t.level(level), u, v));
  } else {
    if (lod <= 0.0f) return unpackTexel(tapLevel<kBilinear>(t.level(0), u, v));
    int last = t.levelCount() - 1;
    int level = static_cast<int>(lod);
    if (level >= last) return unpackTexel(tapLevel<kBilinear>(t.level(last), u, v));
    auto weight = static_cast<std::uint32_t>((lod - static_cast<float>(level)) * 256.0f);
    return unpackTexel(lerpPacked(tapLevel<kBilinear>(t.level(level), u, v),
                                  tapLevel<kBilinear>(t.level(level + 1), u, v), weight));
  }
}

#undef RASTER_INLINE

}  // namespace raster
