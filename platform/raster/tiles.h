// A frame's drawing kept back in bins by screen tile, and drawn tile by tile.
//
//   raster::TileBins bins;
//   bins.setTarget(color, &depth);       // work kept for another target is drawn first
//   bins.clearColor(rect, rgb);          // clears are kept too
//   raster::Rasterizer r(&bins);         // its triangles, lines and points go to the bins
//   r.setTarget(color, &depth); ...
//   bins.finish();                       // draws the tiles on all workers, empties the bins
//
// Each tile draws its primitives in submission order and owns its pixels, so the picture is
// the same whichever tiles are drawn first or together. The bins keep their storage from
// frame to frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/primitives.h"
#include "platform/raster/raster.h"

namespace raster {

class TileBins {
 public:
  // A multiple of 16 both ways, so the fill routines' pixel blocks never straddle tiles.
  static constexpr int kTileSize = 64;
  static_assert(kTileSize % 16 == 0);

  TileBins() = default;
  TileBins(const TileBins&) = delete;
  TileBins& operator=(const TileBins&) = delete;

  // A target whose memory differs from the current one's has the current work drawn first.
  void setTarget(const core::PixelBuffer& color, const DepthBuffer* depth);
  bool empty() const { return entryCount_ == 0; }

  // `rect` is clipped to the target.
  void clearColor(const Rect& rect, std::uint32_t rgb);
  void clearDepth(const Rect& rect);
  // Draws everything kept, then empties the bins.
  void finish();

  // From the rasterizer: a state for the primitives that follow, then the primitives. A
  // triangle covers at most columns [xBegin, xEnd) and its setup's rows.
  std::uint32_t addState(const DrawState& state);
  void addTriangle(std::uint32_t state, const TriangleSetup& setup, int xBegin, int xEnd);
  void addLine(std::uint32_t state, const LineSetup& line);
  void addPoint(std::uint32_t state, const PointSetup& point);

 private:
  // A bin entry: the kind in the top two bits, an index into that kind's list below.
  enum Kind : std::uint32_t { kClear = 0, kTriangle = 1, kLine = 2, kPoint = 3 };
  static constexpr int kKindShift = 30;
  static constexpr std::uint32_t kIndexMask = (1u << kKindShift) - 1;

  struct Clear {
    Rect rect;
    std::uint32_t rgb;
    bool color;  // else depth
  };
  template <class T>
  struct Stated {
    std::uint32_t state;
    T setup;
  };

  Rect tileRect(int tile) const;
  void addClear(const Clear& clear);
  // Adds the entry to every tile of the pixel rectangle [x0, x1) x [y0, y1), cut to the target.
  void addToTiles(Kind kind, std::uint32_t index, int x0, int y0, int x1, int y1);
  void add(int tile, Kind kind, std::uint32_t index);
  void drawTile(int tile) const;

  core::PixelBuffer color_;
  DepthBuffer depth_;
  int tilesAcross_ = 0, tilesDown_ = 0;
  std::vector<std::vector<std::uint32_t>> bins_;
  std::size_t entryCount_ = 0;
  std::vector<DrawState> states_;
  std::vector<Clear> clears_;
  std::vector<Stated<TriangleSetup>> triangles_;
  std::vector<Stated<LineSetup>> lines_;
  std::vector<Stated<PointSetup>> points_;
};

}  // namespace raster
