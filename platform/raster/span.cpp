// Choosing the fill routines (span_routines.h, compiled per target and depth format) and the
// instruction set they run with; the line and point pixel routines.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file of this name again for each target but one, so the path has
// to lead back here.
#define HWY_TARGET_INCLUDE "platform/raster/span.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/raster/fill.h"
#include "platform/raster/pixel.h"

HWY_BEFORE_NAMESPACE();
namespace raster {
namespace HWY_NAMESPACE {
namespace {
const char* targetName() { return hwy::TargetName(HWY_TARGET); }
}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace raster
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace raster {

// Builds the table of per-target functions that vectorTarget() dispatches through.
HWY_EXPORT(targetName);

namespace {

// Draws one pixel without any bounds check: the caller passes only an (x, y) inside both views,
// whose origins are subtracted here.
template <core::PixelFormat F, DepthKind D, bool Blend>
void plotWith(const FillContext& ctx, int x, int y, std::uint32_t depthValue, Rgba c) {
  using Px = Pixels<F>;
  using Dp = Depth<D>;
  std::uint8_t* depthCell = nullptr;
  if constexpr (D != DepthKind::None) {
    depthCell = ctx.depth.bits + (y - ctx.depthOrigin.y) * ctx.depth.pitch + (x - ctx.depthOrigin.x) * Dp::kBytes;
    // An equal depth passes. A rejected pixel returns before colour or depth is touched.
    if (ctx.depthTest && depthValue > Dp::load(depthCell)) return;
  }
  std::uint8_t* pixel = ctx.color.pixels + (y - ctx.colorOrigin.y) * ctx.color.pitch + (x - ctx.colorOrigin.x) * Px::kBytes;
  if constexpr (Blend) c = blendOver(c, Px::load(pixel));
  bool dither = F == core::PixelFormat::Rgb565 && ctx.dither;
  Px::store(pixel, c, dither ? ditherOffset(x, y) : 0.5f);
  if constexpr (D != DepthKind::None) {
    if (ctx.depthWrite) Dp::store(depthCell, depthValue);
  }
}

// The order is that of formatIndex(); both tables below are indexed by it.
constexpr core::PixelFormat kFormats[] = {core::PixelFormat::Rgb565, core::PixelFormat::Rgb888,
                                          core::PixelFormat::Xrgb8888};

template <std::size_t... I>
constexpr auto makePlotTable(std::index_sequence<I...>) {
  // Blend varies fastest, then depth, then format. Entry 3 is blended (3 % 2 = 1) with depth kind
  // 1 (3 / 2 = 1) on Rgb565.
  return std::array<PlotRoutine, sizeof...(I)>{&plotWith<kFormats[I / 2 / kDepthKindCount],
                                                          static_cast<DepthKind>((I / 2) % kDepthKindCount),
                                                          (I % 2) != 0>...};
}
constexpr auto kPlotTable = makePlotTable(std::make_index_sequence<std::size(kFormats) * kDepthKindCount * 2>());

template <std::size_t... I>
constexpr auto makeFillParts(std::index_sequence<I...>) {
  return std::array<FillRoutine (*)(int), sizeof...(I)>{
      &fillRoutineOf<kFormats[I / kDepthKindCount], static_cast<DepthKind>(I % kDepthKindCount)>...};
}
constexpr auto kFillParts = makeFillParts(std::make_index_sequence<std::size(kFormats) * kDepthKindCount>());

int formatIndex(core::PixelFormat f) {
  return f == core::PixelFormat::Rgb565 ? 0 : f == core::PixelFormat::Rgb888 ? 1 : 2;
}

void choose(Simd simd) {
  // Sets the mask of targets that dynamic dispatch picks from; it holds for the whole process.
  hwy::GetChosenTarget().Update(simd == Simd::Scalar ? HWY_SCALAR : hwy::SupportedTargets());
}

// The targets both built and supported, best (lowest bit) first, then the scalar one.
std::vector<std::int64_t> runnableTargets() {
  std::vector<std::int64_t> targets;
  const std::int64_t vector = hwy::SupportedTargets() & HWY_TARGETS & ~std::int64_t(HWY_SCALAR | HWY_EMU128);
  // A bit shifted into the sign is negative and still <= vector, so the test for 0 is what ends
  // the loop there. With no vector target it does not run at all, and the list is the scalar
  // target alone.
  for (std::int64_t bit = 1; bit != 0 && bit <= vector; bit <<= 1)
    if (vector & bit) targets.push_back(bit);
  targets.push_back(HWY_SCALAR);
  return targets;
}

// LUMIVEX_SIMD=scalar, read once before the first routine is chosen.
void chooseOnce() {
  // The static's initializer runs once, even when several threads arrive together. An unset
  // variable, or any value but exactly "scalar", means Simd::Best.
  static const bool chosen = [] {
    const char* simd = std::getenv("LUMIVEX_SIMD");
    choose(simd && std::strcmp(simd, "scalar") == 0 ? Simd::Scalar : Simd::Best);
    return true;
  }();
  (void)chosen;
}

}  // namespace

void useSimd(Simd simd) {
  // The environment's choice is made first; left for later, it would run at the next chooseOnce()
  // and undo this one.
  chooseOnce();
  choose(simd);
}

int simdCount() { return static_cast<int>(runnableTargets().size()); }

void useSimdAt(int index) {
  chooseOnce();
  const std::vector<std::int64_t> targets = runnableTargets();
  // One bit leaves dispatch no alternative. Index 0 is the best target and simdCount() - 1 the
  // scalar one. Beyond them at() throws, for a negative index too, as the cast makes it huge.
  hwy::GetChosenTarget().Update(targets.at(static_cast<std::size_t>(index)));
}

const char* vectorTarget() {
  chooseOnce();
  return HWY_DYNAMIC_DISPATCH(targetName)();
}

FillRoutine chooseFillRoutine(core::PixelFormat format, DepthKind depth, ColorMode mode, bool blend) {
  chooseOnce();
  // The first index selects format and depth as makeFillParts() laid them out; the function found
  // there takes the part index for mode and blend.
  return kFillParts[static_cast<std::size_t>(formatIndex(format) * kDepthKindCount + static_cast<int>(depth))](
      partIndex(mode, blend));
}

// Needs no chooseOnce(): plotWith() is compiled once, outside the per-target namespaces, so the
// chosen instruction set does not affect it.
PlotRoutine choosePlotRoutine(core::PixelFormat format, DepthKind depth, bool blend) {
  return kPlotTable[static_cast<std::size_t>((formatIndex(format) * kDepthKindCount + static_cast<int>(depth)) * 2 +
                                             (blend ? 1 : 0))];
}

}  // namespace raster
#endif  // HWY_ONCE
