#include "platform/raster/setup_batch.h"

#include <algorithm>

#include "platform/raster/tiles.h"

namespace raster {

namespace {

// Enough triangles that handing a run to a worker costs little beside setting it up.
constexpr std::size_t kRunLength = 64;

}  // namespace

void SetupBatch::add(std::uint32_t state, const SetupKey& key, const Vertex& v0, const Vertex& v1,
                     const Vertex& v2) {
  waiting_.push_back({{v0, v1, v2}, key, state});
}

void SetupBatch::binAll(TileBins& bins) {
  const std::size_t runs = (waiting_.size() + kRunLength - 1) / kRunLength;
  bins.addTriangleRuns(static_cast<int>(runs), [&](int r, auto&& add) {
    const std::size_t first = static_cast<std::size_t>(r) * kRunLength;
    const std::size_t end = std::min(first + kRunLength, waiting_.size());
    for (std::size_t i = first; i < end; ++i) {
      const Waiting& w = waiting_[i];
      PlacedTriangle pieces[kMaxPieces];
      const int count = setUpTriangle(w.key, w.corners[0], w.corners[1], w.corners[2], pieces);
      for (int k = 0; k < count; ++k) add(w.state, pieces[k].setup, pieces[k].xBegin, pieces[k].xEnd);
    }
  });
  waiting_.clear();
}

}  // namespace raster
