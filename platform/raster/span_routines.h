// The fill routines: walk a set-up triangle in blocks of one or two rows and shade its
// pixels a block, one vector, at a time. One routine per (target format, depth format,
// colour mode, blend) and instruction set, chosen when the state or the target changes;
// the pixel loop has no call and no allocation. Each target and depth format's routines are compiled in a file of their own
// (made from span_part.cpp.in), which includes this one once per instruction set.
//
// A pixel's value depends on the triangle and on its own (x, y) only, never on the span
// or the clip rectangle it is drawn through: attributes are evaluated at the pixel, the
// mip level at the centre of its 4x4 block of the screen, and blocks start at multiples
// of their size. So a triangle drawn tile by tile is the picture drawn whole, and every
// vector width, the scalar one included, draws the same picture.
#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/raster/fill.h"
#include "platform/raster/pixel.h"
#include "platform/raster/sampling.h"

#ifndef RASTER_SPAN_ROUTINES_SHARED
#define RASTER_SPAN_ROUTINES_SHARED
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

// The covered pixels [x0, x1) of one row; empty when x0 >= x1.
struct Span {
  int x0 = 0, x1 = 0;
  bool empty() const { return x0 >= x1; }
};

// The covered pixels of the rows of a triangle inside the clip rectangle, asked for top to
// bottom; rows outside the triangle or the clip rectangle are empty.
class RowWalk {
 public:
  RowWalk(const FillContext& ctx, const TriangleSetup& s)
      : y_(std::max(s.yBegin, ctx.clipY0)),
        yEnd_(std::min(s.yEnd, ctx.clipY1)),
        clipX0_(ctx.clipX0),
        clipX1_(ctx.clipX1),
        walks_{EdgeWalk(s.edges[0], y_ - s.yBegin), EdgeWalk(s.edges[1], y_ - s.yBegin),
               EdgeWalk(s.edges[2], y_ - s.yBegin)} {
    for (const Edge& e : s.edges)
      if (e.a == 0) flat_[flatCount_++] = {e.c + e.cStep * (y_ - s.yBegin), e.cStep};
  }
  int firstRow() const { return y_; }
  int endRow() const { return yEnd_; }

  // Row y's span; y grows from call to call.
  [[gnu::always_inline]] Span at(int y) {
    if (y < y_ || y >= yEnd_) return {};
    for (; y_ < y; ++y_) step();
    std::int64_t lo = clipX0_, hi = clipX1_;
    for (const EdgeWalk& e : walks_) {
      if (e.side > 0) lo = std::max(lo, -e.q);
      else if (e.side < 0) hi = std::min(hi, e.q + 1);
    }
    bool rowOut = false;
    for (int k = 0; k < flatCount_; ++k) rowOut |= flat_[k].n < 0;
    step();
    ++y_;
    if (rowOut || lo >= hi) return {};
    return {static_cast<int>(lo), static_cast<int>(hi)};
  }

 private:
  [[gnu::always_inline]] void step() {
    for (EdgeWalk& e : walks_) e.next();
    for (int k = 0; k < flatCount_; ++k) flat_[k].n += flat_[k].step;
  }

  int y_, yEnd_, clipX0_, clipX1_;
  EdgeWalk walks_[3];
  HorizontalWalk flat_[3]{};
  int flatCount_ = 0;
};

// The 4x4 Bayer thresholds of each row as dither offsets, four times across, for the lanes
// of a vector starting at a multiple of its width.
struct DitherRows {
  alignas(64) float offsets[4][16];
};
constexpr DitherRows kDitherRows = [] {
  DitherRows d{};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) d.offsets[y][x] = (kBayer4[y][x & 3] + 0.5f) / 16.0f;
  return d;
}();

// The 0..255 each 5-bit channel value widens to by bit replication, as core::rgbOf565.
struct Widened5 {
  alignas(64) float values[32];
};
constexpr Widened5 kWidened5 = [] {
  Widened5 w{};
  for (int c = 0; c < 32; ++c) w.values[c] = static_cast<float>((c << 3) | (c >> 2));
  return w;
}();

// Mip levels are chosen per 4x4 block of the screen, blocks at multiples of 4, from its
// centre: the level of detail is log2 of the larger texel step there, <= 0 when
// magnified. One figure for a whole vector costs a few operations instead of a vector's
// worth of them, and a block's lanes all sample the same levels. The texture coordinates
// there, reduced to [0, 1], tell early where the block's texels lie: on each level it
// samples, the block's bilinear taps are looked for from column x0 on and from row nearY0
// or y0 on (see texelBilinear()).
inline constexpr int kLevelBlock = 4;
struct TexelWindow {
  int x0, nearY0, y0;
};
// The level a block samples, the weight of the next one in 1/256 (0: not sampled) and the
// windows on both.
struct BlockLevels {
  int level, weight;
  TexelWindow windows[2];
};

}  // namespace
}  // namespace raster
#endif  // RASTER_SPAN_ROUTINES_SHARED

// The rest once per instruction set.
#if defined(RASTER_SPAN_ROUTINES_TARGET) == defined(HWY_TARGET_TOGGLE)
#ifdef RASTER_SPAN_ROUTINES_TARGET
#undef RASTER_SPAN_ROUTINES_TARGET
#else
#define RASTER_SPAN_ROUTINES_TARGET
#endif

