// The present's conversions of 16- and 24-bit rows, once per instruction set.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/win32/widen_rows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/win32/widen_rows.h"

HWY_BEFORE_NAMESPACE();
namespace win32 {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

void widenRow565With(std::uint32_t* HWY_RESTRICT out, const std::uint8_t* HWY_RESTRICT row, std::size_t count) {
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR  // one lane has no bytes to repartition into
  // Channels widened in the cells' own 16-bit lanes; each pixel's two halves, 0xGGBB and
  // 0x00RR, are stored side by side.
  const hn::ScalableTag<std::uint16_t> d16;
  const hn::Repartition<std::uint8_t, decltype(d16)> d8;  // rows need not start on a cell's alignment
  const std::size_t lanes = hn::Lanes(d16);
  const auto five = hn::Set(d16, 31), six = hn::Set(d16, 63);
  for (; i + lanes <= count; i += lanes) {
    const auto v = hn::BitCast(d16, hn::LoadU(d8, row + 2 * i));
    const auto r = hn::ShiftRight<11>(v), g = hn::And(hn::ShiftRight<5>(v), six), b = hn::And(v, five);
    const auto r8 = hn::Or(hn::ShiftLeft<3>(r), hn::ShiftRight<2>(r));
    const auto g8 = hn::Or(hn::ShiftLeft<2>(g), hn::ShiftRight<4>(g));
    const auto b8 = hn::Or(hn::ShiftLeft<3>(b), hn::ShiftRight<2>(b));
    hn::StoreInterleaved2(hn::Or(hn::ShiftLeft<8>(g8), b8), r8, d16, reinterpret_cast<std::uint16_t*>(out + i));
  }
#endif
  for (; i < count; ++i) out[i] = core::rgbOf565(row + 2 * i);
}

void widenRow888With(std::uint32_t* HWY_RESTRICT out, const std::uint8_t* HWY_RESTRICT row, std::size_t count) {
  const hn::ScalableTag<std::uint8_t> d8;
  const std::size_t lanes = hn::Lanes(d8);
  const auto zero = hn::Zero(d8);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    hn::Vec<decltype(d8)> b, g, r;
    hn::LoadInterleaved3(d8, row + 3 * i, b, g, r);
    hn::StoreInterleaved4(b, g, r, zero, d8, reinterpret_cast<std::uint8_t*>(out + i));
  }
  for (; i < count; ++i) out[i] = core::rgbOf888(row + 3 * i);
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace win32
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace win32 {

HWY_EXPORT(widenRow565With);
HWY_EXPORT(widenRow888With);

void widenRow565(std::uint32_t* out, const std::uint8_t* row, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(widenRow565With)(out, row, count);
}

void widenRow888(std::uint32_t* out, const std::uint8_t* row, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(widenRow888With)(out, row, count);
}

}  // namespace win32
#endif
