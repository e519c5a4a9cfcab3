// Textures: the picture and its mip chain, each level half the previous one (rounded
// down, at least 1), made by a 2x2 box filter, every level with its repeated edges.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The picture at width x height no larger than its own: each texel averages the block of
// source texels it covers, so every source texel counts exactly once.
std::vector<std::uint32_t> shrink(const std::uint32_t* argb, int fromWidth, int fromHeight, int width, int height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::int64_t y0 = std::int64_t{y} * fromHeight / height, y1 = std::int64_t{y + 1} * fromHeight / height;
    for (int x = 0; x < width; ++x) {
      const std::int64_t x0 = std::int64_t{x} * fromWidth / width, x1 = std::int64_t{x + 1} * fromWidth / width;
      std::uint64_t sums[4] = {};
      for (std::int64_t sy = y0; sy < y1; ++sy)
        for (std::int64_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sums[c] += (argb[sy * fromWidth + sx] >> (8 * c)) & 255;
      const std::uint64_t count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
      std::uint32_t texel = 0;
      for (int c = 0; c < 4; ++c) texel |= static_cast<std::uint32_t>((sums[c] + count / 2) / count) << (8 * c);
      out[static_cast<std::size_t>(y) * width + x] = texel;
    }
  }
  return out;
}

// A level's cells: its texels, the first column again after each row, the first row again.
std::size_t cellsOf(int width, int height) {
  return static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height + 1);
}

void repeatEdges(std::uint32_t* texels, const Texture::Level& l) {
  for (int y = 0; y < l.height; ++y) texels[l.index(l.width, y)] = texels[l.index(0, y)];
  for (int x = 0; x <= l.width; ++x) texels[l.index(x, l.height)] = texels[l.index(x, 0)];
}

}  // namespace

Texture::Texture(const std::uint32_t* argb, int width, int height) : serial_(nextSerial()) {
  assert(width >= 1 && height >= 1);
  std::vector<std::uint32_t> shrunk;
  if (width > kMaxSide || height > kMaxSide) {
    const int fitWidth = std::min(width, kMaxSide), fitHeight = std::min(height, kMaxSide);
    shrunk = shrink(argb, width, height, fitWidth, fitHeight);
    argb = shrunk.data();
    width = fitWidth;
    height = fitHeight;
  }
  std::vector<std::pair<int, int>> sizes;
  std::size_t total = 0;
  for (int w = width, h = height;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
    sizes.emplace_back(w, h);
    total += cellsOf(w, h);
    if (w == 1 && h == 1) break;
  }
  // Past the last level, cells enough that eight read from any level's cell stay inside.
  storage_.resize(total + 7);
  std::vector<std::uint32_t*> writable;  // the levels' texels, as this constructor fills them
  std::size_t offset = 0;
  for (auto [w, h] : sizes) {
    writable.push_back(storage_.data() + offset);
    levels_.push_back(
        {writable.back(), w, h, w + 1, static_cast<float>(w * 256), static_cast<float>(h * 256), nullptr});
    levelOffsets_.push_back(static_cast<std::int32_t>(offset));
    offset += cellsOf(w, h);
  }

  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) writable[0][levels_[0].index(x, y)] = argb[y * width + x];
  repeatEdges(writable[0], levels_[0]);
  for (std::size_t i = 1; i < levels_.size(); ++i) {
    const Level& src = levels_[i - 1];
    const Level& dst = levels_[i];
    for (int y = 0; y < dst.height; ++y) {
      int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
      for (int x = 0; x < dst.width; ++x) {
        int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
        writable[i][dst.index(x, y)] =
            average4(src.at(x0, y0), src.at(x1, y0), src.at(x0, y1), src.at(x1, y1));
      }
    }
    repeatEdges(writable[i], dst);
  }
  stack();
}

// Each level's rows again, every texel beside the one below it.
void Texture::stack() {
  std::size_t total = 0;
  for (const Level& l : levels_) total += 2 * static_cast<std::size_t>(l.stride) * static_cast<std::size_t>(l.height);
  stacked_.resize(total);
  std::uint32_t* out = stacked_.data();
  for (Level& l : levels_) {
    l.stacked = out;
    for (int y = 0; y < l.height; ++y)
      for (int x = 0; x <= l.width; ++x, out += 2) out[0] = l.at(x, y), out[1] = l.at(x, y + 1);
  }
}

}  // namespace raster
