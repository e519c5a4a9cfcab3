// The fill routines: walk a set-up triangle row by row and shade each covered pixel.
// One routine per (target format, depth format, colour mode, blend), chosen when the state
// or the target changes; the pixel loop has no call and no allocation.
#include <algorithm>
#include <array>
#include <utility>

#include "platform/raster/fill.h"
#include "platform/raster/pixel.h"
#include "platform/raster/sampling.h"

namespace raster {

namespace {

// One edge's bound on the covered pixels, walked row by row without dividing. Pixel i of
// a row is inside when a * (i * one) + n >= 0, n = c(row) + a * half: for a > 0 that is
// i >= -floor(n / d), for a < 0 i <= floor(n / d), d = |a| * one. floor(n / d) is kept as
// quotient and remainder and stepped by those of the per-row change.
struct EdgeWalk {
  std::int64_t q = 0, r = 0, qStep = 0, rStep = 0, d = 1;
  int side = 0;  // +1 bounds from the left, -1 from the right, 0 horizontal (see below)

  EdgeWalk(const Edge& e, std::int64_t rows) {
    side = e.a > 0 ? 1 : e.a < 0 ? -1 : 0;
    if (side == 0) return;
    const std::int64_t n = e.c + e.cStep * rows + e.a * kSubpixelHalf;
    d = (e.a > 0 ? e.a : -e.a) * kSubpixelOne;
    q = floorDiv(n, d);
    r = n - q * d;
    qStep = floorDiv(e.cStep, d);
    rStep = e.cStep - qStep * d;
  }
  void next() {
    q += qStep;
    r += rStep;
    if (r >= d) r -= d, ++q;
  }
};

// A horizontal edge excludes or includes whole rows: n(row) >= 0.
struct HorizontalWalk {
  std::int64_t n, step;
};

inline float at(const Plane& p, float x, float y) { return p.at + p.dx * x + p.dy * y; }

// log2 of the larger texel step at a pixel whose interpolants (over W) are q, u, v: the
// screen derivatives of u = (u/W)/(1/W) are ((u/W)' - u (1/W)') / (1/W).
inline float levelOfDetail(const TriangleSetup& s, float q, float uq, float vq) {
  const float w = 1.0f / q, tu = uq * w, tv = vq * w;
  float dudx = (s.u.dx - tu * s.q.dx) * w * s.texelsU;
  float dvdx = (s.v.dx - tv * s.q.dx) * w * s.texelsV;
  float dudy = (s.u.dy - tu * s.q.dy) * w * s.texelsU;
  float dvdy = (s.v.dy - tv * s.q.dy) * w * s.texelsV;
  float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
  return rho2 > 0 ? 0.5f * fastLog2(rho2) : 0.0f;
}

// The level of detail changes slowly along a row: it is computed exactly every
// kLodStride pixels and interpolated in between.
constexpr int kLodStride = 8;

template <core::PixelFormat F, DepthKind D, int Mode, bool Blend>
void fillTriangleWith(const FillContext& ctx, const TriangleSetup& s) {
  using Px = Pixels<F>;
  using Dp = Depth<D>;
  constexpr bool kTextured = Mode >= static_cast<int>(ColorMode::Textured);
  constexpr bool kPerspective = Mode != static_cast<int>(ColorMode::Flat);
  constexpr Filter kFilter = static_cast<Filter>(kTextured ? Mode - 2 : 0);
  constexpr bool kMip = kFilter != Filter::Nearest && kFilter != Filter::Linear;
  const bool dither = F == core::PixelFormat::Rgb565 && ctx.dither;
  const bool depthTest = D != DepthKind::None && ctx.depthTest;
  const bool depthWrite = D != DepthKind::None && ctx.depthWrite;
  const double depthMax = maxDepth(ctx.depth.bitDepth);

  int yBegin = std::max(s.yBegin, ctx.clipY0), yEnd = std::min(s.yEnd, ctx.clipY1);
  EdgeWalk walks[3] = {EdgeWalk(s.edges[0], yBegin - s.yBegin), EdgeWalk(s.edges[1], yBegin - s.yBegin),
                       EdgeWalk(s.edges[2], yBegin - s.yBegin)};
  HorizontalWalk flat[3];
  int flatCount = 0;
  for (int k = 0; k < 3; ++k)
    if (s.edges[k].a == 0)
      flat[flatCount++] = {s.edges[k].c + s.edges[k].cStep * (yBegin - s.yBegin), s.edges[k].cStep};
  for (int y = yBegin; y < yEnd; ++y) {
    std::int64_t lo = ctx.clipX0, hi = ctx.clipX1;
    bool rowOut = false;
    for (EdgeWalk& e : walks) {
      if (e.side > 0) lo = std::max(lo, -e.q);
      else if (e.side < 0) hi = std::min(hi, e.q + 1);
      e.next();
    }
    for (int k = 0; k < flatCount; ++k) {
      rowOut |= flat[k].n < 0;
      flat[k].n += flat[k].step;
    }
    if (rowOut || lo >= hi) continue;
    const int x0 = static_cast<int>(lo), x1 = static_cast<int>(hi);
    const float cx = static_cast<float>(x0) + 0.5f - s.refX;
    const float cy = static_cast<float>(y) + 0.5f - s.refY;
    std::uint8_t* pixel = ctx.color.pixels + y * ctx.color.pitch + x0 * Px::kBytes;
    std::uint8_t* depthCell = nullptr;
    if constexpr (D != DepthKind::None)
      depthCell = ctx.depth.bits + y * ctx.depth.pitch + x0 * Dp::kBytes;
    double depth = s.depthAt + s.depthDx * (static_cast<double>(x0) + 0.5 - s.refX) +
                   s.depthDy * (static_cast<double>(y) + 0.5 - s.refY);
    float q = 0, r = 0, g = 0, b = 0, a = 0, u = 0, v = 0;
    if constexpr (kPerspective) {
      q = at(s.q, cx, cy);
      r = at(s.r, cx, cy);
      g = at(s.g, cx, cy);
      b = at(s.b, cx, cy);
      a = at(s.a, cx, cy);
    }
    if constexpr (kTextured) {
      u = at(s.u, cx, cy);
      v = at(s.v, cx, cy);
    }
    const std::uint8_t* bayerRow = kBayer4[y & 3];
    float lod = 0, lodStep = 0;
    int lodLeft = 0;

    for (int x = x0; x < x1; ++x) {
      if constexpr (kMip) {
        if (lodLeft == 0) {
          const float k = static_cast<float>(kLodStride);
          const float next = levelOfDetail(s, q + s.q.dx * k, u + s.u.dx * k, v + s.v.dx * k);
          lod = levelOfDetail(s, q, u, v);
          lodStep = (next - lod) / k;
          lodLeft = kLodStride;
        }
      }
      auto depthValue = static_cast<std::uint32_t>(std::clamp(depth, 0.0, depthMax) + 0.5);
      if (!depthTest || depthValue <= Dp::load(depthCell)) {
        Rgba c = s.flat;
        if constexpr (kPerspective) {
          const float w = 1.0f / q;
          c = {r * w, g * w, b * w, a * w};
          if constexpr (kTextured) {
            const float tu = u * w, tv = v * w;
            Rgba t = sampleTexture<kFilter>(*ctx.texture, tu, tv, lod);
            constexpr float k = 1.0f / 255.0f;
            c = {c.r * t.r * k, c.g * t.g * k, c.b * t.b * k, c.a * t.a * k};
          }
        }
        if constexpr (Blend) c = blendOver(c, Px::load(pixel));
        float offset = dither ? (bayerRow[x & 3] + 0.5f) * (1.0f / 16.0f) : 0.5f;
        Px::store(pixel, c, offset);
        if (depthWrite) Dp::store(depthCell, depthValue);
      }
      pixel += Px::kBytes;
      if constexpr (D != DepthKind::None) depthCell += Dp::kBytes;
      depth += s.depthDx;
      if constexpr (kPerspective) {
        q += s.q.dx;
        r += s.r.dx;
        g += s.g.dx;
        b += s.b.dx;
        a += s.a.dx;
      }
      if constexpr (kTextured) {
        u += s.u.dx;
        v += s.v.dx;
      }
      if constexpr (kMip) {
        lod += lodStep;
        --lodLeft;
      }
    }
  }
}

template <core::PixelFormat F, DepthKind D, bool Blend>
void plotWith(const FillContext& ctx, int x, int y, std::uint32_t depthValue, Rgba c) {
  using Px = Pixels<F>;
  using Dp = Depth<D>;
  std::uint8_t* depthCell = nullptr;
  if constexpr (D != DepthKind::None) {
    depthCell = ctx.depth.bits + y * ctx.depth.pitch + x * Dp::kBytes;
    if (ctx.depthTest && depthValue > Dp::load(depthCell)) return;
  }
  std::uint8_t* pixel = ctx.color.pixels + y * ctx.color.pitch + x * Px::kBytes;
  if constexpr (Blend) c = blendOver(c, Px::load(pixel));
  bool dither = F == core::PixelFormat::Rgb565 && ctx.dither;
  Px::store(pixel, c, dither ? ditherOffset(x, y) : 0.5f);
  if constexpr (D != DepthKind::None) {
    if (ctx.depthWrite) Dp::store(depthCell, depthValue);
  }
}

constexpr core::PixelFormat kFormats[] = {core::PixelFormat::Rgb565, core::PixelFormat::Rgb888,
                                          core::PixelFormat::Xrgb8888};
constexpr DepthKind kDepths[] = {DepthKind::None, DepthKind::D16, DepthKind::D24,
                                 DepthKind::D24in32, DepthKind::D32};
constexpr int kFormatCount = 3, kDepthCount = 5;

constexpr int fillIndex(int format, int depth, int mode, int blend) {
  return ((format * kDepthCount + depth) * kColorModes + mode) * 2 + blend;
}

template <std::size_t... I>
constexpr auto makeFillTable(std::index_sequence<I...>) {
  return std::array<FillRoutine, sizeof...(I)>{
      &fillTriangleWith<kFormats[I / 2 / kColorModes / kDepthCount],
                        kDepths[(I / 2 / kColorModes) % kDepthCount],
                        static_cast<int>((I / 2) % kColorModes), (I % 2) != 0>...};
}
constexpr auto kFillTable =
    makeFillTable(std::make_index_sequence<kFormatCount * kDepthCount * kColorModes * 2>());

template <std::size_t... I>
constexpr auto makePlotTable(std::index_sequence<I...>) {
  return std::array<PlotRoutine, sizeof...(I)>{
      &plotWith<kFormats[I / 2 / kDepthCount], kDepths[(I / 2) % kDepthCount], (I % 2) != 0>...};
}
constexpr auto kPlotTable = makePlotTable(std::make_index_sequence<kFormatCount * kDepthCount * 2>());

int formatIndex(core::PixelFormat f) {
  return f == core::PixelFormat::Rgb565 ? 0 : f == core::PixelFormat::Rgb888 ? 1 : 2;
}

}  // namespace

FillRoutine chooseFillRoutine(core::PixelFormat format, DepthKind depth, int colorMode,
                              bool blend) {
  return kFillTable[static_cast<std::size_t>(
      fillIndex(formatIndex(format), static_cast<int>(depth), colorMode, blend ? 1 : 0))];
}

PlotRoutine choosePlotRoutine(core::PixelFormat format, DepthKind depth, bool blend) {
  return kPlotTable[static_cast<std::size_t>(
      (formatIndex(format) * kDepthCount + static_cast<int>(depth)) * 2 + (blend ? 1 : 0))];
}

}  // namespace raster