HWY_BEFORE_NAMESPACE();
namespace raster {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Up to 16 lanes, a whole AVX-512 vector: against 8, it nearly halves the work per pixel
// of large triangles and still pays on ~100-pixel ones. The dither rows fit.
using DF = hn::CappedTag<float, 16>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;
using MF = hn::Mask<DF>;
constexpr int kMaxLanes = static_cast<int>(hn::MaxLanes(DF()));

struct Color {
  VF r, g, b, a;  // 0..255
};

// ConvertTo() of values within int's range, by the conversion alone: without the fix-up
// that saturates the others, those come out as some int (the least, on x86).
inline VI truncateInRange(VF v) {
#if HWY_TARGET == HWY_AVX2
  return VI{_mm256_cvttps_epi32(v.raw)};
#elif HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  return VI{_mm512_cvttps_epi32(v.raw)};
#else
  return hn::ConvertTo(DI(), v);
#endif
}

// A block is one or more rows with the vector's lanes split evenly between them. Rows of
// 4 pixels or more, a power of two: the dither thresholds repeat along them and a lane's
// place in its row is a mask away. On 8 lanes or more, compact blocks leave far fewer
// lanes idle on small and narrow triangles than one row does: textured pixels, which cost
// the most, go 4x4 on AVX-512; the others, whose cost is mostly their loads and stores,
// 8x2, which loads and stores half as many pieces. 4x2 on AVX2. (AVX-512 flat and Gouraud
// fills of triangles wider than slivers go 16x1 all the same: see fillTriangleWith().)
constexpr int blockRows(bool textured) {
  return (HWY_HAVE_SCALABLE || kMaxLanes < 8) ? 1 : textured ? kMaxLanes / 4 : 2;
}

// Where each row of a block keeps its cells.
template <int Rows>
using BlockRows = std::array<std::uint8_t*, Rows>;

// A vector from (to) `Count` rows of a block from `first` on, row `first` in the low lanes.
template <int Count, class D, typename T = hn::TFromD<D>>
HWY_INLINE hn::Vec<D> loadRows(D d, std::uint8_t* const* rows) {
#if HWY_TARGET != HWY_SCALAR
  if constexpr (Count > 1) {
    const hn::Half<D> dh;
    return hn::Combine(d, loadRows<Count / 2>(dh, rows + Count / 2), loadRows<Count / 2>(dh, rows));
  }
#endif
  return hn::LoadU(d, reinterpret_cast<const T*>(rows[0]));
}
template <int Count, class D, typename T = hn::TFromD<D>>
HWY_INLINE void storeRows(hn::Vec<D> v, D d, std::uint8_t* const* rows) {
#if HWY_TARGET != HWY_SCALAR
  if constexpr (Count > 1) {
    const hn::Half<D> dh;
    storeRows<Count / 2>(hn::LowerHalf(dh, v), dh, rows);
    storeRows<Count / 2>(hn::UpperHalf(dh, v), dh, rows + Count / 2);
    return;
  }
#endif
  hn::StoreU(v, d, reinterpret_cast<T*>(rows[0]));
}

// Cells of 2, 3 or 4 bytes (colour or depth), one per lane in the low bits of 32.
template <int Bytes, int Rows>
struct Cells;

template <int Rows>
struct Cells<0, Rows> {  // no depth buffer
  static VU load(const BlockRows<Rows>&) { return hn::Zero(DU()); }
  static void store(VU, const BlockRows<Rows>&) {}
};
template <int Rows>
struct Cells<2, Rows> {
  using D16 = hn::Rebind<std::uint16_t, DF>;
  static VU load(const BlockRows<Rows>& rows) { return hn::PromoteTo(DU(), loadRows<Rows>(D16(), rows.data())); }
  static void store(VU v, const BlockRows<Rows>& rows) {
    storeRows<Rows>(hn::DemoteTo(D16(), hn::BitCast(DI(), v)), D16(), rows.data());
  }
};
// Three bytes have no vector load: a block row's cells, 3 bytes each, are loaded into
// (stored from) the first 3/4 of its lanes' bytes in two pieces, a permute of 4-byte pieces
// moves each four cells' 12 bytes to the start of a 16-byte block of their own (rows of
// four already are), and a byte shuffle spreads them to (gathers them from) their lanes.
#if HWY_TARGET != HWY_SCALAR  // no bytes to repartition one lane into
template <int Count, class D>
HWY_INLINE hn::Vec<D> loadPackedRows(D d, std::uint8_t* const* rows) {
  const hn::Half<D> dh;
  if constexpr (Count > 1) {
    return hn::Combine(d, loadPackedRows<Count / 2>(dh, rows + Count / 2), loadPackedRows<Count / 2>(dh, rows));
  } else {
    const hn::Half<decltype(dh)> dq;
    return hn::Combine(d, hn::ZeroExtendVector(dh, hn::LoadU(dq, rows[0] + hn::MaxLanes(dh))), hn::LoadU(dh, rows[0]));
  }
}
template <int Count, class D>
HWY_INLINE void storePackedRows(hn::Vec<D> v, [[maybe_unused]] D d, std::uint8_t* const* rows) {
  const hn::Half<D> dh;
  if constexpr (Count > 1) {
    storePackedRows<Count / 2>(hn::LowerHalf(dh, v), dh, rows);
    storePackedRows<Count / 2>(hn::UpperHalf(dh, v), dh, rows + Count / 2);
  } else {
    const hn::Half<decltype(dh)> dq;
    hn::StoreU(hn::LowerHalf(dh, v), dh, rows[0]);
    hn::StoreU(hn::LowerHalf(dq, hn::UpperHalf(dh, v)), dq, rows[0] + hn::MaxLanes(dh));
  }
}
#endif

template <int Rows>
struct Cells<3, Rows> {
  static constexpr int kLanes = static_cast<int>(hn::MaxLanes(DU()));
  static constexpr int kWidth = kLanes / Rows;
  static constexpr bool kPacked = !HWY_HAVE_SCALABLE && kWidth % 4 == 0;
  static constexpr bool kPermuted = kPacked && kWidth > 4;
  // For lane i, the 4-byte piece it takes: of the packed row, to the blocks (the 4th of
  // each block is not used); of the blocks, to the packed row (past its 3/4, not stored).
  struct Pieces {
    alignas(64) std::int32_t toBlocks[kLanes], fromBlocks[kLanes];
  };
  static constexpr Pieces kPieces = [] {
    Pieces p{};
    for (int i = 0; i < kLanes; ++i) {
      const int row = i / kWidth * kWidth, j = i % kWidth;
      p.toBlocks[i] = row + j / 4 * 3 + std::min(j % 4, 2);
      p.fromBlocks[i] = row + j / 3 * 4 % kWidth + j % 3;
    }
    return p;
  }();
  static VU load(const BlockRows<Rows>& rows) {
#if HWY_TARGET != HWY_SCALAR
    if constexpr (kPacked) {
      alignas(16) static constexpr std::uint8_t kSpread[16] = {0, 1, 2, 0x80, 3, 4,  5,  0x80,
                                                               6, 7, 8, 0x80, 9, 10, 11, 0x80};
      const hn::Repartition<std::uint8_t, DU> d8;
      VU packed = hn::BitCast(DU(), loadPackedRows<Rows>(d8, rows.data()));
      if constexpr (kPermuted) packed = hn::TableLookupLanes(packed, hn::SetTableIndices(DU(), kPieces.toBlocks));
      return hn::BitCast(DU(), hn::TableLookupBytesOr0(hn::BitCast(d8, packed), hn::LoadDup128(d8, kSpread)));
    }
#endif
    alignas(64) std::uint32_t cells[kLanes];
    const int width = static_cast<int>(hn::Lanes(DU())) / Rows;
    for (int i = 0; i < width * Rows; ++i) cells[i] = Depth<DepthKind::D24>::load(rows[i / width] + 3 * (i % width));
    return hn::Load(DU(), cells);
  }
  static void store(VU v, const BlockRows<Rows>& rows) {
#if HWY_TARGET != HWY_SCALAR
    if constexpr (kPacked) {
      alignas(16) static constexpr std::uint8_t kGather[16] = {0,  1,  2,  4,  5,    6,    8,    9,
                                                               10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80};
      const hn::Repartition<std::uint8_t, DU> d8;
      VU packed = hn::BitCast(DU(), hn::TableLookupBytesOr0(hn::BitCast(d8, v), hn::LoadDup128(d8, kGather)));
      if constexpr (kPermuted) packed = hn::TableLookupLanes(packed, hn::SetTableIndices(DU(), kPieces.fromBlocks));
      storePackedRows<Rows>(hn::BitCast(d8, packed), d8, rows.data());
      return;
    }
#endif
    alignas(64) std::uint32_t cells[kLanes];
    hn::Store(v, DU(), cells);
    const int width = static_cast<int>(hn::Lanes(DU())) / Rows;
    for (int i = 0; i < width * Rows; ++i) Depth<DepthKind::D24>::store(rows[i / width] + 3 * (i % width), cells[i]);
  }
};
template <int Rows>
struct Cells<4, Rows> {
  static VU load(const BlockRows<Rows>& rows) { return loadRows<Rows>(DU(), rows.data()); }
  static void store(VU v, const BlockRows<Rows>& rows) { storeRows<Rows>(v, DU(), rows.data()); }
};

// 0..255 rounded, with the conversion's rounding: toByte() of a pixel.
inline VI toByte(VF c) {
  const DF df;
  return truncateInRange(hn::Add(hn::Min(hn::Max(c, hn::Zero(df)), hn::Set(df, 255.0f)), hn::Set(df, 0.5f)));
}

// Colour to and from the cells of the target formats: 0x00RRGGBB in lanes for 888 and
// XRGB, 565 in the low 16 bits.
template <core::PixelFormat F>
struct VectorPixels {
  static VU pack(const Color& c, VF) {
    return hn::BitCast(DU(), hn::Or(hn::Or(hn::ShiftLeft<16>(toByte(c.r)), hn::ShiftLeft<8>(toByte(c.g))),
                                    toByte(c.b)));
  }
  static Color unpack(VU v) {
    const DF df;
    const VU byte = hn::Set(DU(), 255u);
    auto channel = [&](VU c) { return hn::ConvertTo(df, hn::BitCast(DI(), hn::And(c, byte))); };
    return {channel(hn::ShiftRight<16>(v)), channel(hn::ShiftRight<8>(v)), channel(v), hn::Set(df, 255.0f)};
  }
};

template <>
struct VectorPixels<core::PixelFormat::Rgb565> {
  // `offset` is 0.5 for rounding to the nearest step, or a dither threshold in (0, 1).
  static VU pack(const Color& c, VF offset) {
    const DF df;
    const VF zero = hn::Zero(df), top = hn::Set(df, 255.0f);
    auto bits = [&](VF v, float scale) {
      return truncateInRange(hn::Add(hn::Mul(hn::Min(hn::Max(v, zero), top), hn::Set(df, scale)), offset));
    };
    const VI r = bits(c.r, 31.0f / 255.0f), g = bits(c.g, 63.0f / 255.0f), b = bits(c.b, 31.0f / 255.0f);
    return hn::BitCast(DU(), hn::Or(hn::Or(hn::ShiftLeft<11>(r), hn::ShiftLeft<5>(g)), b));
  }
  static Color unpack(VU v) {
    const DF df;
    const DU du;
    auto widen = [&](VU c, VU mask, int up, int down) {
      c = hn::And(c, mask);
      return hn::ConvertTo(df, hn::BitCast(DI(), hn::Or(hn::ShiftLeftSame(c, up), hn::ShiftRightSame(c, down))));
    };
    const VU six = hn::Set(du, 63u);
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    // A 5-bit channel is looked up among the 32 values it widens to: the permute reads only
    // the low five bits of each lane.
    const __m512 low = _mm512_load_ps(kWidened5.values), high = _mm512_load_ps(kWidened5.values + 16);
    return {VF{_mm512_permutex2var_ps(low, hn::ShiftRight<11>(v).raw, high)}, widen(hn::ShiftRight<5>(v), six, 2, 4),
            VF{_mm512_permutex2var_ps(low, v.raw, high)}, hn::Set(df, 255.0f)};
#else
    const VU five = hn::Set(du, 31u);
    return {widen(hn::ShiftRight<11>(v), five, 3, 2), widen(hn::ShiftRight<5>(v), six, 2, 4),
            widen(v, five, 3, 2), hn::Set(df, 255.0f)};
#endif
  }
};

// The depth a cell holds: the top byte of a 24-bit value in 32 bits is not depth, and a
// cell nobody writes keeps it.
template <DepthKind D>
inline VU depthOf(VU cells) {
  if constexpr (D == DepthKind::D24in32) return hn::And(cells, hn::Set(DU(), 0xFFFFFFu));
  else return cells;
}

// Texels with their four 8-bit channels spread over the 16-bit halves of two lanes:
// 0x00RR00BB and 0x00AA00GG. Filtering mixes them in this form and packs nothing back.
struct Texels {
  VU rb, ag;
};

inline Texels spread(VU t) {
  const DU du;
  const VU low = hn::Set(du, 0x00FF00FFu);
#if HWY_TARGET == HWY_SCALAR
  return {hn::And(t, low), hn::And(hn::ShiftRight<8>(t), low)};
#else
  // The odd bytes moved down by a byte shuffle, which zeroes the others itself.
  const hn::Repartition<std::uint8_t, DU> d8;
  alignas(16) static constexpr std::uint8_t kOdd[16] = {1, 0x80, 3,  0x80, 5,  0x80, 7,  0x80,
                                                        9, 0x80, 11, 0x80, 13, 0x80, 15, 0x80};
  return {hn::And(t, low), hn::BitCast(du, hn::TableLookupBytesOr0(hn::BitCast(d8, t), hn::LoadDup128(d8, kOdd)))};
#endif
}

// A filter weight w in 1/256, 0..255, as mix() takes it.
struct Weight {
  VU w;
  // The weight of a coordinate in 1/256 texel: its low byte.
  explicit Weight(VI fixed) {
#if HWY_TARGET == HWY_SCALAR
    w = hn::BitCast(DU(), hn::And(fixed, hn::Set(DI(), 255)));
#else
    // 128w in both 16-bit halves, for MulHigh on (b - a) * 2: an add, where 2w would take
    // (b - a) * 128, a shift. The low byte goes to both halves by a byte shuffle.
    const hn::Repartition<std::uint8_t, DU> d8;
    const hn::Repartition<std::uint16_t, DU> d16;
    alignas(16) static constexpr std::uint8_t kLowByte[16] = {0, 0x80, 0,  0x80, 4,  0x80, 4,  0x80,
                                                              8, 0x80, 8,  0x80, 12, 0x80, 12, 0x80};
    const auto both = hn::TableLookupBytesOr0(hn::BitCast(d8, fixed), hn::LoadDup128(d8, kLowByte));
    w = hn::BitCast(DU(), hn::ShiftLeft<7>(hn::BitCast(d16, both)));
#endif
  }
  // The same weight in every lane.
  explicit Weight(int weight)
      : w(hn::Set(DU(), static_cast<std::uint32_t>(weight) * (HWY_TARGET == HWY_SCALAR ? 1u : 0x00800080u))) {}
};

// a + (b - a) * w / 256 on every channel, as lerpPacked(): that is
// (a * (256 - w) + b * w) >> 8 = a + floor((b - a) * w / 256), exactly.
inline Texels mix(const Texels& a, const Texels& b, const Weight& weight) {
  const DU du;
#if HWY_TARGET == HWY_SCALAR
  const VU low = hn::Set(du, 0x00FF00FFu);
  const VU wa = hn::Sub(hn::Set(du, 256u), weight.w);
  auto channels = [&](VU x, VU y) {
    return hn::And(hn::ShiftRight<8>(hn::Add(hn::Mul(x, wa), hn::Mul(y, weight.w))), low);
  };
  return {channels(a.rb, b.rb), channels(a.ag, b.ag)};
#else
  // |b - a| * 2 <= 510 and 128w <= 32640: the product's high half is floor((b - a) * w / 256).
  const hn::Repartition<std::int16_t, DU> d16;
  const auto w = hn::BitCast(d16, weight.w);
  auto channels = [&](VU x, VU y) {
    const auto x16 = hn::BitCast(d16, x);
    const auto difference = hn::Sub(hn::BitCast(d16, y), x16);
    const auto step = hn::MulHigh(hn::Add(difference, difference), w);
    return hn::BitCast(du, hn::Add(x16, step));
  };
  return {channels(a.rb, b.rb), channels(a.ag, b.ag)};
#endif
}

// The mip level a block samples, with its size in every lane.
struct LevelLanes {
  const Texture::Level& level;
  const std::uint32_t* texels;
  VI width, height, stride;
  VF tapWidth, tapHeight;
  explicit LevelLanes(const Texture::Level& l)
      : level(l), texels(l.texels), width(hn::Set(DI(), l.width)), height(hn::Set(DI(), l.height)),
        stride(hn::Set(DI(), l.stride)), tapWidth(hn::Set(DF(), l.tapWidth)), tapHeight(hn::Set(DF(), l.tapHeight)) {}
};

// Index of texel (x, y) of the level, as Texture::Level::index().
inline VI texelIndex(const LevelLanes& l, VI x, VI y) { return hn::Add(hn::Mul(y, l.stride), x); }

// The four texels of each lane's bilinear tap.
struct Footprints {
  VU topLeft, topRight, bottomLeft, bottomRight;
};

// Those of the taps at `index` and the texels right of and below it: the right one is in
// the repeated column at the right edge, the lower ones in the repeated row at the bottom.
HWY_INLINE Footprints gatherFootprints(const LevelLanes& l, VI index) {
#if HWY_TARGET == HWY_AVX2
  // Each tap's four texels one 16-byte load from the stacked rows, the indices read back
  // from memory (Zen 3's gathers cost more than the loads), put in lanes by a transpose.
  // Unsigned, so read back they need no sign extension to address with.
  alignas(32) std::uint32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index.raw);
  const std::uint32_t* stacked = l.level.stacked;
  // Taps i and i + 4: left top, left bottom, right top, right bottom in each 128-bit half.
  auto taps = [&](int i) __attribute__((always_inline)) {
    auto load = [&](int k) __attribute__((always_inline)) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(stacked + 2 * std::size_t{at[k]}));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load(i)), load(i + 4), 1);
  };
  const __m256i t0 = taps(0), t1 = taps(1), t2 = taps(2), t3 = taps(3);
  const __m256i left01 = _mm256_unpacklo_epi32(t0, t1), right01 = _mm256_unpackhi_epi32(t0, t1);
  const __m256i left23 = _mm256_unpacklo_epi32(t2, t3), right23 = _mm256_unpackhi_epi32(t2, t3);
  return {VU{_mm256_unpacklo_epi64(left01, left23)}, VU{_mm256_unpacklo_epi64(right01, right23)},
          VU{_mm256_unpackhi_epi64(left01, left23)}, VU{_mm256_unpackhi_epi64(right01, right23)}};
