/*
 * Walks the faces of a pass in step with those of the pass before and hands back the set-ups of
 * each one that matches. While all match, only place_ moves and kept_ already describes the pass.
 * The first mismatch or skip copies the matched faces to fresh_, and what is looked up or kept
 * after that is recorded there. beginPass() comes before each pass, and keep() follows a lookup
 * that returned false, since it appends to the face recorded last.
 */
#include "platform/raster/setup_memo.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace raster {

void SetupMemo::beginPass() {
  // A pass that ended early, with no new face, is the first faces of the last one.
  if (!diverged_ && place_ < kept_.faces.size()) diverge(place_);
  // Swapping leaves the older pass's buffers in fresh_, where diverge() overwrites them and can
  // reuse their capacity.
  if (diverged_) std::swap(kept_, fresh_);
  place_ = 0;
  diverged_ = false;
  skipped_ = 0;  // the places skipped last are found nowhere: beyond the end
}

void SetupMemo::diverge(std::size_t faces) {
  fresh_.faces.assign(kept_.faces.begin(), kept_.faces.begin() + static_cast<std::ptrdiff_t>(faces));
  const Face* last = faces ? &kept_.faces[faces - 1] : nullptr;
  // Set-ups lie in face order, so the last face's end is the length of the prefix: first 4 and
  // count 2 copy six.
  const std::size_t setups = last ? last->first + last->count : 0;
  fresh_.setups.assign(kept_.setups.begin(), kept_.setups.begin() + static_cast<std::ptrdiff_t>(setups));
  const std::size_t inputs = last ? last->inputsEnd : 0;
  fresh_.inputs.assign(kept_.inputs.begin(), kept_.inputs.begin() + static_cast<std::ptrdiff_t>(inputs));
  diverged_ = true;
}

const SetupMemo::Face* SetupMemo::nextPlace(std::uint64_t token) {
  // The place advances even when nothing is found, or later faces would be compared with the wrong
  // ones.
  const std::size_t place = place_++;
  return place < kept_.faces.size() && kept_.faces[place].token == token ? &kept_.faces[place] : nullptr;
}

bool SetupMemo::replay(const Vertex& v0, const Vertex& v1, const Vertex& v2, const SetupKey& key,
                       std::span<const Kept>* kept) {
  const Face* before = nextPlace(kByInput);
  const Input input{{v0, v1, v2}, key};
  // Bytes, not values: a -0 or a NaN must not pass for another input.
  const Input* was = before ? &kept_.inputs[before->inputsEnd - 1] : nullptr;
  const bool same = was && std::memcmp(was->corners, input.corners, sizeof input.corners) == 0 &&
                    std::memcmp(&was->key, &key, sizeof key) == 0;
  return follow(before, same, input, kByInput, kept);
}

bool SetupMemo::replayFaces(std::uint64_t token, const SetupKey& key, std::span<const Kept>* kept) {
  assert(token != kByInput && token != kNowhere);
  const Face* before = nextPlace(token);
  const Input input{{}, key};
  const bool same = before && std::memcmp(&kept_.inputs[before->inputsEnd - 1].key, &key, sizeof key) == 0;
  return follow(before, same, input, token, kept);
}

bool SetupMemo::follow(const Face* before, bool same, const Input& input, std::uint64_t token,
                       std::span<const Kept>* kept) {
  // From the last pass's own storage, which stays put until the next pass begins.
  if (same) *kept = {kept_.setups.data() + before->first, before->count};
  if (same && !diverged_) return true;
  // nextPlace() has already stepped past this face: if the fifth is the first to differ, place_ is
  // 5 and four are copied.
  if (!diverged_) diverge(place_ - 1);
  writeSkipped();
  fresh_.inputs.push_back(input);
  // The input is pushed first, so inputsEnd - 1 is this face's own. The count starts at 0 and
  // keep() raises it.
  fresh_.faces.push_back({static_cast<std::uint32_t>(fresh_.setups.size()), 0,
                          static_cast<std::uint32_t>(fresh_.inputs.size()), token});
  if (!same) return false;
  // The source lies in kept_, so growing fresh_ cannot invalidate it.
  fresh_.setups.insert(fresh_.setups.end(), kept->begin(), kept->end());
  fresh_.faces.back().count = before->count;
  return true;
}

void SetupMemo::skip(std::size_t faces) {
  if (faces == 0) return;
  // Unlike in follow(), no place has been consumed yet, so all place_ faces are the prefix.
  if (!diverged_) diverge(place_);
  place_ += faces;
  skipped_ += faces;
}

void SetupMemo::writeSkipped() {
  const Face skipped{static_cast<std::uint32_t>(fresh_.setups.size()), 0,
                     static_cast<std::uint32_t>(fresh_.inputs.size()), kNowhere};
  fresh_.faces.insert(fresh_.faces.end(), skipped_, skipped);
  skipped_ = 0;
}

void SetupMemo::forgetFaces() {
  assert(diverged_ && (skipped_ || !fresh_.faces.empty()));
  if (skipped_ == 0) fresh_.faces.back().token = kNowhere;  // a skipped place is found nowhere already
}

void SetupMemo::keep(const TriangleSetup& setup, int xBegin, int xEnd) {
  assert(skipped_ == 0);
  fresh_.setups.push_back({setup, xBegin, xEnd});
  ++fresh_.faces.back().count;
}

}  // namespace raster
