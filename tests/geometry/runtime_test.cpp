// The geometry as the platform's own mesh builder takes it: counts, boxes after sizing,
// and the normals the builder generates for the cube.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "platform/d3drm.h"

namespace {

// Gives each test a fresh, empty mesh builder from the real retained-mode library, together with
// the interface that created it.
class RuntimeBuilderTest : public testing::Test {
 protected:
  void SetUp() override {
    IDirect3DRM* first = nullptr;
    ASSERT_EQ(Direct3DRMCreate(&first), D3DRM_OK);
    // The newer interface is asked for through the first one, and QueryInterface gives it a
    // reference of its own, so the first can be released at once. If the request fails the pointer
    // stays null and the assertion below ends the setup.
    first->QueryInterface(IID_IDirect3DRM3, reinterpret_cast<void**>(&retainedMode));
    first->Release();
    ASSERT_NE(retainedMode, nullptr);
    ASSERT_EQ(retainedMode->CreateMeshBuilder(&builder), D3DRM_OK);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so either pointer may still be
    // null. The builder goes before the interface it came from.
    if (builder) builder->Release();
    if (retainedMode) retainedMode->Release();
  }

  D3DRMBOX box() {
    // Zeroed because the result of GetBox is not checked; a call that wrote nothing would then
    // show up as an empty box.
    D3DRMBOX b{};
    builder->GetBox(&b);
    return b;
  }

  IDirect3DRM3* retainedMode = nullptr;
  IDirect3DRMMeshBuilder3* builder = nullptr;
};

struct Counted {
  const char* name;
  std::function<int(IDirect3DRMMeshBuilder3*)> build;
  int vertices;
  int faces;
};
void PrintTo(const Counted& c, std::ostream* out) { *out << c.name; }

// The fixture is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RuntimeCountTest : public RuntimeBuilderTest, public testing::WithParamInterface<Counted> {};

TEST_P(RuntimeCountTest, BuilderHoldsEveryRecordAndTriangle) {
  ASSERT_EQ(GetParam().build(builder), 1);
  EXPECT_EQ(builder->GetVertexCount(), GetParam().vertices);
  EXPECT_EQ(builder->GetFaceCount(), GetParam().faces);
}

// Cone20 is two fans of 22 records and 20 triangles. Sphere20x20 is two such caps and 18 bands of
// 42 records and 40 triangles: 44 + 756 = 800 and 40 + 720 = 760. The cube shares 8 corners
// between 6 quads as a face list, but needs 36 separate records for its 12 triangles.
INSTANTIATE_TEST_SUITE_P(
    Solids, RuntimeCountTest,
    testing::Values(Counted{"Cone20", [](auto* b) { return BuildCone(b, 20); }, 44, 40},
                    Counted{"Cylinder20", [](auto* b) { return BuildCylinder(b, 20); }, 86, 80},
                    Counted{"Sphere20x20", [](auto* b) { return BuildSphere(b, 20, 20); }, 800, 760},
                    Counted{"Sphere10x10", [](auto* b) { return BuildSphere(b, 10, 10); }, 200, 180},
                    Counted{"CubeFaces", [](auto* b) { return AddCubeFaces(b, 0.0f); }, 8, 6},
                    Counted{"CubeTriangles", [](auto* b) { return AddCubeTriangles(b, 1.5708f); }, 36, 12}),
    ::testing::PrintToStringParamName());

struct Sized {
  const char* name;
  std::function<int(IDirect3DRMMeshBuilder3*)> build;
  float size;
  D3DVECTOR max;  // the box is symmetric about the origin
};
void PrintTo(const Sized& c, std::ostream* out) { *out << c.name; }

class RuntimeFitTest : public RuntimeBuilderTest, public testing::WithParamInterface<Sized> {};

TEST_P(RuntimeFitTest, LargestExtentBecomesTheSize) {
  ASSERT_EQ(GetParam().build(builder), 1);
  FitToSize(builder, GetParam().size);
  D3DRMBOX b = box();
  const D3DVECTOR& m = GetParam().max;
  // Both ends of each axis are checked, so a box of the right size that had moved off the origin
  // would fail.
  EXPECT_NEAR(b.min.x, -m.x, 1e-4);
  EXPECT_NEAR(b.max.x, m.x, 1e-4);
  EXPECT_NEAR(b.min.y, -m.y, 1e-4);
  EXPECT_NEAR(b.max.y, m.y, 1e-4);
  EXPECT_NEAR(b.min.z, -m.z, 1e-4);
  EXPECT_NEAR(b.max.z, m.z, 1e-4);
}

// The unit cone spans 2, 1 and 2, so size 15 scales it by 7.5 and its half height 0.5 becomes
// 3.75. The cylinder and the sphere span 1 each way and are scaled by 15.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RuntimeFitTest,
    testing::Values(Sized{"CubeTo10", [](auto* b) { return AddCubeFaces(b, 0.0f); }, 10, {5, 5, 5}},
                    Sized{"CubeTrianglesTo15", [](auto* b) { return AddCubeTriangles(b, 1.5708f); }, 15, {7.5f, 7.5f, 7.5f}},
                    Sized{"ConeTo15", [](auto* b) { return BuildCone(b, 20); }, 15, {7.5f, 3.75f, 7.5f}},
                    Sized{"CylinderTo15", [](auto* b) { return BuildCylinder(b, 20); }, 15, {7.5f, 7.5f, 7.5f}},
                    Sized{"SphereTo15", [](auto* b) { return BuildSphere(b, 20, 20); }, 15, {7.5f, 7.5f, 7.5f}}),
    ::testing::PrintToStringParamName());

TEST_F(RuntimeBuilderTest, EmptyBuilderStaysUnscaled) {
  // Sizing comes before there is any geometry. The cube added next must still reach from -1 to 1,
  // so the empty box left no scaling behind.
  FitToSize(builder, 15.0f);
  ASSERT_EQ(AddCubeFaces(builder, 0.0f), 1);
  D3DRMBOX b = box();
  EXPECT_FLOAT_EQ(b.max.x, 1.0f);
  EXPECT_FLOAT_EQ(b.min.y, -1.0f);
}

TEST_F(RuntimeBuilderTest, CubeTrianglesGetOutwardFaceNormals) {
  // The zero normals handed over are replaced by flat, outward ones: each points along the
  // axis of the side its vertex lies on.
  ASSERT_EQ(AddCubeTriangles(builder, 1.5708f), 1);
  std::vector<D3DVECTOR> positions(36), normals(36);
  DWORD count = 36;
  ASSERT_EQ(builder->GetVertices(0, &count, positions.data()), D3DRM_OK);
  ASSERT_EQ(count, 36u);
  // Set again because the call above may have written to it.
  count = 36;
  ASSERT_EQ(builder->GetNormals(0, &count, normals.data()), D3DRM_OK);
  ASSERT_EQ(count, 36u);
  for (int k = 0; k < 36; ++k) {
    const D3DVECTOR& p = positions[k];
    const D3DVECTOR& n = normals[k];
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5) << k;
    // A corner has coordinates of 1 or -1, so an outward normal along one axis gives exactly 1. A
    // normal smoothed over three sides would give about 1.732, and an inward one -1.
    EXPECT_NEAR(n.x * p.x + n.y * p.y + n.z * p.z, 1.0f, 1e-5) << "vertex " << k << " normal not outward along its side";
  }
}

}  // namespace
