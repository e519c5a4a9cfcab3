// Wraps: (u, v) for each mapping at chosen points, and ApplyRelative through frames.
#include <numbers>
#include <vector>

#include "tests/platform/retained/retained_test.h"

namespace retainedtest {
namespace {

// Arguments of CreateWrap in the order it takes them. The vectors are in the reference frame's
// coordinates, or in the object's own when no frame is given. In the flat and cylinder cases below
// v comes out as sv * distance - ov: the offset is subtracted after scaling.
struct WrapParameters {
  D3DRMWRAPTYPE type;
  D3DVECTOR origin, dir, up;
  float ou, ov, su, sv;
};

struct Expected {
  D3DVECTOR point;
  float u, v;
};

// points[i] becomes vertex i of the builder, so the order of this list is also the order in which
// the coordinates are read back.
struct WrapCase {
  const char* name;
  WrapParameters wrap;
  std::vector<Expected> points;
};

class WrapTest : public RetainedTest {
 protected:
  // An EXPECT is used because ASSERT needs a function returning void; a failed call is recorded
  // and the pointer returned as it is. The caller owns the reference and releases it.
  IDirect3DRMWrap* makeWrap(const WrapParameters& w, IDirect3DRMFrame3* reference) {
    IDirect3DRMWrap* wrap = nullptr;
    EXPECT_EQ(rm->CreateWrap(w.type, reference, w.origin.x, w.origin.y, w.origin.z, w.dir.x, w.dir.y, w.dir.z,
                             w.up.x, w.up.y, w.up.z, w.ou, w.ov, w.su, w.sv, &wrap),
              D3DRM_OK);
    return wrap;
  }
  // A builder holding just these points (no faces).
  IDirect3DRMMeshBuilder3* points(std::vector<D3DVECTOR> p) {
    IDirect3DRMMeshBuilder3* b = nullptr;
    rm->CreateMeshBuilder(&b);
    // With no face list, vertex i is simply p[i], which lets the tests read coordinates back by
    // point index. p is a copy, so the call gets a writable array.
    EXPECT_EQ(b->AddFaces(static_cast<DWORD>(p.size()), p.data(), 0, nullptr, nullptr, nullptr), D3DRM_OK);
    return b;
  }
};

// The demo's four wraps, on objects of size 15 (the chrome one at the camera, 50 ahead).
TEST_F(WrapTest, EachMappingGivesTheExpectedCoordinates) {
  // Maps 15 units of the object to one whole texture. In the flat case the x axis is up × dir =
  // (0, -1, 0) × (0, 0, 1) = (-1, 0, 0), so the point at x = 7.5 is 15 units from the origin on
  // the negative side: u = -15 / 15 = -1.
  const float third = 1 / 15.0f;
  // Cylinder: the point at y = 0 lies 7.5 above the origin, that is -7.5 along the direction -y,
  // so v = -7.5 / 15 - 1 = -1.5. Sphere: v is the angle from the direction divided by pi, giving 0
  // at the top, 0.5 at the equator and 1 at the bottom. With up parallel to the direction there is
  // no sideways reference, so the expected values pin the one chosen instead: -z is at u = 0.5 and
  // +x at 0.75. The poles and the centre have no angle around the axis and take u = 0.
  const WrapCase cases[] = {
      {"flat, up -y: mirrored left-right, upright",
       {D3DRMWRAP_FLAT, {-7.5f, -7.5f, -7.5f}, {0, 0, 1}, {0, -1, 0}, 0, 0, third, third},
       {{{-7.5f, 7.5f, -7.5f}, 0, -1}, {{7.5f, -7.5f, -7.5f}, -1, 0}, {{0, 0, 0}, -0.5f, -0.5f}}},
      {"cylinder: the front is the picture's middle column",
       {D3DRMWRAP_CYLINDER, {0, -7.5f, 0}, {0, -1, 0}, {0, 0, -1}, 0.5f, 1, 1, third},
       {{{0, 0, -7.5f}, 0.5f, -1.5f}, {{0, 7.5f, -7.5f}, 0.5f, -2}, {{7.5f, -7.5f, 0}, 0.25f, -1}}},
      {"sphere with up along the direction",
       {D3DRMWRAP_SPHERE, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, 0, 0, 1, 1},
       {{{0, 0, -7.5f}, 0.5f, 0.5f}, {{0, 7.5f, 0}, 0, 0}, {{0, -7.5f, 0}, 0, 1}, {{7.5f, 0, 0}, 0.75f, 0.5f},
        {{0, 0, 0}, 0, 0}}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DRMWrap* wrap = makeWrap(c.wrap, nullptr);
    std::vector<D3DVECTOR> at;
    for (const Expected& e : c.points) at.push_back(e.point);
    IDirect3DRMMeshBuilder3* b = points(at);
    ASSERT_EQ(wrap->Apply(b), D3DRM_OK);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      D3DVALUE u, v;
      b->GetTextureCoordinates(static_cast<DWORD>(i), &u, &v);
      EXPECT_NEAR(u, c.points[i].u, 1e-5) << "point " << i;
      EXPECT_NEAR(v, c.points[i].v, 1e-5) << "point " << i;
    }
    b->Release();
    wrap->Release();
  }
}

// The eye is the wrap's origin, and no frames are involved: the builder's own coordinates serve as
// the camera's.
TEST_F(WrapTest, ChromeReflectsTheEyeRayAboutTheVertexNormal) {
  const WrapParameters chrome{D3DRMWRAP_CHROME, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}, 0, 0, -1, 1};
  IDirect3DRMWrap* wrap = makeWrap(chrome, nullptr);
  // Two triangles at depth 50: one facing the eye, one tilted up by 45°.
  const float k = std::numbers::sqrt2_v<float> / 2;
  // Six floats per vertex, position then normal. For the tilted normal (0, k, -k) an axial ray (0,
  // 0, 1) reflects to (0, 1, 0), which is the wrap's direction and so v = 0.
  float data[] = {0, 0, 50, 0, 0, -1, 1, 0, 50, 0, 0, -1, 0, 1, 50, 0, 0, -1,
                  3, 0, 50, 0, k, -k, 4, 0, 50, 0, k, -k, 3, 1, 50, 0, k, -k};
  IDirect3DRMMeshBuilder3* b = nullptr;
  rm->CreateMeshBuilder(&b);
  ASSERT_EQ(b->AddTriangles(D3DRMVERTEX_LIST, D3DRMFVF_NORMAL, 6, data), D3DRM_OK);
  ASSERT_EQ(wrap->Apply(b), D3DRM_OK);
  D3DVALUE u, v;
  b->GetTextureCoordinates(0, &u, &v);  // straight back at the eye: r = (0, 0, -1)
  EXPECT_NEAR(u, 0, 1e-6);
  EXPECT_NEAR(v, 0.5f, 1e-6);
  // Off-centre point of the tilted face: the ray leaves upwards, towards the axis.
  b->GetTextureCoordinates(3, &u, &v);
  // Vertex 3 is at x = 3, so its reflected ray is (3, 50, 0) before normalising: about 0.06 rad
  // off the axis, v about 0.02. So close to the axis u swings widely with small changes, hence the
  // check of v alone.
  EXPECT_LT(v, 0.1f);
  b->Release();
  wrap->Release();
}

// The points are moved by hand from the object through the scene into the reference frame, then
// wrapped without a frame. ApplyRelative on the unmoved points must give the same coordinates.
TEST_F(WrapTest, ApplyRelativeEqualsApplyOnTheMovedPoints) {
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* reference = frame(scene);
  reference->SetPosition(scene, 0, 2, -20);
  // BEFORE puts the rotation ahead of the transform already there, so the frame turns about its
  // own origin and keeps the position just set.
  reference->AddRotation(D3DRMCOMBINE_BEFORE, 0, 1, 0, 0.4f);
  IDirect3DRMFrame3* object = frame(scene);
  object->SetPosition(scene, 5, -1, 3);
  object->AddRotation(D3DRMCOMBINE_BEFORE, 1, 0, 0, 0.9f);

  const std::vector<D3DVECTOR> model = {{1, 2, 3}, {-4, 0, 2}, {0, -3, -1}, {2, 2, 2}};
  std::vector<D3DVECTOR> moved;
  for (D3DVECTOR p : model) {
    D3DVECTOR world, inRef;
    object->Transform(&world, &p);
    reference->InverseTransform(&inRef, &world);
    moved.push_back(inRef);
  }
  // Chrome is left out: it needs normals, which these bare points lack, and has its own test
  // below.
  for (D3DRMWRAPTYPE type : {D3DRMWRAP_FLAT, D3DRMWRAP_CYLINDER, D3DRMWRAP_SPHERE}) {
    SCOPED_TRACE(type);
    // Offsets and scales all differ, so a swap between u and v or between offset and scale would
    // show.
    const WrapParameters parameters{type, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.1f, 0.2f, 0.3f, 0.4f};
    IDirect3DRMWrap* relative = makeWrap(parameters, reference);
    IDirect3DRMWrap* plain = makeWrap(parameters, nullptr);
    IDirect3DRMMeshBuilder3* a = points(model);
    IDirect3DRMMeshBuilder3* b = points(moved);
    IDirect3DRMFrame* older = nullptr;
    // ApplyRelative takes the oldest frame interface. The query adds a reference, which is why
    // older is released on each pass.
    object->QueryInterface(IID_IDirect3DRMFrame, reinterpret_cast<void**>(&older));
    ASSERT_EQ(relative->ApplyRelative(older, a), D3DRM_OK);
    ASSERT_EQ(plain->Apply(b), D3DRM_OK);
    for (DWORD i = 0; i < model.size(); ++i) {
      D3DVALUE ua, va, ub, vb;
      a->GetTextureCoordinates(i, &ua, &va);
      b->GetTextureCoordinates(i, &ub, &vb);
      EXPECT_NEAR(ua, ub, 1e-4) << "point " << i;
      EXPECT_NEAR(va, vb, 1e-4) << "point " << i;
    }
    // A frame is a valid object but nothing a wrap can write to, so the error differs from the one
    // for a null frame.
    EXPECT_EQ(relative->ApplyRelative(older, scene), D3DRMERR_BADOBJECT);
    EXPECT_EQ(relative->ApplyRelative(nullptr, a), D3DRMERR_BADVALUE);
    for (IUnknown* p : std::initializer_list<IUnknown*>{older, a, b, relative, plain}) p->Release();
  }
  for (auto* f : {object, reference, scene}) f->Release();
}

// The chrome plate's case: its mesh goes through its frame into the camera's coordinates,
// normals included.
TEST_F(WrapTest, ChromeRelativeTurnsNormalsWithTheFrame) {
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* camera = frame(scene);
  IDirect3DRMFrame3* plate = frame(scene);
  plate->SetPosition(camera, 0, 0, 10);
  IDirect3DRMMeshBuilder3* b = nullptr;
  rm->CreateMeshBuilder(&b);
  // All three normals point along -z, towards the camera 10 units in front of the plate.
  float data[] = {0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1};
  b->AddTriangles(D3DRMVERTEX_LIST, D3DRMFVF_NORMAL, 3, data);
  IDirect3DRMMesh* mesh = nullptr;
  b->CreateMesh(&mesh);
  IDirect3DRMWrap* wrap = makeWrap({D3DRMWRAP_CHROME, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}, 0, 0, -1, 1}, camera);
  IDirect3DRMFrame* older = nullptr;
  plate->QueryInterface(IID_IDirect3DRMFrame, reinterpret_cast<void**>(&older));

