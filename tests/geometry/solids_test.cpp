/*
 * Checks the cone, cylinder and sphere as sequences of fans and strips recorded by
 * RecordingBuilder. A table of solids drives two parameterised tests, one for the space hint and
 * the make-up of the pieces, the other for the direction of the triangles. Further tests check
 * positions and normals at chosen records, where pieces meet and where caps and bands follow
 * different rules. The failure tests arm the shared allocation fault, build, and disarm it before
 * asserting, so that an early exit cannot leave it set.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocation_fault.h"
#include "geometry/geometry.h"
#include "recording_builder.h"
#include "winding.h"

namespace {

using Build = std::function<int(IDirect3DRMMeshBuilder3*)>;

// What one AddTriangles call should hold: the type shared by its records, and their number.
struct Piece {
  DWORD type;
  std::size_t records;
};

struct Solid {
  const char* name;
  Build build;
  // The one figure expected for vertices, normals and faces alike in the ReserveSpace call.
  DWORD reserve;
  std::size_t records;
  std::size_t triangles;
  std::vector<Piece> pieces;
};
void PrintTo(const Solid& c, std::ostream* out) { *out << c.name; }

// A sphere is a cap, its bands from north to south, and a second cap. The caps take one zone each,
// so the bands number two fewer than the zones: 20 zones give 18.
std::vector<Piece> spherePieces(std::size_t fan, std::size_t band, int bands) {
  std::vector<Piece> pieces{{D3DRMVERTEX_FAN, fan}};
  for (int i = 0; i < bands; ++i) pieces.push_back({D3DRMVERTEX_STRIP, band});
  pieces.push_back({D3DRMVERTEX_FAN, fan});
  return pieces;
}

// The cone and cylinder hints are segments + 2 for each piece: 2 * 22 = 44, 3 * 22 = 66, and 3 *
// 21 = 63 for 19 segments. The sphere hints fit 2 * (segments + zones) + 6, so 20 by 20 gives 86,
// far below the 800 records really added: the hint is no upper limit.
const std::vector<Solid> kSolids = {
    {"Cone20", [](auto* b) { return BuildCone(b, 20); }, 44, 44, 40, {{D3DRMVERTEX_FAN, 22}, {D3DRMVERTEX_FAN, 22}}},
    {"Cylinder20",
     [](auto* b) { return BuildCylinder(b, 20); },
     66,
     86,
     80,
     {{D3DRMVERTEX_FAN, 22}, {D3DRMVERTEX_STRIP, 42}, {D3DRMVERTEX_FAN, 22}}},
    // The hint goes by the count as passed; the geometry by the raised count.
    {"Cylinder19",
     [](auto* b) { return BuildCylinder(b, 19); },
     63,
     86,
     80,
     {{D3DRMVERTEX_FAN, 22}, {D3DRMVERTEX_STRIP, 42}, {D3DRMVERTEX_FAN, 22}}},
    {"Sphere20x20", [](auto* b) { return BuildSphere(b, 20, 20); }, 86, 800, 760, spherePieces(22, 42, 18)},
    {"Sphere10x10", [](auto* b) { return BuildSphere(b, 10, 10); }, 46, 200, 180, spherePieces(12, 22, 8)},
    {"Sphere20x2CapsOnly", [](auto* b) { return BuildSphere(b, 20, 2); }, 50, 44, 40, spherePieces(22, 42, 0)},
};

class SolidTest : public testing::TestWithParam<Solid> {};

TEST_P(SolidTest, ReservesOnceThenAddsItsPiecesInOrder) {
  const Solid& s = GetParam();
  RecordingBuilder builder;
  ASSERT_EQ(s.build(&builder), 1);
  ASSERT_EQ(builder.reserves.size(), 1u);
  EXPECT_EQ(builder.reserves[0].vertices, s.reserve);
  EXPECT_EQ(builder.reserves[0].normals, s.reserve);
  EXPECT_EQ(builder.reserves[0].faces, s.reserve);

  // Must hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(builder.triangles.size(), s.pieces.size());
  std::size_t triangles = 0;
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    const std::vector<PrimitiveVertex>& run = builder.triangles[i].records;
    EXPECT_EQ(run.size(), s.pieces[i].records) << "piece " << i;
    for (const PrimitiveVertex& v : run) ASSERT_EQ(v.type, s.pieces[i].type) << "piece " << i;
    // A fan or strip of n records makes n - 2 triangles, so a band of 42 adds 40. Each run is
    // split by itself because a run ends with its AddTriangles call.
    triangles += winding::triangles(run).size();
  }
  EXPECT_EQ(builder.allRecords().size(), s.records);
  EXPECT_EQ(triangles, s.triangles);
}

TEST_P(SolidTest, EveryTriangleFacesOutwards) {
  RecordingBuilder builder;
  ASSERT_EQ(GetParam().build(&builder), 1);
  // Both tests are on: a triangle must agree with its stored normals and also face outwards. Going
  // piece by piece lets a failure name the piece.
  for (std::size_t i = 0; i < builder.triangles.size(); ++i)
    EXPECT_EQ(winding::firstBackwards(builder.triangles[i].records, true, true), "") << "piece " << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, SolidTest, testing::ValuesIn(kSolids),
                         ::testing::PrintToStringParamName());

D3DRMBOX boxOf(const std::vector<PrimitiveVertex>& records) {
  // Starts from the first record, so the list must not be empty. Starting from zero would pull the
  // origin into a box that does not contain it.
  D3DRMBOX box = {{records[0].x, records[0].y, records[0].z}, {records[0].x, records[0].y, records[0].z}};
  for (const PrimitiveVertex& v : records) {
    box.min = {std::min(box.min.x, v.x), std::min(box.min.y, v.y), std::min(box.min.z, v.z)};
    box.max = {std::max(box.max.x, v.x), std::max(box.max.y, v.y), std::max(box.max.z, v.z)};
  }
  return box;
}

TEST(UnitSolidTest, ConeAndCylinderBoxes) {
  struct Case {
    Build build;
    D3DVECTOR max;
  };
  // The cone has radius 1 and the cylinder 0.5, both with height 1. Twenty segments put rim points
  // exactly on the x and z axes, so the box reaches the full radius; ten would miss the x axis and
  // reach only 0.951 of it.
  for (const Case& c : {Case{[](auto* b) { return BuildCone(b, 20); }, {1, 0.5f, 1}},
                        Case{[](auto* b) { return BuildCylinder(b, 20); }, {0.5f, 0.5f, 0.5f}}}) {
    RecordingBuilder builder;
    ASSERT_EQ(c.build(&builder), 1);
    D3DRMBOX box = boxOf(builder.allRecords());
    EXPECT_NEAR(box.min.x, -c.max.x, 1e-6);
    EXPECT_NEAR(box.max.x, c.max.x, 1e-6);
    EXPECT_NEAR(box.min.y, -c.max.y, 1e-6);
    EXPECT_NEAR(box.max.y, c.max.y, 1e-6);
    EXPECT_NEAR(box.min.z, -c.max.z, 1e-6);
    EXPECT_NEAR(box.max.z, c.max.z, 1e-6);
  }
}

TEST(UnitSolidTest, ConeApexAndBaseDisc) {
  RecordingBuilder builder;
  ASSERT_EQ(BuildCone(&builder, 20), 1);
  const PrimitiveVertex& apex = builder.triangles.at(0).records[0];
  EXPECT_FLOAT_EQ(apex.y, 0.5f);
  EXPECT_FLOAT_EQ(apex.ny, 0.5f);
  for (const PrimitiveVertex& v : builder.triangles.at(1).records) {
    EXPECT_FLOAT_EQ(v.y, -0.5f);
    EXPECT_LT(v.ny, 0.0f);
  }
}

TEST(SphereTest, RingOneLiesOnTheNorthCapRim) {
  RecordingBuilder builder;
  ASSERT_EQ(BuildSphere(&builder, 20, 20), 1);
  // Record 0 is the pole, so record 1 is the first rim point. It lies pi / 20, or 9 degrees, from
  // the pole: 0.5 cos 9 = 0.49384 and 0.5 sin 9 = 0.07822. The first band must start at the same
  // place, or a gap would open at the seam.
  const PrimitiveVertex& capRim0 = builder.triangles.at(0).records[1];
  EXPECT_NEAR(capRim0.y, 0.49384f, 1e-5);
  EXPECT_NEAR(capRim0.z, 0.07822f, 1e-5);
  EXPECT_NEAR(capRim0.x, 0.0f, 1e-6);
  const PrimitiveVertex& bandRingA0 = builder.triangles.at(1).records[0];
  EXPECT_NEAR(bandRingA0.y, 0.49384f, 1e-5);
  EXPECT_NEAR(bandRingA0.z, 0.07822f, 1e-5);
}

TEST(SphereTest, CapNormalsLeanLessThanTheSurface) {
  // Cap rim normals are (r sin t, 0.5, r cos t) made unit, r the cap radius; poles (0, +-0.5, 0).
  RecordingBuilder builder;
  ASSERT_EQ(BuildSphere(&builder, 20, 20), 1);
  const std::vector<PrimitiveVertex>& north = builder.triangles.front().records;
  const std::vector<PrimitiveVertex>& south = builder.triangles.back().records;
  EXPECT_FLOAT_EQ(north[0].ny, 0.5f);
  EXPECT_FLOAT_EQ(south[0].ny, -0.5f);
  // Here r is 0.07822 and the length 0.50608, giving a normal of about (0, 0.98798, 0.15456). The
  // true surface normal would be (0, 0.98769, 0.15643), a difference the tolerance of 1e-5 can
  // tell.
  float r = 0.5f * static_cast<float>(std::sin(3.1415927 / 20));
  float length = std::sqrt(r * r + 0.25f);
  EXPECT_NEAR(north[1].ny, 0.5f / length, 1e-5);
  EXPECT_NEAR(north[1].nz, r / length, 1e-5);
  EXPECT_NEAR(south[1].ny, -0.5f / length, 1e-5);
  EXPECT_NEAR(south[1].nz, r / length, 1e-5);
}

TEST(SphereTest, BandNormalsAreSurfaceNormals) {
  RecordingBuilder builder;
  ASSERT_EQ(BuildSphere(&builder, 20, 20), 1);
  // Leaves out the first and last pieces, the caps, whose normals follow another rule. Writing
  // piece + 1 < size avoids subtracting from an unsigned size that could be zero.
  for (std::size_t piece = 1; piece + 1 < builder.triangles.size(); ++piece)
    for (const PrimitiveVertex& v : builder.triangles[piece].records) {
      float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      ASSERT_NEAR(length, 0.5f, 1e-5) << "piece " << piece;
      ASSERT_NEAR(v.nx, v.x / length, 1e-5);
      ASSERT_NEAR(v.ny, v.y / length, 1e-5);
      ASSERT_NEAR(v.nz, v.z / length, 1e-5);
    }
}

TEST(FailureTest, CylinderStopsAtTheFirstFailingPieceKeepingTheOnesBefore) {
  struct Case {
    int failingAllocation;
    std::size_t piecesKept;
  };
  // One allocation is made per piece, in the order top, side, bottom. Failing the second gives 0
  // but leaves the top in the builder: pieces already added are not taken back.
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 2}}) {
    RecordingBuilder builder;
    allocation_fault::clear();
    allocation_fault::failNth(c.failingAllocation);
    EXPECT_EQ(BuildCylinder(&builder, 20), 0) << c.failingAllocation;
    allocation_fault::clear();
    ASSERT_EQ(builder.triangles.size(), c.piecesKept) << c.failingAllocation;
    if (c.piecesKept > 0) {
      const std::vector<PrimitiveVertex>& top = builder.triangles[0].records;
      EXPECT_EQ(top.size(), 22u);
      EXPECT_FLOAT_EQ(top[0].y, 0.5f);
    }
  }
}

TEST(FailureTest, SphereStopsAtAFailingBand) {
  RecordingBuilder builder;
  allocation_fault::clear();
  allocation_fault::failNth(4);  // north cap, two bands, then the third band
  EXPECT_EQ(BuildSphere(&builder, 10, 10), 0);
  allocation_fault::clear();
  // The cap and two bands went in before the failure, and the south cap was not attempted after
  // it.
  EXPECT_EQ(builder.triangles.size(), 3u);
}

TEST(FailureTest, NullBuilderGivesZero) {
  EXPECT_EQ(BuildCone(nullptr, 20), 0);
  EXPECT_EQ(BuildCylinder(nullptr, 20), 0);
  EXPECT_EQ(BuildSphere(nullptr, 20, 20), 0);
}

TEST(FailureTest, UnusableCountsAddNothing) {
  struct Case {
    const char* name;
    Build build;
  };
  // Segment counts are raised to even first, so -1 becomes 0 and -3 becomes -2, still too few.
  // Zones are not raised that way: 1 would become 2 and build two caps, yet 0 is expected.
  for (const Case& c : {Case{"cone 0", [](auto* b) { return BuildCone(b, 0); }},
                        Case{"cylinder -1", [](auto* b) { return BuildCylinder(b, -1); }},
                        Case{"sphere segments -3", [](auto* b) { return BuildSphere(b, -3, 10); }},
                        Case{"sphere 1 zone", [](auto* b) { return BuildSphere(b, 10, 1); }},
                        Case{"sphere 0 zones", [](auto* b) { return BuildSphere(b, 10, 0); }}}) {
    RecordingBuilder builder;
    EXPECT_EQ(c.build(&builder), 0) << c.name;
    EXPECT_TRUE(builder.triangles.empty()) << c.name;
  }
}

TEST(FailureTest, NegativeHintReservesNothing) {
  RecordingBuilder builder;
  EXPECT_EQ(BuildCone(&builder, -20), 0);
  ASSERT_EQ(builder.reserves.size(), 1u);
  // The hint is sent even though the cone is then refused. By the usual sum it would be 2 * (-20 +
  // 2) = -36, which as an unsigned DWORD would ask for over four billion vertices, so zero is
  // expected instead.
  EXPECT_EQ(builder.reserves[0].vertices, 0u);
}

}  // namespace
