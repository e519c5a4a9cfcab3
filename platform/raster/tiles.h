// A frame's drawing kept back in bins by screen tile, and drawn tile by tile.
//
//   raster::TileBins bins;
//   bins.setTarget(color, &depth);       // work kept for another target is drawn first
//   bins.clearColor(rect, rgb);          // clears are kept too
//   raster::Rasterizer r(&bins);         // its triangles, lines and points go to the bins
//   r.setTarget(color, &depth); ...
//   bins.finish();                       // draws the tiles on all workers, empties the bins
//   bins.finish(raster::TileBins::Depth::Later);  // or leaves cleared tiles' depth for when
//   bins.writeBackDepth();                        // someone reads it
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
  bool empty() const { return work_.entryCount == 0; }

  // `rect` is clipped to the target.
  void clearColor(const Rect& rect, std::uint32_t rgb);
  void clearDepth(const Rect& rect);
  // Draws everything kept, then empties the bins. With Depth::Later, a tile whose depth starts
  // with a clear of all of it may leave its depth unwritten: its drawing is kept to draw it
  // again when it is needed (a later finish that does not clear it first, writeBackDepth, a
  // change of depth target).
  enum class Depth { Now, Later };
  void finish(Depth depth = Depth::Now);
  bool owesDepth() const { return owing_; }
  // Writes every owed tile's depth into the depth target.
  void writeBackDepth() { finish(Depth::Now); }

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

  // A frame's drawing: per tile the entries in submission order, and what they index.
  struct Work {
    std::vector<std::vector<std::uint32_t>> bins;
    std::size_t entryCount = 0;
    std::vector<DrawState> states;
    std::vector<Clear> clears;
    std::vector<Stated<TriangleSetup>> triangles;
    std::vector<Stated<LineSetup>> lines;
    std::vector<Stated<PointSetup>> points;
    void clear();
  };

  Rect tileRect(int tile) const;
  void addClear(const Clear& clear);
  // Adds the entry to every tile of the pixel rectangle [x0, x1) x [y0, y1), cut to the target.
  void addToTiles(Kind kind, std::uint32_t index, int x0, int y0, int x1, int y1);
  void add(int tile, Kind kind, std::uint32_t index);
  // Whether the tile's entries start with clears of all of it, of colour and of depth.
  void leadingClears(const Work& work, int tile, bool* color, bool* depth) const;
  // Draws the tile's entries of `work`; true when its depth was left in the tile copy (with
  // `keepDepth`). With `depthOnly`, only the depth is written out, drawn without textures.
  bool drawTile(const Work& work, int tile, bool keepDepth, bool depthOnly) const;

  core::PixelBuffer color_;
  DepthBuffer depth_;
  int tilesAcross_ = 0, tilesDown_ = 0;
  Work work_;
  // The last finished frame's drawing, for the tiles whose depth it still owes.
  Work owed_;
  std::vector<std::uint8_t> owedTiles_, nextOwedTiles_;
  bool owing_ = false;
  FillRoutine depthFill_ = nullptr;  // the owed frame's target, flat and opaque
};

}  // namespace raster
