// The projected, lit corners of the meshes one Render drew, kept for the next. A mesh with
// the same stamp, the same world matrix and the same materials, seen through the same view,
// projection, lights and device settings, gets its corners from here instead of being
// transformed and lit again: still scenes then hand the rasterizer the very same faces.
//
//   LitMeshes& kept = device.litMeshes();
//   kept.beginPass(viewKey);                      // the view's bytes; once per Render
//   bool same;
//   LitMesh& lit = kept.next(mesh.stamp(), meshKey, groups, &same);
//   if (!same) ...fill lit.corners...
//
// Meshes are matched by their place in the Render's walk. Internal to the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/raster/raster.h"

namespace retained {

struct LitMesh {
  std::uint64_t stamp = 0;
  std::vector<float> key;
  // Each face's corners, groups and faces in the mesh's order.
  std::vector<raster::Vertex> corners;
  // Group g's faces go to the rasterizer under token firstToken + g, renewed whenever the
  // corners are written: the same token means the same corners, untouched.
  std::uint64_t firstToken = 0;
};

class LitMeshes {
 public:
  // `viewKey` holds everything about the view that moves a corner or changes its light;
  // it is swapped with the last pass's.
  void beginPass(std::vector<float>& viewKey);
  // The mesh at the walk's next place; `same` when its corners are those kept. Otherwise
  // the entry takes the stamp and key and `tokens` new tokens, and the caller writes the
  // corners. The entry stays where it is until the next pass begins.
  LitMesh& next(std::uint64_t stamp, const std::vector<float>& key, std::size_t tokens, bool* same);

 private:
  std::vector<float> viewKey_;
  bool sameView_ = false;
  std::deque<LitMesh> meshes_;
  std::size_t place_ = 0;
  std::uint64_t nextToken_ = 1;
};

}  // namespace retained
