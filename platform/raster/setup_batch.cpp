#include "platform/raster/setup_batch.h"

#include <algorithm>

#include "platform/raster/tiles.h"

namespace raster {

namespace {

// Enough triangles that handing a run to a worker costs little beside setting it up.
constexpr std::size_t kRunLength = 64;

}  // namespace

void SetupBatch::add(std::uint32_t state, const SetupKey& key, const Vertex& v0, const Vertex& v1,
                     const Vertex& v2, bool stay) {
  if (keys_.empty() || !(keys_.back() == key)) keys_.push_back(key);
  const auto keyIndex = static_cast<std::uint32_t>(keys_.size() - 1);
  if (stay) return waiting_.push_back({{&v0, &v1, &v2}, 0, keyIndex, state});
  waiting_.push_back({{nullptr, nullptr, nullptr}, static_cast<std::uint32_t>(copies_.size()), keyIndex, state});
  copies_.insert(copies_.end(), {v0, v1, v2});
}

void SetupBatch::binAll(TileBins& bins) {
  const std::size_t runs = (waiting_.size() + kRunLength - 1) / kRunLength;
  bins.addTriangleRuns(static_cast<int>(runs), [&](int r, auto&& add) {
    const std::size_t first = static_cast<std::size_t>(r) * kRunLength;
    const std::size_t end = std::min(first + kRunLength, waiting_.size());
    for (std::size_t i = first; i < end; ++i) {
      const Waiting& w = waiting_[i];
      const Vertex* copied = copies_.data() + w.copy;
      const Vertex& v0 = w.corners[0] ? *w.corners[0] : copied[0];
      const Vertex& v1 = w.corners[1] ? *w.corners[1] : copied[1];
      const Vertex& v2 = w.corners[2] ? *w.corners[2] : copied[2];
      PlacedTriangle pieces[kMaxPieces];
      const int count = setUpTriangle(keys_[w.key], v0, v1, v2, pieces);
      for (int k = 0; k < count; ++k) add(w.state, pieces[k].setup, pieces[k].xBegin, pieces[k].xEnd);
    }
  });
  waiting_.clear();
  copies_.clear();
  keys_.clear();
}

}  // namespace raster