#else
  const DU du;
  const std::uint32_t* texels = l.texels;
  auto pairs = [&](VI at, VU& left, VU& right) __attribute__((always_inline)) {
#if HWY_TARGET == HWY_SCALAR
    left = hn::GatherIndex(du, texels, at);
    right = hn::GatherIndex(du, texels, hn::Add(at, hn::Set(DI(), 1)));
#else
    // One 64-bit load per lane, half the lanes a gather: lanes alternate left and right.
    const hn::Half<DI> dh;
    const hn::Rebind<std::int64_t, decltype(dh)> d64;
    const hn::Repartition<std::uint64_t, DU> du64;
    const VI bytes = hn::ShiftLeft<2>(at);
    const auto* base = reinterpret_cast<const std::uint64_t*>(texels);
    const VU low = hn::BitCast(du, hn::GatherOffset(du64, base, hn::PromoteTo(d64, hn::LowerHalf(dh, bytes))));
    const VU high = hn::BitCast(du, hn::GatherOffset(du64, base, hn::PromoteTo(d64, hn::UpperHalf(dh, bytes))));
    left = hn::ConcatEven(du, high, low);
    right = hn::ConcatOdd(du, high, low);
#endif
  };
  Footprints f;
  pairs(index, f.topLeft, f.topRight);
  pairs(hn::Add(index, l.stride), f.bottomLeft, f.bottomRight);
  return f;
