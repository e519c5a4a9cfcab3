/*
 * Copies, stretches, converts and fills rectangles of pixels in plain memory. stretchCopy picks
 * one of three paths: overlapping rectangles in one buffer are staged through a temporary copy,
 * equal sizes and formats go row by row, and the rest is sampled through index tables. Nothing
 * here clips to a buffer, so callers must pass rectangles that already lie inside it; intersect
 * can do that trimming.
 */
#include "platform/ddraw/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ddraw {
namespace {

// Nearest source index for each destination index, sampling at pixel centres.
std::vector<int> sampleTable(int sourceStart, int sourceSize, int destSize) {
  std::vector<int> table(destSize);
  // The result stays below sourceStart + sourceSize, and an empty destination never reaches the
  // division. Shrinking 4 pixels to 2 picks offsets 1 and 3; growing 2 to 4 picks 0, 0, 1, 1.
  for (int d = 0; d < destSize; ++d)
    table[d] = sourceStart + static_cast<int>((2LL * d + 1) * sourceSize / (2LL * destSize));
  return table;
}

bool overlaps(const core::PixelBuffer& a, const RECT& ra, const core::PixelBuffer& b, const RECT& rb) {
  if (a.pixels != b.pixels) return false;
  RECT both;
  return intersect(ra, rb, &both);
}

}  // namespace

bool intersect(const RECT& rect, const RECT& bounds, RECT* out) {
  out->left = std::max(rect.left, bounds.left);
  out->top = std::max(rect.top, bounds.top);
  out->right = std::min(rect.right, bounds.right);
  out->bottom = std::min(rect.bottom, bounds.bottom);
  // Right and bottom are exclusive, so spans 0..10 and 10..20 only touch and give false. The
  // output is written even then and may be inverted.
  return out->left < out->right && out->top < out->bottom;
}

void stretchCopy(const core::PixelBuffer& source, const RECT& sourceRect, const core::PixelBuffer& dest,
                 const RECT& destRect) {
  int sourceWidth = sourceRect.right - sourceRect.left, sourceHeight = sourceRect.bottom - sourceRect.top;
  int destWidth = destRect.right - destRect.left, destHeight = destRect.bottom - destRect.top;
  int sourceBytes = core::bytesPerPixel(source.format);

  // Must come before the direct paths: memcpy forbids overlapping ranges, and stretching in place
  // would read pixels already overwritten.
  if (overlaps(source, sourceRect, dest, destRect)) {
    // Blit within one surface: read from a copy of the source rectangle.
    std::vector<std::uint8_t> copy(static_cast<size_t>(sourceWidth) * sourceHeight * sourceBytes);
    core::PixelBuffer staged{copy.data(), sourceWidth, sourceHeight, sourceWidth * sourceBytes, source.format};
    for (int y = 0; y < sourceHeight; ++y)
      std::memcpy(copy.data() + static_cast<size_t>(y) * staged.pitch,
                  source.pixels + static_cast<size_t>(sourceRect.top + y) * source.pitch + sourceRect.left * sourceBytes,
                  staged.pitch);
    // Recurses only once, because the staged copy has its own memory. Its source rectangle is
    // rebased to the origin.
    stretchCopy(staged, {0, 0, sourceWidth, sourceHeight}, dest, destRect);
    return;
  }

  bool sameFormat = source.format == dest.format;
  if (sameFormat && sourceWidth == destWidth && sourceHeight == destHeight) {
    for (int y = 0; y < destHeight; ++y)
      std::memcpy(dest.pixels + static_cast<size_t>(destRect.top + y) * dest.pitch + destRect.left * sourceBytes,
                  source.pixels + static_cast<size_t>(sourceRect.top + y) * source.pitch + sourceRect.left * sourceBytes,
                  static_cast<size_t>(destWidth) * sourceBytes);
    return;
  }

  std::vector<int> columns = sampleTable(sourceRect.left, sourceWidth, destWidth);
  std::vector<int> rows = sampleTable(sourceRect.top, sourceHeight, destHeight);
  for (int y = 0; y < destHeight; ++y) {
    int sourceY = rows[y];
    // Equal formats move raw bytes, so every bit of a pixel survives; differing formats are
    // converted pixel by pixel.
    if (sameFormat) {
      std::uint8_t* out = dest.pixels + static_cast<size_t>(destRect.top + y) * dest.pitch + destRect.left * sourceBytes;
      const std::uint8_t* row = source.pixels + static_cast<size_t>(sourceY) * source.pitch;
      for (int x = 0; x < destWidth; ++x, out += sourceBytes)
        std::memcpy(out, row + columns[x] * sourceBytes, sourceBytes);
    } else {
      for (int x = 0; x < destWidth; ++x)
        core::writePixel(dest, destRect.left + x, destRect.top + y, core::readPixel(source, columns[x], sourceY));
    }
  }
}

void fillRaw(std::uint8_t* memory, int pitch, int bytesPerUnit, const RECT& rect, std::uint32_t value) {
  std::uint8_t unit[4];
  // Low byte first, whatever the host order: 0x112233 with 3 bytes per unit is stored as 33 22 11.
  // Units may be at most 4 bytes.
  for (int i = 0; i < 4; ++i) unit[i] = static_cast<std::uint8_t>(value >> (8 * i));
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* out = memory + static_cast<size_t>(y) * pitch + static_cast<size_t>(rect.left) * bytesPerUnit;
    for (int x = rect.left; x < rect.right; ++x, out += bytesPerUnit) std::memcpy(out, unit, bytesPerUnit);
  }
}

}  // namespace ddraw
