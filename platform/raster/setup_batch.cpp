#include "platform/raster/setup_batch.h"

#include <algorithm>

#include "platform/raster/tiles.h"

namespace raster {

namespace {

// Enough work that handing a run to a worker costs little beside it: 64 triangles to set
// up and bin, or four times as many only to bin.
constexpr int kSetUpLoad = 4, kBinLoad = 1;
constexpr int kRunLoad = 64 * kSetUpLoad;

}  // namespace

bool SetupBatch::startRunIfDue() {
  if (!runs_.empty() && runLoad_ < kRunLoad) return false;
  runs_.push_back({static_cast<std::uint32_t>(waiting_.size()), 0});
  runLoad_ = 0;
  return true;
}

void SetupBatch::add(std::uint32_t state, const SetupKey& key, const Vertex& v0, const Vertex& v1,
                     const Vertex& v2, bool stay) {
  startRunIfDue();
  runLoad_ += kSetUpLoad;
  if (keys_.empty() || !(keys_.back() == key)) keys_.push_back(key);
  const auto keyIndex = static_cast<std::uint32_t>(keys_.size() - 1);
  if (stay) return waiting_.push_back({{&v0, &v1, &v2}, nullptr, 0, 0, keyIndex, state});
  waiting_.push_back({{nullptr, nullptr, nullptr}, nullptr, static_cast<std::uint32_t>(copies_.size()), 0, keyIndex, state});
  copies_.insert(copies_.end(), {v0, v1, v2});
}

void SetupBatch::addSetUp(std::uint32_t state, std::span<const PlacedTriangle> setUp) {
  if (setUp.empty()) return;
  const auto count = static_cast<std::uint32_t>(setUp.size());
  for (std::uint32_t first = 0; first < count;) {
    if (startRunIfDue()) runs_.back().setUp = first;
    const auto room = static_cast<std::uint32_t>((kRunLoad - runLoad_ + kBinLoad - 1) / kBinLoad);
    const std::uint32_t taken = std::min(room, count - first);
    runLoad_ += static_cast<int>(taken) * kBinLoad;
    first += taken;
  }
  waiting_.push_back({{nullptr, nullptr, nullptr}, setUp.data(), 0, count, 0, state});
}

void SetupBatch::binAll(TileBins& bins) {
  const RunStart end{static_cast<std::uint32_t>(waiting_.size()), 0};
  bins.addTriangleRuns(static_cast<int>(runs_.size()), [&](int r, auto&& add) {
    const RunStart from = runs_[static_cast<std::size_t>(r)];
    const RunStart to = static_cast<std::size_t>(r) + 1 < runs_.size() ? runs_[static_cast<std::size_t>(r) + 1] : end;
    for (std::uint32_t i = from.waiting; i < to.waiting || (i == to.waiting && to.setUp > 0); ++i) {
      const Waiting& w = waiting_[i];
      if (w.setUp) {
        const std::uint32_t first = i == from.waiting ? from.setUp : 0;
        const std::uint32_t last = i == to.waiting ? to.setUp : w.count;
        for (const PlacedTriangle& t : std::span(w.setUp + first, w.setUp + last)) add(w.state, t.setup, t.xBegin, t.xEnd);
        continue;
      }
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
  runs_.clear();
  runLoad_ = 0;
}

}  // namespace raster