#endif
}

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
// The footprints of taps that all lie in a window of 8 columns and `Rows` rows of one
// level, from its top left texel `corner` on (rows past `lastRow` are not read): the rows
// are loaded whole and each texel picked from them by a permute, lane `at` holding its
// tap's row in the window times 8 plus its column. A gather of eight pairs costs as much
// as some seven permutes. Taps in 4 rows, their rows below them in the 5th, take one
// permute a texel; in 8 and a 9th, two and a blend.
template <int Rows>
HWY_INLINE Footprints windowFootprints(const std::uint32_t* corner, int stride, int lastRow, VI at) {
  static_assert(Rows == 5 || Rows == 9);
  __m256i row[Rows];
  for (int k = 0; k < Rows; ++k)
    row[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(corner + std::min(k, lastRow) * stride));
  // Rows k and k + 1; a permute picks from two such, four rows.
  auto rows = [&](int k) __attribute__((always_inline)) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(row[k]), row[k + 1], 1);
  };
  const __m512i left = at.raw, right = _mm512_add_epi32(left, _mm512_set1_epi32(1));
  auto pick = [&](int first, __m512i i) __attribute__((always_inline)) {
    const __m512i upper4 = _mm512_permutex2var_epi32(rows(first), i, rows(first + 2));
    if constexpr (Rows == 5) {
      return VU{upper4};
    } else {
      const __mmask16 upper = _mm512_cmplt_epi32_mask(left, _mm512_set1_epi32(32));
      return VU{_mm512_mask_blend_epi32(upper, _mm512_permutex2var_epi32(rows(first + 4), i, rows(first + 6)), upper4)};
    }
  };
  return {pick(0, left), pick(0, right), pick(1, left), pick(1, right)};
}
#endif

// Taps take coordinates already reduced to [0, 1]; whatever a lane holds, its index stays
// inside its level. As texelNearest().
HWY_INLINE Texels texelNearest(const LevelLanes& l, VF u, VF v) {
  const DF df;
  const DI di;
  auto texel = [&](VF t, VI size) {
    const VI i = hn::ConvertTo(di, hn::Mul(t, hn::ConvertTo(df, size)));
    return hn::Min(hn::Max(i, hn::Zero(di)), hn::Sub(size, hn::Set(di, 1)));
  };
  return spread(hn::GatherIndex(DU(), l.texels, texelIndex(l, texel(u, l.width), texel(v, l.height))));
}

