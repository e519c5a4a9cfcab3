// Clearing colour and depth rectangles, and single depth cells for callers and tests.
#include <algorithm>
#include <cstring>

#include "platform/raster/pixel.h"
#include "platform/raster/raster.h"

namespace raster {

namespace {

// Fills rectangles of a colour or depth buffer by encoding one value as a cell of up to four bytes
// and repeating it. clearColor and clearDepth build the cell, clip the rectangle to a half-open
// Span and give both to fillCells, which picks the loop compiled for the cell width. readDepth and
// writeDepth handle one cell through the Depth formats and do no clipping.
struct Span {
  int x0, y0, x1, y1;
};

Span clipRect(const Rect& r, int width, int height) {
  int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
  // The lower bound is x0 (y0), not 0, so the span never turns inside out: a negative width or a
  // rectangle beyond the edge gives x1 == x0. With x = -10, width = 30 and a buffer 100 wide, the
  // span is [0, 20).
  int x1 = std::clamp(r.x + r.width, x0, width), y1 = std::clamp(r.y + r.height, y0, height);
  return {x0, y0, x1, y1};
}

// Repeats one `Bytes`-wide cell over each row of the span, in chunks of 32 cells (a whole
// number of vector registers); a row's last chunk overlaps the one before it and, as every
// chunk starts on a cell, stays in phase. Rows narrower than a chunk go cell by cell.
template <int Bytes>
void fillCellsOf(std::uint8_t* base, int pitch, const Span& s, const std::uint8_t* cell) {
  constexpr int kChunk = 32 * Bytes;
  std::uint8_t chunk[kChunk];
  for (int i = 0; i < kChunk; i += Bytes) std::memcpy(chunk + i, cell, Bytes);
  const int rowBytes = (s.x1 - s.x0) * Bytes;
  for (int y = s.y0; y < s.y1; ++y) {
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * pitch + s.x0 * Bytes;
    if (rowBytes < kChunk) {
      for (int x = 0; x < rowBytes; x += Bytes) std::memcpy(row + x, cell, Bytes);
      continue;
    }
    for (int x = 0; x + kChunk <= rowBytes; x += kChunk) std::memcpy(row + x, chunk, kChunk);
    // Ends the last chunk exactly at the row's end. For 50 cells of 2 bytes, rowBytes is 100 and
    // kChunk 64: the loop writes bytes 0 to 63, this copy 36 to 99, starting on cell 18.
    if (rowBytes % kChunk) std::memcpy(row + rowBytes - kChunk, chunk, kChunk);
  }
}

void fillCells(std::uint8_t* base, int pitch, int bytes, const Span& s, const std::uint8_t* cell) {
  if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
  switch (bytes) {
    case 2: return fillCellsOf<2>(base, pitch, s, cell);
    case 3: return fillCellsOf<3>(base, pitch, s, cell);
    default: return fillCellsOf<4>(base, pitch, s, cell);
  }
}

}  // namespace

// The caller keeps x and y inside the buffer. The result is the raw stored integer, 0 when there
// is no depth memory.
std::uint32_t readDepth(const DepthBuffer& depth, int x, int y) {
  const std::uint8_t* p = depth.bits + y * depth.pitch;
  switch (depthKind(depth)) {
    case DepthKind::None: return 0;
    case DepthKind::D16: return Depth<DepthKind::D16>::load(p + x * 2);
    case DepthKind::D24: return Depth<DepthKind::D24>::load(p + x * 3);
    case DepthKind::D24in32: return Depth<DepthKind::D24in32>::load(p + x * 4);
    case DepthKind::D32: return Depth<DepthKind::D32>::load(p + x * 4);
  }
  return 0;
}

// A value wider than the format loses its high bits, so it should not exceed maxDepth of the
// buffer.
void writeDepth(const DepthBuffer& depth, int x, int y, std::uint32_t value) {
  std::uint8_t* p = depth.bits + y * depth.pitch;
  switch (depthKind(depth)) {
    case DepthKind::None: return;
    case DepthKind::D16: return Depth<DepthKind::D16>::store(p + x * 2, value);
    case DepthKind::D24: return Depth<DepthKind::D24>::store(p + x * 3, value);
    case DepthKind::D24in32: return Depth<DepthKind::D24in32>::store(p + x * 4, value);
    case DepthKind::D32: return Depth<DepthKind::D32>::store(p + x * 4, value);
  }
}

void clearColor(const core::PixelBuffer& target, const Rect& rect, std::uint32_t rgb) {
  if (!target.pixels) return;
  std::uint8_t cell[4] = {};
  Rgba c{float((rgb >> 16) & 255), float((rgb >> 8) & 255), float(rgb & 255), 255.0f};
  switch (target.format) {
    // The fixed 0.5 rounds instead of dithering, so the whole area gets one value: 0xFF8000 packs
    // to red 31, green 32, blue 0, which is 0xFC00.
    case core::PixelFormat::Rgb565: Pixels<core::PixelFormat::Rgb565>::store(cell, c, 0.5f); break;
    case core::PixelFormat::Rgb888: Pixels<core::PixelFormat::Rgb888>::store(cell, c, 0.5f); break;
    case core::PixelFormat::Xrgb8888: Pixels<core::PixelFormat::Xrgb8888>::store(cell, c, 0.5f); break;
  }
  fillCells(target.pixels, target.pitch, core::bytesPerPixel(target.format),
            clipRect(rect, target.width, target.height), cell);
}

void clearDepth(const DepthBuffer& depth, const Rect& rect) {
  if (!depth.bits) return;
  int bytes = depthCellBytes(depth);
  std::uint32_t far = maxDepth(depth.bitDepth);
  // Low byte first, so a narrower cell just uses the leading bytes: 16-bit depth takes FF FF, and
  // 24 bits in a 4-byte cell give FF FF FF 00.
  std::uint8_t cell[4] = {static_cast<std::uint8_t>(far), static_cast<std::uint8_t>(far >> 8),
                          static_cast<std::uint8_t>(far >> 16), static_cast<std::uint8_t>(far >> 24)};
  fillCells(depth.bits, depth.pitch, bytes, clipRect(rect, depth.width, depth.height), cell);
}

}  // namespace raster
