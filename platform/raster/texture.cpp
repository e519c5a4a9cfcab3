// Textures: the picture and its mip chain, each level half the previous one (rounded
// down, at least 1), made by a 2x2 box filter.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>

#include "platform/raster/raster.h"

namespace raster {

namespace {

std::uint32_t average4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    std::uint32_t sum = ((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255) +
                        ((d >> shift) & 255);
    out |= ((sum + 2) / 4) << shift;
  }
  return out;
}

std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

Texture::Texture(const std::uint32_t* argb, int width, int height) : serial_(nextSerial()) {
  assert(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide);
  std::size_t total = 0;
  std::vector<std::pair<int, int>> sizes;
  for (int w = width, h = height;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
    sizes.emplace_back(w, h);
    total += static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (w == 1 && h == 1) break;
  }
  storage_.resize(total);
  std::copy(argb, argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
            storage_.begin());

  std::size_t offset = 0;
  for (auto [w, h] : sizes) {
    levels_.push_back({storage_.data() + offset, w, h});
    offset += static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  }
  for (std::size_t i = 1; i < levels_.size(); ++i) {
    const Level& src = levels_[i - 1];
    Level& dst = levels_[i];
    auto* out = const_cast<std::uint32_t*>(dst.texels);
    for (int y = 0; y < dst.height; ++y) {
      int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
      for (int x = 0; x < dst.width; ++x) {
        int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
        out[y * dst.width + x] =
            average4(src.texels[y0 * src.width + x0], src.texels[y0 * src.width + x1],
                     src.texels[y1 * src.width + x0], src.texels[y1 * src.width + x1]);
      }
    }
  }
}

}  // namespace raster