// Bilinear taps centred on texel centres, weights in 1/256, repeat at the borders, as
// texelBilinear().
HWY_INLINE Texels texelBilinear(const LevelLanes& l, VF u, VF v, [[maybe_unused]] const TexelWindow& window) {
  const DI di;
  const DU du;
  struct Tap {
    VI first, fixed;  // the first texel; the tap in 1/256 texel, whose low byte weighs the next
  };
  auto tap = [&](VF t, VF scale, VI size) {
    // t is in [0, 1] or no number, which converts to the least int and, less 128, wraps
    // past every level's last texel.
    const VI fixed = hn::Sub(truncateInRange(hn::Mul(t, scale)), hn::Set(di, 128));
    const VI last = hn::Sub(size, hn::Set(di, 1));
    // Before the first texel's centre first is negative, past last when unsigned: the last
    // texel, the one the first repeats.
    const VI first = hn::BitCast(di, hn::Min(hn::BitCast(du, hn::ShiftRight<8>(fixed)), hn::BitCast(du, last)));
    return Tap{first, fixed};
  };
  const Tap x = tap(u, l.tapWidth, l.width), y = tap(v, l.tapHeight, l.height);
  auto filtered = [&](const Footprints& f) __attribute__((always_inline)) {
    const Weight wx(x.fixed);
    return mix(mix(spread(f.topLeft), spread(f.topRight), wx), mix(spread(f.bottomLeft), spread(f.bottomRight), wx),
               Weight(y.fixed));
  };
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  // A block's taps on one level mostly lie close together, magnified or a level or so
  // smaller: in the window the block's centre places (BlockCentres), 5 rows high when at
  // most a texel a pixel apart, else 9. Known before the lanes' coordinates, it is loaded
  // meanwhile.
  const int x0 = window.x0;
  const VI column = hn::Sub(x.first, hn::Set(di, x0));
  // Unsigned, a column or row before the window's is past it too.
  const auto columnsInside = hn::Lt(hn::BitCast(du, column), hn::Set(du, 7u));
  auto inWindow = [&]<int Rows>(int y0) __attribute__((always_inline)) {
    const VI row = hn::Sub(y.first, hn::Set(di, y0));
    return std::pair{hn::AllTrue(du, hn::And(columnsInside, hn::Lt(hn::BitCast(du, row), hn::Set(du, Rows - 1u)))),
                     hn::Add(hn::ShiftLeft<3>(row), column)};
  };
  const int nearY0 = window.nearY0, y0 = window.y0;
  if (const auto [inside, at] = inWindow.template operator()<5>(nearY0); inside)
    return filtered(windowFootprints<5>(l.texels + nearY0 * l.level.stride + x0, l.level.stride,
                                        l.level.height - nearY0, at));
  if (const auto [inside, at] = inWindow.template operator()<9>(y0); inside)
    return filtered(windowFootprints<9>(l.texels + y0 * l.level.stride + x0, l.level.stride, l.level.height - y0, at));
#endif
  return filtered(gatherFootprints(l, texelIndex(l, x.first, y.first)));
}

constexpr bool isBilinear(Filter f) {
  return f == Filter::Linear || f == Filter::MipLinear || f == Filter::LinearMipLinear;
}

// A block's samples from the levels BlockCentres chose for it.
template <Filter F>
HWY_INLINE Texels sampleTexture(const Texture& t, const BlockLevels& block, VF anyU, VF anyV) {
  const VF u = hn::Sub(anyU, hn::Floor(anyU)), v = hn::Sub(anyV, hn::Floor(anyV));
  // Inlined at every optimisation level: a call would pass its vectors through memory.
  auto tap = [&](int next) __attribute__((always_inline)) {
    const LevelLanes l(t.level(block.level + next));
    if constexpr (isBilinear(F)) return texelBilinear(l, u, v, block.windows[next]);
    else return texelNearest(l, u, v);
  };
  const Texels first = tap(0);
  // A weight of 0 gives the first level exactly: the second is only fetched when needed.
  if (block.weight == 0) return first;
  return mix(first, tap(1), Weight(block.weight));
}

inline Color modulate(const Color& c, const Texels& texel) {
  const DF df;
  const VU low = hn::Set(DU(), 0xFFFFu);
  auto channel = [&](VU v) { return hn::ConvertTo(df, hn::BitCast(DI(), v)); };
  const VF k = hn::Set(df, 1.0f / 255.0f);
  return {hn::Mul(hn::Mul(c.r, channel(hn::ShiftRight<16>(texel.rb))), k),
          hn::Mul(hn::Mul(c.g, channel(hn::And(texel.ag, low))), k),
          hn::Mul(hn::Mul(c.b, channel(hn::And(texel.rb, low))), k),
          hn::Mul(hn::Mul(c.a, channel(hn::ShiftRight<16>(texel.ag))), k)};
}

// dst = src * a + dst * (1 - a), as blendOver().
inline Color blendOver(const Color& src, const Color& dst) {
  const DF df;
  const VF a = hn::Mul(src.a, hn::Set(df, 1.0f / 255.0f));
  auto mix = [&](VF s, VF d) { return hn::Add(d, hn::Mul(hn::Sub(s, d), a)); };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), hn::Set(df, 255.0f)};
}

// The lanes of a block: each one's offset along its row, and from which row on it is.
template <int Rows>
struct BlockLanes {
  int width;
  VI x;
  hn::Mask<DI> fromRow[Rows];  // [k]: the lanes of row k and after; [0] unused
  BlockLanes()
      : width(static_cast<int>(hn::Lanes(DI())) / Rows),
        x(hn::And(hn::Iota(DI(), 0), hn::Set(DI(), width - 1))) {
    for (int k = 1; k < Rows; ++k) fromRow[k] = hn::Gt(hn::Iota(DI(), 0), hn::Set(DI(), k * width - 1));
  }

  // One value per row, in that row's lanes.
  template <class D, typename T>
  hn::Vec<D> perRow(D d, const T (&values)[Rows]) const {
    hn::Vec<D> v = hn::Set(d, values[0]);
    for (int k = 1; k < Rows; ++k) v = hn::IfThenElse(hn::RebindMask(d, fromRow[k]), hn::Set(d, values[k]), v);
    return v;
  }
  // Vectors of one per row, each in that row's lanes.
  VF perRow(const float* const (&rows)[Rows]) const {
    VF v = hn::LoadU(DF(), rows[0]);
    for (int k = 1; k < Rows; ++k) v = hn::IfThenElse(hn::RebindMask(DF(), fromRow[k]), hn::LoadU(DF(), rows[k]), v);
    return v;
  }
};

// A plane's values along a block's rows, at lane positions cx (pixel centres relative to
// refX); cy holds in each row's lanes that row's centre relative to refY. Every lane
// computes its row's start itself, as a scalar at + dy * cy would: one product for all
// rows instead of a product and a blend per row.
struct BlockPlane {
  VF at, dx;
  BlockPlane() = default;
  BlockPlane(const Plane& p, VF cy)
      : at(hn::Add(hn::Set(DF(), p.at), hn::Mul(hn::Set(DF(), p.dy), cy))), dx(hn::Set(DF(), p.dx)) {}
  VF operator()(VF cx) const { return hn::Add(at, hn::Mul(dx, cx)); }
};

constexpr bool kTexelWindows = HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3;  // see texelBilinear()

// What a run of level blocks along one row of them samples, from block `first` on, chosen
// at each one's centre: each lane computes its block's figures with the operations and in
// the order one block alone would, so where a run starts and how long it is changes no
// value. Runs are as long as the blocks left in the row need: a vector's worth, 4 or one.

template <Filter F>
class BlockCentres {
 public:
  explicit BlockCentres(const Texture* t) : texture_(t) {}

