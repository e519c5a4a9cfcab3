// What the triangle set-up hands to the fill routines, and how one is chosen.
// Internal to the rasterizer.
#pragma once

#include <cstdint>

#include "platform/core/pixels.h"
#include "platform/raster/pixel.h"
#include "platform/raster/raster.h"

namespace raster {

// Screen positions are snapped to 1/256 pixel; edge functions are exact in 64 bits.
inline constexpr int kSubpixelBits = 8;
inline constexpr std::int64_t kSubpixelOne = 1 << kSubpixelBits;
inline constexpr std::int64_t kSubpixelHalf = kSubpixelOne / 2;

// n / d rounded towards minus infinity, for d > 0: pixel bounds of negative subpixel values.
inline std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// f(x, y) = at + dx * (x - refX) + dy * (y - refY), x and y in pixels.
struct Plane {
  float at, dx, dy;
};

// E(px, py) = a * px + c(py) in subpixel units; a pixel centre is inside when E >= 0.
// `c` holds the value for the centre row of `yBegin`, bias included (-1 on edges that are
// not top or left, so they exclude their own pixels); it grows by `cStep` per row.
struct Edge {
  std::int64_t a, c, cStep;
};

struct TriangleSetup {
  int yBegin = 0, yEnd = 0;  // pixel rows, half-open
  Edge edges[3];
  float refX = 0, refY = 0;  // first vertex, in pixels
  double depthAt = 0, depthDx = 0, depthDy = 0;  // Z/W scaled to the depth buffer's range
  Rgba flat{};                                   // flat colour, 0..255
  Plane q{}, r{}, g{}, b{}, a{}, u{}, v{};        // q = 1/W; the others are multiplied by q
  float texelsU = 1, texelsV = 1;                // level-0 size, for the mip level
};

// How colour is made per pixel: constant, interpolated, or interpolated and textured with
// one of the six filters (in the order of Filter).
enum class ColorMode : std::uint8_t {
  Flat,
  Gouraud,
  Nearest,
  Linear,
  MipNearest,
  MipLinear,
  LinearMipNearest,
  LinearMipLinear
};
inline constexpr int kColorModes = 8;
constexpr ColorMode texturedMode(Filter f) { return static_cast<ColorMode>(2 + static_cast<int>(f)); }
constexpr bool isTextured(ColorMode m) { return m >= ColorMode::Nearest; }
// The filter of a textured mode; Nearest for the others.
constexpr Filter filterOf(ColorMode m) {
  return isTextured(m) ? static_cast<Filter>(static_cast<int>(m) - 2) : Filter::Nearest;
}

// A fill routine draws the covered pixels inside the context's clip rectangle, each the
// same whatever that rectangle is. It works on blocks of one or two rows of up to 16
// pixels that start at a multiple of 16 along a row, and may write cells of such a row
// piece it draws in back unchanged outside the rectangle (never a row it does not draw
// in): calls that run at the same time need clip rectangles that share no such piece
// (tiles whose edges are multiples of 16, say).
FillRoutine chooseFillRoutine(core::PixelFormat format, DepthKind depth, ColorMode mode, bool blend);

// The routines of one target and depth format for the chosen instruction set, each pair
// compiled apart (span_part.cpp.in), by partIndex().
inline constexpr int kRoutinesPerPart = kColorModes * 2;
constexpr int partIndex(ColorMode mode, bool blend) { return static_cast<int>(mode) * 2 + (blend ? 1 : 0); }
template <core::PixelFormat F, DepthKind D>
FillRoutine fillRoutineOf(int index);

// Lines and points come here one pixel at a time, already shaded.
PlotRoutine choosePlotRoutine(core::PixelFormat format, DepthKind depth, bool blend);

}  // namespace raster
