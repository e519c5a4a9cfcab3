#include "platform/raster/setup_batch.h"

#include <algorithm>

#include "platform/core/workers.h"
#include "platform/raster/tiles.h"

namespace raster {

namespace {

// What a triangle costs a run: set up and binned about twice what binning a set-up costs
// (~200 ns against ~100). A run is given at least enough that handing it to a worker costs
// little beside it, and at most enough that a long batch still spreads over the workers;
// between those, the batch is cut into one run a thread.
constexpr int kSetUpLoad = 2, kBinLoad = 1;
constexpr int kMinRunLoad = 32 * kBinLoad, kMaxRunLoad = 64 * kSetUpLoad;

}  // namespace

void SetupBatch::add(std::uint32_t state, const SetupKey& key, const Vertex& v0, const Vertex& v1,
                     const Vertex& v2, bool stay) {
  load_ += kSetUpLoad;
  if (keys_.empty() || !(keys_.back() == key)) keys_.push_back(key);
  const auto keyIndex = static_cast<std::uint32_t>(keys_.size() - 1);
  if (stay) return waiting_.push_back({{&v0, &v1, &v2}, nullptr, 0, 0, keyIndex, state});
  waiting_.push_back({{nullptr, nullptr, nullptr}, nullptr, static_cast<std::uint32_t>(copies_.size()), 0, keyIndex, state});
  copies_.insert(copies_.end(), {v0, v1, v2});
}

void SetupBatch::addSetUp(std::uint32_t state, std::span<const PlacedTriangle> setUp) {
  if (setUp.empty()) return;
  const auto count = static_cast<std::uint32_t>(setUp.size());
  load_ += static_cast<int>(count) * kBinLoad;
  waiting_.push_back({{nullptr, nullptr, nullptr}, setUp.data(), 0, count, 0, state});
}

void SetupBatch::planRuns() {
  const int threads = core::workerThreads();
  const int runLoad = std::clamp((load_ + threads - 1) / threads, kMinRunLoad, kMaxRunLoad);
  runs_.clear();
  int load = runLoad;  // the first entry starts a run
  for (std::uint32_t i = 0; i < waiting_.size(); ++i) {
    const Waiting& w = waiting_[i];
    if (!w.setUp) {
      if (load >= runLoad) runs_.push_back({i, 0}), load = 0;
      load += kSetUpLoad;
      continue;
    }
    for (std::uint32_t first = 0; first < w.count;) {
      if (load >= runLoad) runs_.push_back({i, first}), load = 0;
      const auto room = static_cast<std::uint32_t>((runLoad - load + kBinLoad - 1) / kBinLoad);
      const std::uint32_t taken = std::min(room, w.count - first);
      load += static_cast<int>(taken) * kBinLoad;
      first += taken;
    }
  }
}

void SetupBatch::binAll(TileBins& bins) {
  planRuns();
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
      TrianglePieces pieces;
      const int count = setUpTriangle(keys_[w.key], v0, v1, v2, pieces.data());
      for (const PlacedTriangle& piece : pieces.first(count)) add(w.state, piece.setup, piece.xBegin, piece.xEnd);
    }
  });
  waiting_.clear();
  copies_.clear();
  keys_.clear();
  runs_.clear();
  load_ = 0;
}

}  // namespace raster