  // Whether block `block` of the rows y is among those computed: blocks of fewer rows than
  // a level block share its figures.
  bool has(int block, int y) const { return (y & -kLevelBlock) == row_ && block >= first_ && block < end_; }
  BlockLevels at(int block) const {
    const auto i = static_cast<std::size_t>(block - first_);
    BlockLevels b{level_[i], weight_[i], {}};
    for (int next = 0; next < kLevels; ++next) b.windows[next] = {x0_[next][i], nearY0_[next][i], y0_[next][i]};
    return b;
  }

  void compute(const TriangleSetup& s, int block, int y, int blocksLeft) {
    if (blocksLeft <= 1) compute(hn::CappedTag<float, 1>(), s, block, y);
    else if (blocksLeft <= 4) compute(hn::CappedTag<float, 4>(), s, block, y);
    else compute(DF(), s, block, y);
  }

 private:
  static constexpr bool kTwoLevels = F == Filter::LinearMipNearest || F == Filter::LinearMipLinear;
  static constexpr int kLevels = kTexelWindows && isBilinear(F) ? (kTwoLevels ? 2 : 1) : 0;

  template <class D>
  HWY_INLINE void compute(D df, const TriangleSetup& s, int block, int y) {
    using V = hn::Vec<D>;
    const hn::RebindToSigned<D> di;
    const hn::RebindToUnsigned<D> du;
    first_ = block, end_ = block + static_cast<int>(hn::Lanes(df)), row_ = y & -kLevelBlock;
    const auto x = hn::Mul(hn::Iota(di, block), hn::Set(di, kLevelBlock));
    const V cx = hn::Sub(hn::Add(hn::ConvertTo(df, x), hn::Set(df, 0.5f * kLevelBlock)), hn::Set(df, s.refX));
    const float cy = static_cast<float>(y & -kLevelBlock) + 0.5f * kLevelBlock - s.refY;
    auto plane = [&](const Plane& p) {
      return hn::Add(hn::Add(hn::Set(df, p.at), hn::Mul(hn::Set(df, p.dx), cx)), hn::Set(df, p.dy * cy));
    };
    // With 1/W = q and texture coordinates tu, tv there, the derivatives of
    // u = (u/W)/(1/W) are ((u/W)' - u (1/W)') / (1/W).
    const V w = hn::Div(hn::Set(df, 1.0f), plane(s.q)), tu = hn::Mul(plane(s.u), w), tv = hn::Mul(plane(s.v), w);
    auto step = [&](float d, V t, float dq, float texels) {
      return hn::Mul(hn::Mul(hn::Sub(hn::Set(df, d), hn::Mul(t, hn::Set(df, dq))), w), hn::Set(df, texels));
    };
    const V dudx = step(s.u.dx, tu, s.q.dx, s.texelsU), dvdx = step(s.v.dx, tv, s.q.dx, s.texelsV);
    const V dudy = step(s.u.dy, tu, s.q.dy, s.texelsU), dvdy = step(s.v.dy, tv, s.q.dy, s.texelsV);
    const V alongX = hn::Add(hn::Mul(dudx, dudx), hn::Mul(dvdx, dvdx));
    const V alongY = hn::Add(hn::Mul(dudy, dudy), hn::Mul(dvdy, dvdy));
    const V rho2 = hn::IfThenElse(hn::Lt(alongX, alongY), alongY, alongX);  // as std::max, NaN kept
    // log2 exact at powers of two, piecewise linear between them (within 0.09), which is
    // all level choice and blending weights need.
    const auto bits = hn::BitCast(du, rho2);
    const auto biased = hn::BitCast(di, hn::And(hn::ShiftRight<23>(bits), hn::Set(du, 255u)));
    const V exponent = hn::ConvertTo(df, hn::Sub(biased, hn::Set(di, 127)));
    const V mantissa = hn::BitCast(df, hn::Or(hn::And(bits, hn::Set(du, 0x007FFFFFu)), hn::Set(du, 0x3F800000u)));
    const V log2 = hn::Add(exponent, hn::Sub(mantissa, hn::Set(df, 1.0f)));
    // Past the triangle 1/W may be 0 there: such a step reads as level 0.
    const V lod = hn::IfThenElseZero(hn::Gt(rho2, hn::Zero(df)), hn::Mul(hn::Set(df, 0.5f), log2));

    // Level 0; the nearest level (lod + 0.5); the two levels around lod, mixed by its
    // fraction.
    const auto last = hn::Set(di, texture_ ? texture_->levelCount() - 1 : 0);
    auto level = hn::Zero(di), weight = hn::Zero(di);
    if constexpr (F == Filter::MipNearest || F == Filter::MipLinear) {
      const auto nearest = hn::Min(hn::ConvertTo(di, hn::Add(lod, hn::Set(df, 0.5f))), last);
      level = hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(lod, hn::Set(df, 0.5f))), nearest);
    } else if constexpr (kTwoLevels) {
      const auto whole = hn::ConvertTo(di, lod);
      const auto blended = hn::And(hn::RebindMask(di, hn::Gt(lod, hn::Zero(df))), hn::Lt(whole, last));
      level = hn::IfThenElse(blended, whole, hn::Min(hn::Max(whole, hn::Zero(di)), last));
      const V fraction = hn::Sub(lod, hn::ConvertTo(df, whole));
      weight = hn::IfThenElseZero(blended, hn::ConvertTo(di, hn::Mul(fraction, hn::Set(df, 256.0f))));
    }
    hn::StoreU(level, di, level_);
    hn::StoreU(weight, di, weight_);

    // Each level's window from 3 columns before the tap at the centre on and 2 rows before
    // it, or 3 for the taller window. Levels halve as Texture makes them, rounded down.
    if constexpr (kLevels > 0) {
      const V u = fractionOf(df, tu), v = fractionOf(df, tv);
      for (int next = 0; next < kLevels; ++next) {
        const auto l = next == 0 ? level : hn::Min(hn::Add(level, hn::Set(di, 1)), last);
        auto size = [&](int side) { return hn::ConvertTo(df, hn::Max(hn::Shr(hn::Set(di, side), l), hn::Set(di, 1))); };
        const auto column = hn::ConvertTo(di, hn::Sub(hn::Mul(u, size(texture_->width())), hn::Set(df, 0.5f)));
        const auto row = hn::ConvertTo(di, hn::Sub(hn::Mul(v, size(texture_->height())), hn::Set(df, 0.5f)));
        hn::StoreU(hn::Max(hn::Sub(column, hn::Set(di, 3)), hn::Zero(di)), di, x0_[next]);
        hn::StoreU(hn::Max(hn::Sub(row, hn::Set(di, 2)), hn::Zero(di)), di, nearY0_[next]);
        hn::StoreU(hn::Max(hn::Sub(row, hn::Set(di, 3)), hn::Zero(di)), di, y0_[next]);
      }
    }
  }

  // fraction() a lane at a time: coordinates that are no number read as 0.
  template <class D>
  static hn::Vec<D> fractionOf(D df, hn::Vec<D> t) {
    const auto clamped = hn::Min(hn::Max(t, hn::Set(df, -4194304.0f)), hn::Set(df, 4194304.0f));
    auto whole = hn::ConvertTo(df, hn::ConvertTo(hn::RebindToSigned<D>(), clamped));
    whole = hn::IfThenElse(hn::Gt(whole, clamped), hn::Sub(whole, hn::Set(df, 1.0f)), whole);
    return hn::IfThenZeroElse(hn::Ne(t, t), hn::Sub(clamped, whole));
  }

  const Texture* texture_;
  int first_ = 0, end_ = 0, row_ = -1;  // level blocks x / kLevelBlock in [first_, end_) of rows row_ on
  std::int32_t level_[kMaxLanes]{}, weight_[kMaxLanes]{};
  std::int32_t x0_[2][kMaxLanes]{}, nearY0_[2][kMaxLanes]{}, y0_[2][kMaxLanes]{};
};