  struct Case {
    float tilt;  // about the plate's x axis
    float v;
  };
  // Facing the camera the ray comes straight back (v = 0.5); tilted 45° it leaves along +y.
  for (Case c : {Case{0, 0.5f}, Case{std::numbers::pi_v<float> / 4, 0}}) {
    plate->AddRotation(D3DRMCOMBINE_BEFORE, 1, 0, 0, c.tilt);
    ASSERT_EQ(wrap->ApplyRelative(older, mesh), D3DRM_OK);
    D3DVALUE u, v;
    D3DVECTOR p;
    // Looks the plate's origin up by position, so the test doesn't depend on the order of the
    // mesh's vertices. At that vertex the eye ray runs exactly along z; u and v keep its values
    // after the break.
    for (DWORD i = 0; i < 3; ++i) {
      mesh->GetVertex(i, &p, nullptr, &u, &v);
      if (p.x == 0 && p.y == 0) break;
    }
    EXPECT_NEAR(u, 0, 1e-5) << "tilt " << c.tilt;
    EXPECT_NEAR(v, c.v, 1e-5) << "tilt " << c.tilt;
  }
  for (IUnknown* x : std::initializer_list<IUnknown*>{older, wrap, mesh, b, plate, camera, scene}) x->Release();
}

// Applying a wrap again to a mesh nobody touched, from where it was, changes nothing; once
// another wrap has written the mesh, the first writes its own coordinates again.
TEST_F(WrapTest, MeshVerticesTakeTheWrapToo) {
  IDirect3DRMMeshBuilder3* b = nullptr;
  rm->CreateMeshBuilder(&b);
  D3DVECTOR v[3] = {{0, 0, 0}, {0, 2, 0}, {4, 0, 0}};
  // A vertex count, that many indices, then 0 to end the list.
  DWORD face[] = {3, 0, 1, 2, 0};
  b->AddFaces(3, v, 0, nullptr, face, nullptr);
  IDirect3DRMMesh* mesh = nullptr;
  b->CreateMesh(&mesh);
  IDirect3DRMWrap* wrap = makeWrap({D3DRMWRAP_FLAT, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 0, 0.25f, 0.5f}, nullptr);
  IDirect3DRMWrap* twice = makeWrap({D3DRMWRAP_FLAT, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 0, 2, 2}, nullptr);
  D3DVECTOR p;
  D3DVALUE u, uu, vv;
  // Takes the expected value from the position read with it, so vertex order doesn't matter. With
  // scales 0.25 and 0.5, (4, 0, 0) gives u = 1 and (0, 2, 0) gives v = 1.
  auto expectScaled = [&](float su, float sv) {
    for (DWORD i = 0; i < 3; ++i) {
      mesh->GetVertex(i, &p, nullptr, &uu, &vv);
      EXPECT_NEAR(uu, p.x * su, 1e-6) << "vertex " << i;  // x̂ = ŷ × ẑ = +x for up +y, direction +z
      EXPECT_NEAR(vv, p.y * sv, 1e-6) << "vertex " << i;
    }
  };
  ASSERT_EQ(wrap->Apply(mesh), D3DRM_OK);
  expectScaled(0.25f, 0.5f);
  // The first pass repeats the wrap just applied, the second overwrites it, and the third must
  // write again although wrap has already been applied to this mesh.
  for (IDirect3DRMWrap* w : {wrap, twice, wrap}) ASSERT_EQ(w->Apply(mesh), D3DRM_OK);
  expectScaled(0.25f, 0.5f);
  ASSERT_EQ(twice->Apply(mesh), D3DRM_OK);
  expectScaled(2, 2);
  // Builder vertex 2 is (4, 0, 0); a wrap reaching it would have left u = 1 or 8.
  b->GetTextureCoordinates(2, &u, &vv);
  EXPECT_EQ(u, 0.0f);  // the builder was not touched
  EXPECT_EQ(wrap->Apply(nullptr), D3DRMERR_BADVALUE);
  IDirect3DRMWrap* bad = nullptr;
  // The direction is the zero vector, which spans no axis: creation fails and the out pointer
  // stays null.
  EXPECT_EQ(rm->CreateWrap(D3DRMWRAP_FLAT, nullptr, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, &bad), D3DRMERR_BADVALUE);
  EXPECT_EQ(bad, nullptr);
  for (IUnknown* x : std::initializer_list<IUnknown*>{wrap, twice, mesh, b}) x->Release();
}

}  // namespace
}  // namespace retainedtest
