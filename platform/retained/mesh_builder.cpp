// Mesh builders: geometry from faces or triangle records, generated normals, appearance
// per face, and the inspection calls.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <tuple>

#include "platform/core/instruments.h"
#include "platform/retained/objects.h"

namespace retained {
namespace {

Vec3 fromD3D(const D3DVECTOR& v) { return {v.x, v.y, v.z}; }

D3DCOLOR colorFromRgb(float r, float g, float b) {
  auto byte = [](float c) {
    // NaN becomes 0 first, because clamp would let it through and lround has no defined result for
    // it. 0.5 gives 127.5, which rounds to 128.
    float clamped = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
    return static_cast<BYTE>(std::lround(clamped * 255.0f));
  };
  return RGBA_MAKE(byte(r), byte(g), byte(b), 255);
}

struct Record {
  DWORD type;
  Vec3 position;
  Vec3 normal;
  bool hasNormal;
  D3DCOLOR color;
  TexCoord uv;
};

}  // namespace

// Newell's normal: equal to (v1 - v0) × (v2 - v0) for a triangle, sturdy for polygons.
Vec3 faceNormal(const std::vector<Vec3>& positions, const Face& face) {
  // For (0,0,0), (1,0,0), (0,1,0) the three edges add 0, 1 and 0 to n.z, giving (0,0,1). A face
  // without area sums to zero and returns the zero vector, which GenerateNormals tests for.
  Vec3 n{};
  std::size_t count = face.corners.size();
  for (std::size_t i = 0; i < count; ++i) {
    Vec3 a = positions[face.corners[i].vertex];
    Vec3 b = positions[face.corners[(i + 1) % count].vertex];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return normalized(n);
}

// Both casts give null for null and for objects of another class, and take no reference: the
// pointer lives only as long as the caller's visual.
Mesh* asMesh(IUnknown* visual) { return visual ? dynamic_cast<Mesh*>(visual) : nullptr; }
MeshBuilder* asMeshBuilder(IUnknown* visual) { return visual ? dynamic_cast<MeshBuilder*>(visual) : nullptr; }

HRESULT MeshBuilder::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMMeshBuilder3) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

// faceData is a list of faces ended by a 0: a corner count, then for each corner a vertex index,
// followed by a normal index when normals are given. 3, 0, 1, 2, 0 is one triangle without
// normals; with normals it reads 3, 0, 0, 1, 0, 2, 0, 0.
HRESULT MeshBuilder::AddFaces(DWORD vertexCount, D3DVECTOR* vertices, DWORD normalCount, D3DVECTOR* normals,
                              DWORD* faceData, IDirect3DRMFaceArray** faces) {
  // We hand out no face objects; the demo never asks for them.
  if (faces) *faces = nullptr;
  if ((vertexCount && !vertices) || (normalCount && !normals)) return D3DRMERR_BADVALUE;
  std::size_t stride = normalCount ? 2 : 1;
  // Indices in faceData count from the start of this call's arrays; the bases shift them behind
  // what the builder already holds. With 8 vertices present, index 2 becomes 10.
  const std::uint32_t baseVertex = static_cast<std::uint32_t>(positions_.size());
  const std::uint32_t baseNormal = static_cast<std::uint32_t>(normals_.size());
  std::vector<Face> added;
  try {
    // Checked in full before anything is added, so a bad face leaves the builder as it was.
    for (const DWORD* p = faceData; p && *p; ) {
      // A null faceData adds no faces, but the vertices and normals are still appended.
      DWORD n = *p++;
      if (n < 3) return D3DRMERR_BADVALUE;
      Face face;
      face.corners.reserve(n);
      for (DWORD i = 0; i < n; ++i, p += stride) {
        Corner c;
        if (p[0] >= vertexCount) return D3DRMERR_BADVALUE;
        c.vertex = baseVertex + p[0];
        if (normalCount) {
          if (p[1] >= normalCount) return D3DRMERR_BADVALUE;
          c.normal = baseNormal + p[1];
        }
        face.corners.push_back(c);
      }
      added.push_back(std::move(face));
    }
    // Growing all four lists here means the appends below need no new memory, so running out of it
    // cannot leave the builder half extended. texCoords_ grows with positions_ because both share
    // the vertex index.
    positions_.reserve(positions_.size() + vertexCount);
    texCoords_.reserve(texCoords_.size() + vertexCount);
    normals_.reserve(normals_.size() + normalCount);
    faces_.reserve(faces_.size() + added.size());
  } catch (const std::bad_alloc&) {
    return D3DRMERR_BADALLOC;
  }
  for (DWORD i = 0; i < vertexCount; ++i) {
    positions_.push_back(fromD3D(vertices[i]));
    texCoords_.push_back({});
  }
  for (DWORD i = 0; i < normalCount; ++i) normals_.push_back(fromD3D(normals[i]));
  for (Face& f : added) faces_.push_back(std::move(f));
  return D3DRM_OK;
}

// Works in stages: unpack the records, split them into primitives, list the triangles, and only
// then append to the builder. Refusals for bad input all come before the first append.
HRESULT MeshBuilder::AddTriangles(DWORD flags, DWORD format, DWORD vertexCount, void* data) {
  constexpr DWORD kKnownFormat = D3DRMFVF_TYPE | D3DRMFVF_NORMAL | D3DRMFVF_COLOR | D3DRMFVF_TEXTURECOORDS;
  // An unknown bit could mean a field of unknown size, and every later record would then be read
  // from the wrong offset.
  if (format & ~kKnownFormat) return D3DRMERR_BADVALUE;
  if (vertexCount == 0) return D3DRM_OK;
  if (!data) return D3DRMERR_BADVALUE;
  auto validType = [](DWORD t) { return t == D3DRMVERTEX_STRIP || t == D3DRMVERTEX_FAN || t == D3DRMVERTEX_LIST; };
  // Without a type field in the records, flags gives the one type they all share; otherwise flags
  // is not checked, as each record overwrites it.
  if (!(format & D3DRMFVF_TYPE) && !validType(flags)) return D3DRMERR_BADVALUE;

  std::vector<Record> records;
  try {
    records.resize(vertexCount);
  } catch (const std::bad_alloc&) {
    return D3DRMERR_BADALLOC;
  }
  // Records are packed 32-bit fields, read with memcpy: the caller's buffer need not be aligned.
  const auto* p = static_cast<const unsigned char*>(data);
  // Each call moves p past what it read, so the order of the calls below is the record layout:
  // type, position, normal, colour, uv. Type, position and normal together take 4 + 12 + 12 = 28
  // bytes.
  auto take = [&p](void* out, std::size_t n) {
    std::memcpy(out, p, n);
    p += n;
  };
  for (Record& r : records) {
    r.type = flags;
    if (format & D3DRMFVF_TYPE) take(&r.type, 4);
    take(&r.position, 12);
    r.hasNormal = (format & D3DRMFVF_NORMAL) != 0;
    if (r.hasNormal) take(&r.normal, 12);
    r.color = kWhite;
    if (format & D3DRMFVF_COLOR) take(&r.color, 4);
    if (format & D3DRMFVF_TEXTURECOORDS) take(&r.uv, 8);
    if (!validType(r.type)) return D3DRMERR_BADVALUE;
  }

  // Each run of one type is one primitive; its triangles index records within the run.
  struct Triangle {
    std::uint32_t a, b, c;
  };
  std::vector<Triangle> triangles;
  try {
    for (std::uint32_t start = 0; start < vertexCount;) {
      // A run ends only where the type changes: 3 list records followed by 4 strip records give
      // one triangle and then two. Two strips in a row cannot be told apart and join into one.
      std::uint32_t end = start;
      while (end < vertexCount && records[end].type == records[start].type) ++end;
      std::uint32_t n = end - start;
      if (n < 3) return D3DRMERR_BADVALUE;
      switch (records[start].type) {
        case D3DRMVERTEX_LIST:
          if (n % 3) return D3DRMERR_BADVALUE;
          for (std::uint32_t k = 0; k < n; k += 3) triangles.push_back({start + k, start + k + 1, start + k + 2});
          break;
        // Four records from 0 give (0,1,2) and (1,3,2). The swap leaves the first corner in place,
        // and the colour choice below relies on that corner being the record that starts the
        // triangle.
        case D3DRMVERTEX_STRIP:
          // Odd triangles swap their last two corners so the winding stays the same.
          for (std::uint32_t k = 0; k + 2 < n; ++k)
            triangles.push_back(k % 2 == 0 ? Triangle{start + k, start + k + 1, start + k + 2}
                                           : Triangle{start + k, start + k + 2, start + k + 1});
          break;
        default:  // fan
          // Five records from 0 give (0,1,2), (0,2,3) and (0,3,4). All of them start at the hub,
          // so a whole fan takes the first record's colour.
          for (std::uint32_t k = 0; k + 2 < n; ++k) triangles.push_back({start, start + k + 1, start + k + 2});
          break;
      }
      start = end;
    }
    // Done inside the try, so that failing to grow these lists returns an error code before
    // anything is appended.
    positions_.reserve(positions_.size() + vertexCount);
    texCoords_.reserve(texCoords_.size() + vertexCount);
    normals_.reserve(normals_.size() + vertexCount);
    faces_.reserve(faces_.size() + triangles.size());
  } catch (const std::bad_alloc&) {
    return D3DRMERR_BADALLOC;
  }

  // Every record is its own vertex (and normal): nothing is welded.
  const std::uint32_t baseVertex = static_cast<std::uint32_t>(positions_.size());
  const std::uint32_t baseNormal = static_cast<std::uint32_t>(normals_.size());
  const bool withNormals = (format & D3DRMFVF_NORMAL) != 0;
  for (const Record& r : records) {
    positions_.push_back(r.position);
    texCoords_.push_back(r.uv);
    if (withNormals) normals_.push_back(r.normal);
  }
  for (const Triangle& t : triangles) {
    Face face;
    for (std::uint32_t i : {t.a, t.b, t.c})
      face.corners.push_back({baseVertex + i, withNormals ? baseNormal + i : kNoNormal});
    // Faces are coloured per face: a coloured record colours the triangles it starts.
    face.color = records[t.a].color;
    faces_.push_back(std::move(face));
  }
  return D3DRM_OK;
}

// Gives each corner the normalized sum of its own face normal and those of the faces it shares a
// vertex with, limited by the crease angle if asked. Normals the corners had before are replaced.
HRESULT MeshBuilder::GenerateNormals(D3DVALUE crease, DWORD flags) {
  constexpr DWORD kKnownFlags = D3DRMGENERATENORMALS_PRECOMPACT | D3DRMGENERATENORMALS_USECREASEANGLE;
  if (flags & ~kKnownFlags) return D3DRMERR_BADVALUE;
  const bool useCrease = (flags & D3DRMGENERATENORMALS_USECREASEANGLE) != 0;
  if (useCrease && std::isnan(crease)) return D3DRMERR_BADVALUE;

  // With PRECOMPACT, vertices at the same position count as one for sharing; the vertex
  // list itself is kept as it is.
  std::vector<std::uint32_t> key(positions_.size());
  // Without PRECOMPACT each vertex is its own key, so faces smooth together only where they use
  // the same vertex index.
  for (std::uint32_t i = 0; i < key.size(); ++i) key[i] = i;
  if (flags & D3DRMGENERATENORMALS_PRECOMPACT) {
    // Compared by bit pattern (with -0 as 0), so NaN positions cannot upset the ordering.
    auto bits = [](float f) { return f == 0 ? 0u : std::bit_cast<std::uint32_t>(f); };
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> first;
    for (std::uint32_t i = 0; i < key.size(); ++i) {
      Vec3 p = positions_[i];
      // emplace keeps the entry already there, so vertices 0 and 5 at one position both get key 0,
      // the lowest index.
      key[i] = first.emplace(std::make_tuple(bits(p.x), bits(p.y), bits(p.z)), i).first->second;
    }
  }

  // These are unit vectors, so a large face weighs no more than a small one in the sums below.
  std::vector<Vec3> faceNormals(faces_.size());
  std::vector<std::vector<std::uint32_t>> facesAt(positions_.size());
  for (std::uint32_t f = 0; f < faces_.size(); ++f) {
    faceNormals[f] = faceNormal(positions_, faces_[f]);
    for (const Corner& c : faces_[f].corners) {
      auto& list = facesAt[key[c.vertex]];
      // Faces are visited in order, so a repeat can only be the last entry. Without the test, a
      // face with two corners on one key would be counted twice.
      if (list.empty() || list.back() != f) list.push_back(f);
    }
  }

  // Corners of one vertex with equal normals share one entry of the new normal list.
  std::vector<Vec3> newNormals;
  std::vector<std::vector<std::uint32_t>> normalsAt(positions_.size());
  for (std::uint32_t f = 0; f < faces_.size(); ++f) {
    Vec3 nf = faceNormals[f];
    for (Corner& c : faces_[f].corners) {
      Vec3 sum = nf;
      for (std::uint32_t g : facesAt[key[c.vertex]]) {
        if (g == f) continue;
        Vec3 ng = faceNormals[g];
        if (length(ng) == 0) continue;  // zero-area faces add nothing
        if (useCrease) {
          // A face without area has no direction to measure an angle from, so in crease mode its
          // corners keep the zero normal. Without a crease they take the sum of their neighbours.
          if (length(nf) == 0) continue;
          // Rounding can push the dot product of two unit vectors just past 1, where acos would
          // return NaN.
          float angle = std::acos(std::clamp(dot(nf, ng), -1.0f, 1.0f));
          // The crease is in radians and the limit itself is excluded. At a cube's edges the angle
          // is about 1.57, so a crease of 1 keeps the sides flat and a crease of 2 smooths them; 0
          // smooths nothing.
          if (!(angle < crease)) continue;
        }
        sum = sum + ng;
      }
      Vec3 n = normalized(sum);
      auto& shared = normalsAt[key[c.vertex]];
      // The match is exact, so normals that differ by rounding stay separate entries. Only this
      // key's list is searched, so equal normals at other vertices are not shared.
      auto same = std::find_if(shared.begin(), shared.end(), [&](std::uint32_t i) {
        return newNormals[i].x == n.x && newNormals[i].y == n.y && newNormals[i].z == n.z;
      });
      if (same != shared.end()) {
        c.normal = *same;
      } else {
        c.normal = static_cast<std::uint32_t>(newNormals.size());
        newNormals.push_back(n);
        shared.push_back(c.normal);
      }
    }
  }
  // Replaced last, when the corners already hold indices into the new list. Entries of the old
  // list are dropped as a whole.
  normals_ = std::move(newNormals);
  return D3DRM_OK;
}

HRESULT MeshBuilder::ReserveSpace(DWORD vertexCount, DWORD normalCount, DWORD faceCount) {
  // Only a hint: a refused reservation changes nothing that matters.
  try {
    // The counts are extra room on top of what is held, each capped at 1,048,576 so that a huge
    // hint cannot claim memory out of proportion.
    positions_.reserve(positions_.size() + std::min<DWORD>(vertexCount, 1u << 20));
    texCoords_.reserve(texCoords_.size() + std::min<DWORD>(vertexCount, 1u << 20));
    normals_.reserve(normals_.size() + std::min<DWORD>(normalCount, 1u << 20));
    faces_.reserve(faces_.size() + std::min<DWORD>(faceCount, 1u << 20));
  } catch (const std::bad_alloc&) {
  }
  return D3DRM_OK;
}

HRESULT MeshBuilder::GetBox(D3DRMBOX* box) {
  if (!box) return D3DRMERR_BADVALUE;
  *box = {};
  // A builder without vertices reports a zero box and succeeds.
  if (positions_.empty()) return D3DRM_OK;
  Vec3 lo = positions_[0], hi = positions_[0];
  for (const Vec3& p : positions_) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  box->min = {lo.x, lo.y, lo.z};
  box->max = {hi.x, hi.y, hi.z};
  return D3DRM_OK;
}

HRESULT MeshBuilder::Scale(D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) {
  // Checked before any vertex moves. Zero and negative factors are accepted: zero flattens the
  // shape, and one negative factor mirrors it, which turns round the normals faceNormal computes
  // from the positions.
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz)) return D3DRMERR_BADVALUE;
  // Normals stay as they are: a squashed sphere keeps its sphere's normals.
  for (Vec3& p : positions_) p = {p.x * sx, p.y * sy, p.z * sz};
  return D3DRM_OK;
}