// Depth values along a block's rows at pixel centres x + 0.5: floats hold 16 bits exactly
// enough, deeper buffers are computed in double a lane at a time.
template <DepthKind D, int Rows>
struct BlockDepth {
  double at[Rows], dx, refX;
  int width;
  VF atFloat, dxFloat;
  BlockDepth(const TriangleSetup& s, const int (&y)[Rows], const BlockLanes<Rows>& lanes)
      : dx(s.depthDx), refX(s.refX), width(lanes.width), dxFloat(hn::Set(DF(), static_cast<float>(dx))) {
    float rowAt[Rows];
    for (int k = 0; k < Rows; ++k) {
      at[k] = s.depthAt + s.depthDy * (static_cast<double>(y[k]) + 0.5 - static_cast<double>(s.refY));
      rowAt[k] = static_cast<float>(at[k]);
    }
    atFloat = lanes.perRow(DF(), rowAt);
  }

  VU operator()(VF cx, VI x) const {
    const DF df;
    if constexpr (D == DepthKind::D16) {
      VF z = hn::Min(hn::Max(hn::Add(atFloat, hn::Mul(dxFloat, cx)), hn::Zero(df)), hn::Set(df, 65535.0f));
      return hn::BitCast(DU(), truncateInRange(hn::Add(z, hn::Set(df, 0.5f))));
    } else {
      const double depthMax = maxDepth(D == DepthKind::D32 ? 32 : 24);
      alignas(64) std::int32_t xs[kMaxLanes];
      alignas(64) std::uint32_t values[kMaxLanes];
      hn::Store(x, DI(), xs);
      for (int i = 0; i < static_cast<int>(hn::Lanes(df)); ++i) {
        double z = at[i / width] + dx * (static_cast<double>(xs[i]) + 0.5 - refX);
        values[i] = static_cast<std::uint32_t>(std::clamp(z, 0.0, depthMax) + 0.5);
      }
      return hn::Load(DU(), values);
    }
  }
};

