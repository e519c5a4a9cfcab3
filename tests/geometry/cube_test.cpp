/*
 * Checks the two cube builders against a RecordingBuilder that keeps the arrays it is handed. The
 * quad test decodes the face list itself and works out each quad's direction from corner
 * positions, so it holds for any corner numbering; the triangle test leaves that work to the
 * winding helpers. The remaining tests settle that the crease angle does not touch the records,
 * and that the result is 1 even when the builder refuses the data but 0 for a null builder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/geometry.h"
#include "recording_builder.h"
#include "winding.h"

namespace {

TEST(CubeFacesTest, EightCornersSixQuadsThenCreasedNormals) {
  RecordingBuilder builder;
  EXPECT_EQ(AddCubeFaces(&builder, 0.0f), 1);
  ASSERT_EQ(builder.faces.size(), 1u);
  const RecordingBuilder::Faces& faces = builder.faces[0];
  ASSERT_EQ(faces.vertices.size(), 8u);
  EXPECT_EQ(faces.normalCount, 0u);
  // Six quads of one count word and four indices make 30 words; the closing zero makes 31.
  ASSERT_EQ(faces.faceData.size(), 31u);
  for (const D3DVECTOR& v : faces.vertices) {
    EXPECT_EQ(std::fabs(v.x), 1.0f);
    EXPECT_EQ(std::fabs(v.y), 1.0f);
    EXPECT_EQ(std::fabs(v.z), 1.0f);
  }

  // Each quad lies on one side, runs clockwise seen from outside (its front normal points
  // away from the centre along that side's axis), and the six sides are all different.
  int sidesSeen = 0;
  for (int face = 0; face < 6; ++face) {
    const DWORD* words = &faces.faceData[face * 5];
    ASSERT_EQ(words[0], 4u);
    winding::Triangle t;
    for (int k = 0; k < 3; ++k) {
      const D3DVECTOR& v = faces.vertices.at(words[1 + k]);
      // Positions are enough for a normal worked out from the winding, so the other fields stay
      // zero.
      t[k] = {0, v.x, v.y, v.z, 0, 0, 0};
    }
    D3DVECTOR n = winding::frontNormal(t);
    // The fourth corner took no part in the normal. A normal along +y with this corner at y = 1
    // gives a positive product; at y = -1 the quad would face inwards.
    const D3DVECTOR& corner = faces.vertices.at(words[4]);
    float axes[3] = {n.x, n.y, n.z};
    float cornerAxes[3] = {corner.x, corner.y, corner.z};
    int axis = std::fabs(n.x) > 0 ? 0 : std::fabs(n.y) > 0 ? 1 : 2;
    EXPECT_EQ((axes[0] != 0) + (axes[1] != 0) + (axes[2] != 0), 1) << "face " << face;
    EXPECT_GT(axes[axis] * cornerAxes[axis], 0.0f) << "face " << face << " faces inwards";
    // Numbers the sides 0 to 5: -x is 0, +x is 1, up to +z as 5. Six quads without a repeat
    // therefore cover the whole cube.
    int side = axis * 2 + (axes[axis] > 0);
    EXPECT_FALSE(sidesSeen & (1 << side)) << "face " << face << " repeats a side";
    sidesSeen |= 1 << side;
  }
  EXPECT_EQ(faces.faceData[30], 0u);

  ASSERT_EQ(builder.normalRequests.size(), 1u);
  EXPECT_EQ(builder.normalRequests[0].crease, 0.0f);
  EXPECT_EQ(builder.normalRequests[0].flags, D3DRMGENERATENORMALS_USECREASEANGLE);
}

TEST(CubeTrianglesTest, ThirtySixListRecordsFacingOutwards) {
  RecordingBuilder builder;
  EXPECT_EQ(AddCubeTriangles(&builder, 1.5708f), 1);
  ASSERT_EQ(builder.triangles.size(), 1u);
  const RecordingBuilder::Triangles& call = builder.triangles[0];
  EXPECT_EQ(call.flags, 0u);
  EXPECT_EQ(call.format, D3DRMFVF_TYPE | D3DRMFVF_NORMAL);
  ASSERT_EQ(call.records.size(), 36u);
  for (const PrimitiveVertex& v : call.records) {
    EXPECT_EQ(v.type, D3DRMVERTEX_LIST);
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, 0.0f);
  }
  std::vector<winding::Triangle> triangles = winding::triangles(call.records);
  EXPECT_EQ(triangles.size(), 12u);
  // The normals are zero until the builder generates them, so only the outward test applies.
  EXPECT_EQ(winding::firstBackwards(call.records, false, true), "");
  ASSERT_EQ(builder.normalRequests.size(), 1u);
  EXPECT_FLOAT_EQ(builder.normalRequests[0].crease, 1.5708f);
  EXPECT_EQ(builder.normalRequests[0].flags, D3DRMGENERATENORMALS_USECREASEANGLE);
}

TEST(CubeTrianglesTest, SecondCallHandsOverTheSameRecords) {
  RecordingBuilder first, second;
  AddCubeTriangles(&first, 1.5708f);
  // A different crease angle on purpose: it belongs to the normal request and must leave the
  // records the same byte for byte.
  AddCubeTriangles(&second, 0.0f);
  ASSERT_EQ(second.triangles.size(), 1u);
  EXPECT_EQ(0, std::memcmp(first.triangles[0].records.data(), second.triangles[0].records.data(),
                           36 * sizeof(PrimitiveVertex)));
}

TEST(CubeTest, RefusedDataStillGivesOne) {
  RecordingBuilder builder;
  // The recorder returns this from GenerateNormals too, so both steps of each builder are refused.
  builder.addResult = D3DRMERR_BADVALUE;
  EXPECT_EQ(AddCubeFaces(&builder, 0.0f), 1);
  EXPECT_EQ(AddCubeTriangles(&builder, 0.0f), 1);
}

TEST(CubeTest, NullBuilderGivesZero) {
  EXPECT_EQ(AddCubeFaces(nullptr, 0.0f), 0);
  EXPECT_EQ(AddCubeTriangles(nullptr, 0.0f), 0);
}

}  // namespace
