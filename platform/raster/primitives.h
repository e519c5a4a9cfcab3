// Internal to the rasterizer: lines and points after clipping, and the state a primitive
// kept for later is drawn with.
#pragma once

#include <cstddef>
#include <new>
#include <span>

#include "platform/raster/fill.h"

namespace raster {

// A vertex after the divide: pixels, depth in buffer units, and attributes over W.
struct ScreenVertex {
  float x, y;
  double depth;
  float q;
  float rq, gq, bq, aq;  // 0..255, times q
  float uq, vq;
};

// What a primitive needs of the state it was submitted with. The context's clip rectangle
// is the viewport.
struct DrawState {
  FillContext context;
  FillRoutine fill = nullptr;
  PlotRoutine plot = nullptr;
  bool bilinear = false;  // lines and points sample level 0, bilinear or nearest
};

// A line clipped to the viewport, its colours already flat when the shade is.
struct LineSetup {
  ScreenVertex from, to;
};

// A triangle set up for the bins: it covers at most columns [xBegin, xEnd) and its set-up's rows.
struct PlacedTriangle {
  TriangleSetup setup;
  int xBegin, xEnd;
};

// Clipping cuts a triangle into a fan of at most this many.
inline constexpr int kMaxPieces = 7;

// Room for the pieces of one triangle, left unwritten until setUpTriangle writes the ones it
// returns, every field: zeroing seven set-ups for every triangle cost about as much as
// setting one up.
class TrianglePieces {
 public:
  PlacedTriangle* data() { return std::launder(reinterpret_cast<PlacedTriangle*>(room_)); }
  std::span<const PlacedTriangle> first(int count) { return {data(), static_cast<std::size_t>(count)}; }

 private:
  alignas(PlacedTriangle) std::byte room_[sizeof(PlacedTriangle) * kMaxPieces];
};

// The pieces of triangle (v0, v1, v2) that draw something under `key`, into `out` (each
// written whole); returns how many. Reads nothing else, so any thread may call it.
int setUpTriangle(const SetupKey& key, const Vertex& v0, const Vertex& v1, const Vertex& v2, PlacedTriangle* out);

// A point on pixel (x, y), shaded.
struct PointSetup {
  int x, y;
  double depth;
  Rgba color;
  float u, v;
};

// Draw the pixels of a line or point that fall inside `clipped`'s clip rectangle (the
// state's context narrowed): each pixel comes out the same whatever that rectangle is.
void drawLineSetup(const DrawState& state, const FillContext& clipped, const LineSetup& line);
void drawPointSetup(const DrawState& state, const FillContext& clipped, const PointSetup& point);

}  // namespace raster