template <core::PixelFormat F, DepthKind D, ColorMode Mode, bool Blend, int Rows>
void fillTriangleInBlocks(const FillContext& ctx, const TriangleSetup& s) {
  constexpr int kRows = Rows;
  constexpr int kColorBytes = core::bytesPerPixel(F);
  constexpr int kDepthBytes = Depth<D>::kBytes;
  using Px = VectorPixels<F>;
  constexpr bool kTextured = isTextured(Mode);
  using ColorCells = Cells<kColorBytes, kRows>;
  using DepthCells = Cells<kDepthBytes, kRows>;
  constexpr bool kPerspective = Mode != ColorMode::Flat;
  constexpr Filter kFilter = filterOf(Mode);
  constexpr bool kMip = kTextured && kFilter != Filter::Nearest && kFilter != Filter::Linear;
  // Samples of level 0 need nothing of the block centre but bilinear ones their windows.
  constexpr bool kCentred = kMip || (kTextured && kTexelWindows && isBilinear(kFilter));
  static_assert(!kMip || (!HWY_HAVE_SCALABLE && kLevelBlock % kRows == 0 && kMaxLanes / kRows <= kLevelBlock),
                "a block's lanes lie in one level block");
  const DF df;
  const DI di;
  const DU du;
  const BlockLanes<kRows> lanes;
  const int blockWidth = lanes.width;
  // Copies in locals: the pixel stores could otherwise alias everything behind a reference.
  const Texture* const texture = ctx.texture;
  const bool dither = F == core::PixelFormat::Rgb565 && ctx.dither;
  const bool depthTest = D != DepthKind::None && ctx.depthTest;
  const bool depthWrite = D != DepthKind::None && ctx.depthWrite;
  const Color flat{hn::Set(df, s.flat.r), hn::Set(df, s.flat.g), hn::Set(df, s.flat.b),
                   hn::Set(df, s.flat.a)};
  const VF centreX = hn::Set(df, 0.5f - s.refX);
  const VF one = hn::Set(df, 1.0f), half = hn::Set(df, 0.5f);
  // Lanes outside the spans keep the cells they had. A block row that runs past the
  // target's right edge is shaded in a copy, and one with no pixel to draw in a scratch
  // row, so no byte beyond a row or below the rows drawn is read or written.
  const int colorRight = ctx.colorOrigin.x + ctx.color.width;
  const int width = std::min(colorRight, D == DepthKind::None ? colorRight : ctx.depthOrigin.x + ctx.depth.width);
  // Rows and columns are the target's; the views may start elsewhere (a tile's own copy).
  const int colorX0 = ctx.colorOrigin.x, depthX0 = ctx.depthOrigin.x;
  alignas(64) std::uint8_t colorCopy[kMaxLanes * 4] = {};
  alignas(64) std::uint8_t depthCopy[kMaxLanes * 4] = {};

  RowWalk walk(ctx, s);
  BlockCentres<kFilter> centres(texture);
  for (int yb = walk.firstRow() & -kRows; yb < walk.endRow(); yb += kRows) {
    Span spans[kRows];
    int xBegin = std::numeric_limits<int>::max(), xEnd = std::numeric_limits<int>::min(), covered = -1;
    for (int k = 0; k < kRows; ++k) {
      spans[k] = walk.at(yb + k);
      if (spans[k].empty()) continue;
      xBegin = std::min(xBegin, spans[k].x0), xEnd = std::max(xEnd, spans[k].x1), covered = k;
    }
    if (covered < 0) continue;
    // Lanes outside a row's span are evaluated at its nearest pixel, those of a row with
    // none at a covered row's, so they hold sane values. (Masks rather than branches: most
    // blocks of small triangles are partial.)
    int y[kRows], lo[kRows], last[kRows], nearLo[kRows], nearLast[kRows];
    float cy[kRows];
    std::uint8_t* colorRows[kRows];
    std::uint8_t* depthRows[kRows];
    for (int k = 0; k < kRows; ++k) {
      const int near = spans[k].empty() ? covered : k;
      y[k] = yb + near;
      cy[k] = static_cast<float>(y[k]) + 0.5f - s.refY;
      lo[k] = spans[k].x0, last[k] = spans[k].x1 - 1;
      nearLo[k] = spans[near].x0, nearLast[k] = spans[near].x1 - 1;
      colorRows[k] = ctx.color.pixels + (y[k] - ctx.colorOrigin.y) * ctx.color.pitch;
      depthRows[k] = D == DepthKind::None ? nullptr : ctx.depth.bits + (y[k] - ctx.depthOrigin.y) * ctx.depth.pitch;
    }
    const VI spanLo = lanes.perRow(di, lo), spanLast = lanes.perRow(di, last);
    const VI nearestLo = lanes.perRow(di, nearLo), nearestLast = lanes.perRow(di, nearLast);
    const BlockDepth<D, kRows> depthAt(s, y, lanes);
    [[maybe_unused]] const VF rowCy = lanes.perRow(df, cy);
    BlockPlane q, r, g, b, a, u, v;
    if constexpr (kPerspective)
      q = {s.q, rowCy}, r = {s.r, rowCy}, g = {s.g, rowCy}, b = {s.b, rowCy}, a = {s.a, rowCy};
    if constexpr (kTextured) u = {s.u, rowCy}, v = {s.v, rowCy};
    // Rows of 4 lanes or more start at multiples of 4: the thresholds repeat along them.
    const float* ditherRows[kRows];
    for (int k = 0; k < kRows; ++k) ditherRows[k] = kDitherRows.offsets[(yb + k) & 3];
    const VF ditherOffsets = kRows > 1 && dither ? lanes.perRow(ditherRows) : half;

    for (int xb = xBegin & -blockWidth; xb < xEnd; xb += blockWidth) {
      BlockRows<kRows> color, depth;
      int first[kRows], end[kRows];
      bool copied[kRows], drawn = false;
      for (int k = 0; k < kRows; ++k) {
        first[k] = std::max(spans[k].x0, xb), end[k] = std::min(spans[k].x1, xb + blockWidth);
        std::uint8_t* colorCopyRow = colorCopy + k * blockWidth * kColorBytes;
        std::uint8_t* depthCopyRow = depthCopy + k * blockWidth * kDepthBytes;
        copied[k] = false;
        if (first[k] >= end[k]) {
          color[k] = colorCopyRow, depth[k] = depthCopyRow;
          continue;
        }
        drawn = true;
        color[k] = colorRows[k] + (xb - colorX0) * kColorBytes;
        depth[k] = depthRows[k] ? depthRows[k] + (xb - depthX0) * kDepthBytes : nullptr;
        if (xb + blockWidth > width) {
          copied[k] = true;
          const int skip = first[k] - xb, count = end[k] - first[k];
          std::memcpy(colorCopyRow + skip * kColorBytes, color[k] + skip * kColorBytes,
                      std::size_t(count) * kColorBytes);
          color[k] = colorCopyRow;
          if (depth[k]) {
            std::memcpy(depthCopyRow + skip * kDepthBytes, depth[k] + skip * kDepthBytes,
                        std::size_t(count) * kDepthBytes);
            depth[k] = depthCopyRow;
          }
        }
      }
      if (!drawn) continue;
      VI x = hn::Add(hn::Set(di, xb), lanes.x);
      const MF inside = hn::RebindMask(df, hn::AndNot(hn::Lt(x, spanLo), hn::Not(hn::Gt(x, spanLast))));
      x = hn::Min(hn::Max(x, nearestLo), nearestLast);
      const VF cx = hn::Add(hn::ConvertTo(df, x), centreX);

      MF pass = inside;
      VU depthValue = hn::Zero(du), oldDepth = hn::Zero(du);
      if constexpr (D != DepthKind::None) {
        depthValue = depthAt(cx, x);
        oldDepth = DepthCells::load(depth);
        if (depthTest) pass = hn::AndNot(hn::RebindMask(df, hn::Gt(depthValue, depthOf<D>(oldDepth))), pass);
      }
      if (!hn::AllFalse(df, pass)) {
        BlockLevels levels{};
        if constexpr (kCentred) {
          const int block = (xb & -kLevelBlock) / kLevelBlock;
          if (!centres.has(block, yb)) centres.compute(s, block, yb, (xEnd - 1) / kLevelBlock - block + 1);
          levels = centres.at(block);
        }
        Color c = flat;
        if constexpr (kPerspective) {
          const VF w = hn::Div(one, q(cx));
          c = {hn::Mul(r(cx), w), hn::Mul(g(cx), w), hn::Mul(b(cx), w), hn::Mul(a(cx), w)};
          if constexpr (kTextured) {
            const VF tu = hn::Mul(u(cx), w), tv = hn::Mul(v(cx), w);
            c = modulate(c, sampleTexture<kFilter>(*texture, levels, tu, tv));
          }
        }
        VF offset = ditherOffsets;
        if (kRows == 1 && dither) offset = hn::Load(df, ditherRows[0] + (xb & 15));
        const VU old = ColorCells::load(color);
        if constexpr (Blend) c = blendOver(c, Px::unpack(old));
        ColorCells::store(hn::IfThenElse(hn::RebindMask(du, pass), Px::pack(c, offset), old), color);
        if (depthWrite) DepthCells::store(hn::IfThenElse(hn::RebindMask(du, pass), depthValue, oldDepth), depth);
      }
      for (int k = 0; k < kRows; ++k) {
        if (!copied[k]) continue;
        const int skip = first[k] - xb, count = end[k] - first[k];
        std::memcpy(colorRows[k] + (first[k] - colorX0) * kColorBytes, colorCopy + (k * blockWidth + skip) * kColorBytes,
                    std::size_t(count) * kColorBytes);
        if (depthRows[k])
          std::memcpy(depthRows[k] + (first[k] - depthX0) * kDepthBytes, depthCopy + (k * blockWidth + skip) * kDepthBytes,
                      std::size_t(count) * kDepthBytes);
      }
    }
  }
}

// Twice the triangle's area over its rows: its mean width in pixels times two.
inline std::int64_t meanWidth2(const TriangleSetup& s) {
  const std::int64_t area2 = (s.edges[0].a * s.edges[1].cStep - s.edges[1].a * s.edges[0].cStep) / kSubpixelOne;
  return area2 / (kSubpixelOne * kSubpixelOne * std::max(1, s.yEnd - s.yBegin));
}

// Flat and Gouraud fills on AVX-512 go 16x1 unless the triangle is under 4 pixels wide on
// the mean: against 8x2, one load and store a block fills large and ~100-pixel triangles
// 5-10% faster, and 3-pixel slivers as much slower.
template <core::PixelFormat F, DepthKind D, ColorMode Mode, bool Blend>
void fillTriangleWith(const FillContext& ctx, const TriangleSetup& s) {
  constexpr int kRows = blockRows(isTextured(Mode));
  if constexpr (!isTextured(Mode) && kRows == 2 && kMaxLanes == 16) {
    if (meanWidth2(s) >= 8) return fillTriangleInBlocks<F, D, Mode, Blend, 1>(ctx, s);
  }
  fillTriangleInBlocks<F, D, Mode, Blend, kRows>(ctx, s);
}

// One target and depth format's routines, by partIndex().
template <core::PixelFormat F, DepthKind D, std::size_t... I>
constexpr auto makeFillTable(std::index_sequence<I...>) {
  return std::array<FillRoutine, sizeof...(I)>{
      &fillTriangleWith<F, D, static_cast<ColorMode>(I / 2), (I % 2) != 0>...};
}
template <core::PixelFormat F, DepthKind D>
constexpr auto kFillTable = makeFillTable<F, D>(std::make_index_sequence<kRoutinesPerPart>());

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace raster
HWY_AFTER_NAMESPACE();

#endif  // RASTER_SPAN_ROUTINES_TARGET