// Reaches only the faces present now; faces added later do not inherit it. Texture and material
// below work the same way.
HRESULT MeshBuilder::SetColor(D3DCOLOR color) {
  for (Face& f : faces_) f.color = color;
  return D3DRM_OK;
}

HRESULT MeshBuilder::SetColorRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue) {
  return SetColor(colorFromRgb(red, green, blue));
}

HRESULT MeshBuilder::SetTexture(IDirect3DRMTexture3* texture) {
  // Null removes the texture from the faces. An object that is not this runtime's own Texture is
  // refused before any face changes.
  auto* t = texture ? dynamic_cast<Texture*>(texture) : nullptr;
  if (texture && !t) return D3DRMERR_BADOBJECT;
  Ref<Texture> ref(t);
  for (Face& f : faces_) f.texture = ref;
  return D3DRM_OK;
}

HRESULT MeshBuilder::SetMaterial(IDirect3DRMMaterial2* material) {
  // As with textures, null clears and a foreign object is refused. Faces given the same object can
  // share a mesh group, since the Mesh constructor compares the pointers.
  auto* m = material ? dynamic_cast<Material*>(material) : nullptr;
  if (material && !m) return D3DRMERR_BADOBJECT;
  Ref<Material> ref(m);
  for (Face& f : faces_) f.material = ref;
  return D3DRM_OK;
}

