// Triangles held back from set-up until a pass has met them all, then set up together on
// all workers in runs, each run binned by the worker that set it up, in the order they
// came, so the picture is that of setting each up as it came. The calling thread only
// copies each triangle's corners, or notes where they are when they stay put. Set-ups a
// memo kept wait among them, to be binned in the same runs.
//
//   raster::SetupBatch batch;            // lives as long as the device: it keeps its storage
//   raster::Rasterizer r(&bins, &memo, &batch);
//   ...                                  // faces drawn as new wait in the batch
//   // the rasterizer bins the batch before anything else goes to the bins, and when it ends
//
// Internal to the rasterizer and its device.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/primitives.h"

namespace raster {

class SetupBatch {
 public:
  // With `stay`, the corners stay where they are, unchanged, until binAll: only where they
  // are is kept, not copies of them.
  void add(std::uint32_t state, const SetupKey& key, const Vertex& v0, const Vertex& v1, const Vertex& v2,
           bool stay = false);
  // Triangles set up already, which stay where they are until binAll.
  void addSetUp(std::uint32_t state, std::span<const PlacedTriangle> setUp);
  bool empty() const { return waiting_.empty(); }
  // Sets up every triangle added and bins its pieces, in the order added; empties the batch.
  void binAll(TileBins& bins);

 private:
  struct Waiting {
    const Vertex* corners[3];     // null: copied, from copies_[copy] on
    const PlacedTriangle* setUp;  // or `count` triangles set up already
    std::uint32_t copy, count;
    std::uint32_t key;  // into keys_
    std::uint32_t state;
  };
  // Where a run starts: at a waiting entry, and with set-ups, at one of them.
  struct RunStart {
    std::uint32_t waiting, setUp;
  };
  // Cuts the waiting entries into runs by their load; a span of set-ups may be cut too.
  void planRuns();

  std::vector<Waiting> waiting_;
  std::vector<Vertex> copies_;
  std::vector<SetupKey> keys_;  // each differs from the one before
  std::vector<RunStart> runs_;
  int load_ = 0;  // of all waiting entries
};

}  // namespace raster
