// What a Render's walk lists, kept by the device from one Render to the next: steady frames
// find the storage they need. Internal to the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/retained/lighting.h"
#include "platform/retained/lit_meshes.h"
#include "platform/retained/math.h"

namespace retained {

class Mesh;
class MeshBuilder;
struct MeshGroup;
struct PendingMapping;

struct RenderLists {
  // A visual met in the walk: a mesh with its kept corners, or a builder.
  struct Draw {
    const Mesh* mesh;
    const MeshBuilder* builder;
    Matrix4 world;
    LitMesh* lit;
    bool same;  // the mesh's corners are the last Render's
    const PendingMapping* mapping;  // the uv, where the mesh's wait for them
  };
  // A run of one group's faces to transform and light, a task of its own so that a big
  // mesh spreads over the workers.
  struct LightRun {
    const Draw* draw;
    const MeshGroup* group;
    std::uint32_t firstFace, endFace;
    raster::Vertex* corners;  // where the run's first face goes
    std::uint32_t state;      // in runStates, when filled in runs
  };
  // A translucent face, or a run of new ones, kept aside to go after the opaque ones.
  struct Deferred {
    const raster::Vertex* corners;  // where they stay till the Render's end, or null: in pool
    std::size_t first;              // in pool
    int count;
    int state;    // in states
    float depth;  // mean W, which grows with camera depth; with sorted transparency only
    bool facesNew;
    const std::uint32_t* faceCounts;  // a run's faces' corner counts, from `corners` on
    std::uint32_t faces;              // in the run; 0 for one face of `count` corners
    std::uint64_t token;              // of its group's faces, drawn one after the other; or 0
    int held = -1;  // in heldRuns: runs set up with the opaque faces, binned from here
  };

  LightSet lights;
  std::vector<Draw> draws;
  std::vector<LightRun> lightRuns;
  std::vector<raster::Rasterizer::RunState> runStates;
  std::vector<raster::Rasterizer::FaceRun> faceRuns;
  std::vector<raster::Rasterizer::HeldRuns> heldRuns;
  std::vector<raster::Vertex> face, pool;
  std::vector<raster::State> states;
  std::vector<Deferred> deferred;
  std::vector<std::size_t> order;  // of the deferred faces
  std::vector<float> meshKey;
  std::vector<std::uint32_t> identity;  // 0, 1, 2, ...: it only grows

  // Empties all but the identity, keeping the storage; the lights are gathered anew.
  void clear() {
    draws.clear(), lightRuns.clear(), runStates.clear(), faceRuns.clear(), heldRuns.clear(), face.clear(), pool.clear(), states.clear(), deferred.clear(), order.clear();
    meshKey.clear();
  }
};

}  // namespace retained
