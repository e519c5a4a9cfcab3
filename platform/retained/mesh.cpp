// Meshes: the frozen geometry of a mesh builder, in groups of equal appearance.
#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>
#include <utility>

#include "platform/core/workers.h"
#include "platform/retained/objects.h"

namespace retained {
// A deep copy: later changes to the builder do not reach the mesh. Each distinct
// (position, normal) pair of the builder becomes one mesh vertex; a corner without a normal
// takes its face's normal, so such faces shade flat.
namespace {

// Stamps start at 1, so a new LitMesh entry, whose stamp is 0, cannot match a mesh. The atomic
// increment keeps them distinct when meshes are made on several threads.
std::uint64_t nextMeshStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

Mesh::Mesh(const MeshBuilder& builder) : RefCounted("IDirect3DRMMesh"), stamp_(nextMeshStamp()) {
  const auto& positions = builder.positions();
  const auto& normals = builder.normals();
  const auto& uvs = builder.texCoords();
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::uint32_t> vertexOf;
  std::vector<std::tuple<D3DCOLOR, Texture*, Material*>> groupKeys;

  const auto& faces = builder.faces();
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const Face& face = faces[f];
    // Textures and materials are compared by object identity, so two equal but separate materials
    // make two groups. Groups keep the order in which their first face appears.
    auto key = std::make_tuple(face.color, face.texture.get(), face.material.get());
    std::size_t g = 0;
    while (g < groupKeys.size() && groupKeys[g] != key) ++g;
    if (g == groupKeys.size()) {
      groupKeys.push_back(key);
      MeshGroup group;
      group.color = face.color;
      group.texture = face.texture;
      group.material = face.material;
      group.quality = builder.quality();
      group.perspective = builder.perspective();
      groups_.push_back(std::move(group));
    }
    MeshGroup& group = groups_[g];
    // Taken before the corners are appended: face i of the group owns faceCount[i] entries of
    // corners from faceFirst[i].
    group.faceFirst.push_back(static_cast<std::uint32_t>(group.corners.size()));
    group.faceCount.push_back(static_cast<std::uint32_t>(face.corners.size()));
    Vec3 flat{};
    bool flatDone = false;
    for (const Corner& c : face.corners) {
      // Normal indices fit in 32 bits, so adding 2^32 keeps face keys apart from them. A corner
      // without a normal in face 3 gets 2^32 + 3, and the same vertex in face 4 becomes a second
      // mesh vertex with that face's flat normal.
      std::uint64_t normalKey = c.normal != kNoNormal ? c.normal : (std::uint64_t{1} << 32) + f;
      auto [it, added] = vertexOf.emplace(std::make_pair(c.vertex, normalKey), 0);
      if (added) {
        MeshVertex v;
        v.position = positions[c.vertex];
        if (c.normal != kNoNormal) {
          v.normal = normalized(normals[c.normal]);
        } else {
          if (!flatDone) flat = faceNormal(positions, face), flatDone = true;
          v.normal = flat;
        }
        v.uv = uvs[c.vertex];
        // The index is read before the push, so it names the slot the new vertex is about to take.
        it->second = static_cast<std::uint32_t>(vertices_.size());
        vertices_.push_back(v);
      }
      group.corners.push_back(it->second);
    }
  }
}

// A mapping still waiting is replaced without being written. The new stamp makes LitMeshes::next
// ask for new corners.
void Mesh::mapLater(const PendingMapping& pending) {
  stamp_ = nextMeshStamp();
  pending_ = pending;
  mappingWaits_ = true;
  mappingDrawn_ = false;
}

// The first call after mapLater hands out the mapping, for the drawing to apply itself. The second
// call writes the uv into the vertices and returns null, so a mapping drawn only once never costs
// that write here.
const PendingMapping* Mesh::mappingToDraw() {
  if (!mappingWaits_) return nullptr;
  if (!mappingDrawn_) {
    mappingDrawn_ = true;
    return &pending_;
  }
  writePendingUv();
  return nullptr;
}

// The uv the waiting mapping gives, in runs of vertices on all workers; the stamp stays:
// they are what drawings of the mesh took already.
void Mesh::writePendingUv() {
  if (!mappingWaits_) return;
  constexpr std::size_t kRunVertices = 32;
  // Rounded up: 70 vertices make 3 runs, the last covering 64 to 69. Runs do not overlap, so no
  // two workers write the same vertex.
  const auto runs = static_cast<int>((vertices_.size() + kRunVertices - 1) / kRunVertices);
  core::parallelFor(runs, [&](int r) {
    const std::size_t first = static_cast<std::size_t>(r) * kRunVertices;
    const std::size_t end = std::min(first + kRunVertices, vertices_.size());
    for (std::size_t i = first; i < end; ++i) vertices_[i].uv = pending_.uvOf(vertices_[i]);
  });
  mappingWaits_ = false;
}

HRESULT Mesh::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMMesh) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

HRESULT Mesh::GetBox(D3DRMBOX* box) {
  if (!box) return D3DRMERR_BADVALUE;
  *box = {};
  // A mesh without vertices reports a zero box and succeeds.
  if (vertices_.empty()) return D3DRM_OK;
  Vec3 lo = vertices_[0].position, hi = lo;
  for (const MeshVertex& v : vertices_) {
    Vec3 p = v.position;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  box->min = {lo.x, lo.y, lo.z};
  box->max = {hi.x, hi.y, hi.z};
  return D3DRM_OK;
}

HRESULT Mesh::GetVertex(DWORD index, D3DVECTOR* position, D3DVECTOR* normal, D3DVALUE* u, D3DVALUE* v) {
  if (index >= vertices_.size()) return D3DRMERR_BADVALUE;
  // Only a request for u or v forces the waiting mapping into the vertices; positions and normals
  // do not depend on it.
  if (u || v) writePendingUv();
  const MeshVertex& mv = vertices_[index];
  if (position) *position = {mv.position.x, mv.position.y, mv.position.z};
  if (normal) *normal = {mv.normal.x, mv.normal.y, mv.normal.z};
  if (u) *u = mv.uv.u;
  if (v) *v = mv.uv.v;
  return D3DRM_OK;
}

}  // namespace retained
