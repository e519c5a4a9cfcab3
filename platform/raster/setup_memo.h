// Triangle set-ups kept from one pass to the next. A still scene hands the rasterizer the
// same faces frame after frame; a face whose vertices and set-up state are the bytes of the
// face at the same place in the last pass is binned from what that pass kept, without
// clipping or setting it up again, so the pictures are the same as if it had been.
//
//   raster::SetupMemo memo;              // lives as long as the device
//   memo.beginPass();                    // once per Render
//   raster::Rasterizer r(&bins, &memo);
//
// Internal to the rasterizer and its device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/primitives.h"

namespace raster {

class SetupMemo {
 public:
  using Kept = PlacedTriangle;

  // What the last pass set up becomes what this one looks up; the next face is its first.
  void beginPass();

  // True with the set-ups of the face at this place in the last pass when its input was
  // the same. False when the face has to be set up anew: each of its triangles then goes
  // to keep() before the next face comes.
  bool replay(const Vertex& v0, const Vertex& v1, const Vertex& v2, const SetupKey& key,
              std::span<const Kept>* kept);
  void keep(const TriangleSetup& setup, int xBegin, int xEnd);
  // A face the caller knows to be new, set up without looking or keeping: what moves every
  // frame costs no compare and no copy. The next pass sets up its place anew.
  void skip();

 private:
  // What a looked-up face was set up from. A skipped face has none, so skipping one
  // writes a few words.
  struct Input {
    Vertex corners[3];
    SetupKey key;
  };
  struct Face {
    std::uint32_t first, count;  // its set-ups
    std::uint32_t inputsEnd;     // inputs of this face and the ones before it
    bool skipped;                // matches nothing
  };
  struct Pass {
    std::vector<Face> faces;
    std::vector<Input> inputs;
    std::vector<Kept> setups;
  };

  // Starts `fresh_` with the first `faces` faces of `kept_`.
  void diverge(std::size_t faces);

  // While a pass repeats the last one, nothing is copied: the faces it has met are the
  // first `place_` of `kept_`. From its first new face on, it is written into `fresh_`.
  Pass kept_, fresh_;
  std::size_t place_ = 0;
  bool diverged_ = false;
};

}  // namespace raster
