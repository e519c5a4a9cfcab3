#include "platform/raster/setup_memo.h"

#include <cstring>

namespace raster {

void SetupMemo::beginPass() {
  current_ ^= 1;
  passes_[current_].faces.clear();
  passes_[current_].setups.clear();
}

bool SetupMemo::replay(const Vertex& v0, const Vertex& v1, const Vertex& v2, const SetupKey& key,
                       std::span<const Kept>* kept) {
  Pass& now = passes_[current_];
  const Pass& last = passes_[current_ ^ 1];
  const std::size_t place = now.faces.size();
  Face face{{v0, v1, v2}, key, static_cast<std::uint32_t>(now.setups.size()), 0};
  // Bytes, not values: a -0 or a NaN must not pass for another input.
  const bool same = place < last.faces.size() &&
                    std::memcmp(last.faces[place].corners, face.corners, sizeof face.corners) == 0 &&
                    std::memcmp(&last.faces[place].key, &key, sizeof key) == 0;
  if (same) {
    const Face& before = last.faces[place];
    now.setups.insert(now.setups.end(), last.setups.begin() + before.first,
                      last.setups.begin() + before.first + before.count);
    face.count = before.count;
    *kept = {now.setups.data() + face.first, face.count};
  }
  now.faces.push_back(face);
  return same;
}

void SetupMemo::keep(const TriangleSetup& setup, int xBegin, int xEnd) {
  Pass& now = passes_[current_];
  now.setups.push_back({setup, xBegin, xEnd});
  ++now.faces.back().count;
}

}  // namespace raster
