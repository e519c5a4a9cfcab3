#include "platform/raster/setup_memo.h"

#include <cstring>
#include <utility>

namespace raster {

void SetupMemo::beginPass() {
  // A pass that ended early, with no new face, is the first faces of the last one.
  if (!diverged_ && place_ < kept_.faces.size()) diverge(place_);
  if (diverged_) std::swap(kept_, fresh_);
  place_ = 0;
  diverged_ = false;
}

void SetupMemo::diverge(std::size_t faces) {
  fresh_.faces.assign(kept_.faces.begin(), kept_.faces.begin() + static_cast<std::ptrdiff_t>(faces));
  const Face* last = faces ? &kept_.faces[faces - 1] : nullptr;
  const std::size_t setups = last ? last->first + last->count : 0;
  fresh_.setups.assign(kept_.setups.begin(), kept_.setups.begin() + static_cast<std::ptrdiff_t>(setups));
  const std::size_t inputs = last ? last->inputsEnd : 0;
  fresh_.inputs.assign(kept_.inputs.begin(), kept_.inputs.begin() + static_cast<std::ptrdiff_t>(inputs));
  diverged_ = true;
}

bool SetupMemo::replay(const Vertex& v0, const Vertex& v1, const Vertex& v2, const SetupKey& key,
                       std::span<const Kept>* kept) {
  const std::size_t place = place_++;
  const Input input{{v0, v1, v2}, key};
  const Face* before = place < kept_.faces.size() && !kept_.faces[place].skipped ? &kept_.faces[place] : nullptr;
  // Bytes, not values: a -0 or a NaN must not pass for another input.
  const Input* was = before ? &kept_.inputs[before->inputsEnd - 1] : nullptr;
  const bool same = was && std::memcmp(was->corners, input.corners, sizeof input.corners) == 0 &&
                    std::memcmp(&was->key, &key, sizeof key) == 0;
  if (same && !diverged_) {
    *kept = {kept_.setups.data() + before->first, before->count};
    return true;
  }
  if (!diverged_) diverge(place);
  fresh_.inputs.push_back(input);
  fresh_.faces.push_back({static_cast<std::uint32_t>(fresh_.setups.size()), 0,
                          static_cast<std::uint32_t>(fresh_.inputs.size()), false});
  if (!same) return false;
  Face& now = fresh_.faces.back();
  fresh_.setups.insert(fresh_.setups.end(), kept_.setups.begin() + before->first,
                       kept_.setups.begin() + before->first + before->count);
  now.count = before->count;
  *kept = {fresh_.setups.data() + now.first, now.count};
  return true;
}

void SetupMemo::skip() {
  const std::size_t place = place_++;
  if (!diverged_) diverge(place);
  fresh_.faces.push_back({static_cast<std::uint32_t>(fresh_.setups.size()), 0,
                          static_cast<std::uint32_t>(fresh_.inputs.size()), true});
}

void SetupMemo::keep(const TriangleSetup& setup, int xBegin, int xEnd) {
  fresh_.setups.push_back({setup, xBegin, xEnd});
  ++fresh_.faces.back().count;
}

}  // namespace raster