HRESULT MeshBuilder::SetQuality(D3DRMRENDERQUALITY quality) {
  constexpr DWORD kKnown = D3DRMSHADE_MASK | D3DRMLIGHT_MASK | D3DRMFILL_MASK;
  // Bits outside the shade, light and fill masks are refused. The value is copied into each group
  // when a mesh is created, so a later change does not reach existing meshes.
  if (quality & ~kKnown) return D3DRMERR_BADVALUE;
  quality_ = quality;
  return D3DRM_OK;
}

HRESULT MeshBuilder::SetPerspective(BOOL perspective) {
  perspective_ = perspective != FALSE;
  return D3DRM_OK;
}

HRESULT MeshBuilder::CreateMesh(IDirect3DRMMesh** mesh) {
  if (!mesh) return D3DRMERR_BADVALUE;
  *mesh = nullptr;
  // Asked before the mesh is built; a nonzero result is returned as it is, with *mesh already
  // null.
  if (HRESULT hr = core::injectedFault("IDirect3DRMMeshBuilder3::CreateMesh")) return hr;
  try {
    *mesh = new Mesh(*this);
  } catch (const std::bad_alloc&) {
    return D3DRMERR_BADALLOC;
  }
  return D3DRM_OK;
}

namespace {
// With a null out, only reports how many vectors follow start. Otherwise *count goes in as the
// room in out and comes back as the number written.
HRESULT copyVectors(const std::vector<Vec3>& from, DWORD start, DWORD* count, D3DVECTOR* out) {
  if (!count) return D3DRMERR_BADVALUE;
  // A start equal to the size is valid and yields 0 vectors; it also keeps the subtraction below
  // from wrapping.
  if (start > from.size()) return D3DRMERR_BADVALUE;
  DWORD available = static_cast<DWORD>(from.size()) - start;
  if (!out) {
    *count = available;
    return D3DRM_OK;
  }
  // With 10 vectors, start 4 and room for 8, 6 are available, so 6 are copied and *count becomes
  // 6.
  DWORD n = std::min(*count, available);
  for (DWORD i = 0; i < n; ++i) out[i] = {from[start + i].x, from[start + i].y, from[start + i].z};
  *count = n;
  return D3DRM_OK;
}
}  // namespace

