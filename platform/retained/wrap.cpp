// Texture wraps: texture coordinates from a flat, cylindrical, spherical or chrome mapping
// of each vertex, in the wrap's reference coordinates.
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/retained/objects.h"

namespace retained {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;

// Cylinder and sphere keep u in [0, 1), so the jump from 1 back to 0 falls where the
// picture's own left and right edges meet.
float reduced(float u) { return u - std::floor(u); }

}  // namespace

Wrap::Wrap(D3DRMWRAPTYPE type, Frame* reference, const Axes& axes, TexCoord offset, TexCoord scale)
    : RefCounted("IDirect3DRMWrap"), mapping_{type, axes, offset, scale}, reference_(reference) {}

HRESULT Wrap::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMWrap) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

// Point and normal must already be in reference coordinates. The vector q is measured along the
// wrap's three axes, and those components give u and v.
TexCoord WrapMapping::map(Vec3 point, Vec3 normal) const {
  const float su = scale.u, sv = scale.v, ou = offset.u, ov = offset.v;
  Vec3 q = point - axes.origin;
  if (type == D3DRMWRAP_CHROME) {
    // Reflect the eye ray (from the reference's origin) about the normal.
    Vec3 eye = normalized(point);
    Vec3 n = normalized(normal);
    // An eye ray (0,0,1) meeting the normal (0,0,-1) has dot product -1 and comes back as
    // (0,0,-1). The wrap's origin plays no part for chrome, as q is replaced.
    q = eye - n * (2.0f * dot(eye, n));
  }
  float x = dot(q, axes.x), y = dot(q, axes.y), z = dot(q, axes.z);
  switch (type) {
    case D3DRMWRAP_FLAT: return {su * x - ou, sv * y - ov};
    // The angle is 0 along the y axis and a quarter turn along x. With scale 1 and offset 0, a
    // point on the -x side gives -0.25, which reduced turns into 0.75.
    case D3DRMWRAP_CYLINDER: return {reduced(su * std::atan2(x, y) / kTwoPi - ou), sv * z - ov};
    case D3DRMWRAP_SPHERE:
    case D3DRMWRAP_CHROME: {
      float len = length(q);
      // A point on the origin has no direction, and dividing by its length would give NaN.
      if (!(len > 0)) return {-ou, -ov};
      float u = su * std::atan2(x, y) / kTwoPi - ou;
      // Rounding can push z / len just past 1, where acos gives NaN, hence the clamp. With scale 1
      // and offset 0, v runs from 0 at +z through 0.5 at the equator to 1 at -z.
      float v = sv * std::acos(std::fmax(-1.0f, std::fmin(1.0f, z / len))) / kPi - ov;
      return {type == D3DRMWRAP_SPHERE ? reduced(u) : u, v};
    }
  }
  return {};
}

TexCoord PendingMapping::uvOf(const MeshVertex& vertex) const {
  return mapping.map(transformPoint(vertex.position, toReference),
                     normalized(transformDirection(vertex.normal, toReference)));
}

HRESULT Wrap::applyTo(IUnknown* object, const Matrix4& toReference) {
  if (MeshBuilder* builder = asMeshBuilder(object)) {
    const auto& positions = builder->positions();
    std::vector<Vec3> normals;
    // Only the chrome mapping reads normals, so the other types skip computing them.
    if (mapping_.type == D3DRMWRAP_CHROME) normals = builder->vertexNormals();
    auto& uvs = builder->texCoords();
    for (std::size_t i = 0; i < positions.size(); ++i) {
      Vec3 n = normals.empty() ? Vec3{} : normalized(transformDirection(normals[i], toReference));
      uvs[i] = mapping_.map(transformPoint(positions[i], toReference), n);
    }
    return D3DRM_OK;
  }
  if (Mesh* mesh = asMesh(object)) {
    // Nothing is queued again if the mesh still has the stamp this wrap left and the placement is
    // bit for bit the same.
    if (mesh->stamp() == writtenStamp_ && std::memcmp(&toReference, &writtenPlacement_, sizeof toReference) == 0)
      return D3DRM_OK;
    mesh->mapLater({mapping_, toReference});
    // The stamp is read after mapLater, so a change made by that call is not taken for someone
    // else's edit next time.
    writtenStamp_ = mesh->stamp();
    writtenPlacement_ = toReference;
    return D3DRM_OK;
  }
  return D3DRMERR_BADOBJECT;
}

HRESULT Wrap::Apply(IUnknown* object) {
  if (!object) return D3DRMERR_BADVALUE;
  // Identity means the object's own coordinates are used as reference coordinates; the reference
  // frame is not consulted.
  return applyTo(object, Matrix4::identity());
}

HRESULT Wrap::ApplyRelative(IDirect3DRMFrame* frame, IUnknown* object) {
  if (!frame || !object) return D3DRMERR_BADVALUE;
  Frame* f = Frame::from(frame);
  if (!f) return D3DRMERR_BADOBJECT;
  Matrix4 referenceInverse = reference_ ? inverseOf(reference_->world()) : Matrix4::identity();
  // The product takes a vertex from the frame to the world first, then from the world into the
  // reference.
  return applyTo(object, f->world() * referenceInverse);
}

}  // namespace retained
