// Triangle set-ups kept from one pass to the next. A still scene hands the rasterizer the
// same faces frame after frame; a face whose vertices and set-up state are the bytes of the
// face at the same place in the last pass is binned from what that pass kept, without
// clipping or setting it up again, so the pictures are the same as if it had been. Faces
// the caller knows to be unchanged come as a whole under a token and need no compare.
//
//   raster::SetupMemo memo;              // lives as long as the device
//   memo.beginPass();                    // once per Render
//   raster::Rasterizer r(&bins, &memo);
//
// Internal to the rasterizer and its device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/raster/primitives.h"

namespace raster {

class SetupMemo {
 public:
  using Kept = PlacedTriangle;

  // What the last pass set up becomes what this one looks up; the next face is its first.
  // The set-ups replay hands out stay where they are until then.
  void beginPass();

  // True with the set-ups of the face at this place in the last pass when its input was
  // the same. False when the face has to be set up anew: each of its triangles then goes
  // to keep() before the next face comes.
  bool replay(const Vertex& v0, const Vertex& v1, const Vertex& v2, const SetupKey& key,
              std::span<const Kept>* kept);
  // The same for the faces the caller draws under `token` (not 0): faces it knows to be,
  // byte for byte and in order, those it drew under the token at this place in the last
  // pass. Only the key is compared. False: every triangle of those faces goes to keep().
  bool replayFaces(std::uint64_t token, const SetupKey& key, std::span<const Kept>* kept);
  void keep(const TriangleSetup& setup, int xBegin, int xEnd);
  // The faces kept since replayFaces are not all those of its token after all (the state
  // changed amid them): the next pass finds nothing there.
  void forgetFaces();
  // `faces` faces the caller knows to be new, set up without looking or keeping: what moves
  // every frame costs no compare and no copy. The next pass sets up their places anew.
  void skip(std::size_t faces = 1);

 private:
  // How a place is looked up: by its face's input, by a caller's token, or not at all.
  static constexpr std::uint64_t kByInput = 0;
  static constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

  // What a looked-up place was set up from (faces under a token: the key alone). A skipped
  // face has none, so skipping one writes a few words at most.
  struct Input {
    Vertex corners[3];
    SetupKey key;
  };
  struct Face {
    std::uint32_t first, count;  // its set-ups
    std::uint32_t inputsEnd;     // inputs of this place and the ones before it
    std::uint64_t token;         // kByInput, kNowhere or the caller's
  };
  struct Pass {
    std::vector<Face> faces;
    std::vector<Input> inputs;
    std::vector<Kept> setups;
  };

  // The last pass's place that comes next, when it was looked up by `token`.
  const Face* nextPlace(std::uint64_t token);
  // Records the place just looked up with its input; `same`: with the set-ups of `before`.
  bool follow(const Face* before, bool same, const Input& input, std::uint64_t token, std::span<const Kept>* kept);
  // Starts `fresh_` with the first `faces` faces of `kept_`.
  void diverge(std::size_t faces);
  // The places skipped since the last one written, written: before a place that is found.
  void writeSkipped();

  // While a pass repeats the last one, nothing is copied: the faces it has met are the
  // first `place_` of `kept_`. From its first new face on, it is written into `fresh_`.
  Pass kept_, fresh_;
  std::size_t place_ = 0;
  bool diverged_ = false;
  // Places skipped after fresh_'s last: written only when a face after them is looked up,
  // so a pass whose faces all move writes nothing for them.
  std::size_t skipped_ = 0;
};

}  // namespace raster