HRESULT MeshBuilder::GetVertices(DWORD start, DWORD* count, D3DVECTOR* positions) {
  return copyVectors(positions_, start, count, positions);
}

HRESULT MeshBuilder::GetNormals(DWORD start, DWORD* count, D3DVECTOR* normals) {
  return copyVectors(normals_, start, count, normals);
}

HRESULT MeshBuilder::GetTextureCoordinates(DWORD index, D3DVALUE* u, D3DVALUE* v) {
  // The index is a vertex index, as texCoords_ holds one entry for each position.
  if (!u || !v || index >= texCoords_.size()) return D3DRMERR_BADVALUE;
  *u = texCoords_[index].u;
  *v = texCoords_[index].v;
  return D3DRM_OK;
}

std::vector<Vec3> MeshBuilder::vertexNormals() const {
  // Sums by vertex index, so vertices at the same position stay apart. A normal counts once for
  // each corner that uses it, and a vertex whose corners have no normals returns the zero vector.
  std::vector<Vec3> sums(positions_.size());
  for (const Face& f : faces_)
    for (const Corner& c : f.corners)
      if (c.normal != kNoNormal) sums[c.vertex] = sums[c.vertex] + normalized(normals_[c.normal]);
  for (Vec3& n : sums) n = normalized(n);
  return sums;
}

}  // namespace retained
