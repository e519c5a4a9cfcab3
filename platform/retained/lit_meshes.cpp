#include "platform/retained/lit_meshes.h"

#include <cstring>

namespace retained {

namespace {

// Bytes, not values: a -0 or a NaN must not pass for another input.
bool sameBytes(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace

void LitMeshes::beginPass(std::vector<float>& viewKey) {
  sameView_ = sameBytes(viewKey, viewKey_);
  viewKey_.swap(viewKey);
  meshes_.resize(place_);  // what the last pass did not reach is not looked for again
  place_ = 0;
}

LitMesh& LitMeshes::next(std::uint64_t stamp, const std::vector<float>& key, std::size_t tokens, bool* same) {
  if (place_ == meshes_.size()) meshes_.emplace_back();
  LitMesh& mesh = meshes_[place_++];
  *same = sameView_ && mesh.stamp == stamp && sameBytes(mesh.key, key);
  if (!*same) {
    mesh.stamp = stamp;
    mesh.key.assign(key.begin(), key.end());
    mesh.firstToken = nextToken_;
    nextToken_ += tokens;
  }
  return mesh;
}

}  // namespace retained
