/*
 * Pins down the vertex records that AddFan and AddBand hand to a mesh builder. Small wrappers turn
 * each shape into a callable, so the parameterised suites can run the same checks over fans and
 * bands: single records, record counts, and winding against normals. Plain tests cover the
 * rounding of odd segment counts, refused counts, failed allocations and a builder that rejects
 * the data. The allocation tests use the shared fault counter, which has to be cleared around each
 * use.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocation_fault.h"
#include "geometry/geometry.h"
#include "recording_builder.h"
#include "winding.h"

namespace {

using Call = std::function<int(IDirect3DRMMeshBuilder3*)>;
using CallN = std::function<int(IDirect3DRMMeshBuilder3*, int)>;

D3DVECTOR at(float x, float y, float z) { return {x, y, z}; }

// Arguments after the centre are the rim radius, the height from centre to rim, the y of the
// centre normal and the segment count. The sign of that y also decides which way round the rim
// runs. AddFan gets the address of the by-value parameter, which lives until the call returns.
int fan(IDirect3DRMMeshBuilder3* b, D3DVECTOR c, float r, float h, float m, int n) { return AddFan(b, &c, r, h, m, n); }
// Ring A lies around the first centre with radius ra, ring B around the second with rb; the strip
// takes them in turn, A first.
int band(IDirect3DRMMeshBuilder3* b, D3DVECTOR a, D3DVECTOR c, float ra, float rb, int n) {
  return AddBand(b, &a, &c, ra, rb, n);
}

// The cone mantle, a downward disc and the cylinder side: the three shapes the solids use.
const Call kMantle = [](IDirect3DRMMeshBuilder3* b) { return fan(b, at(0, 0.5f, 0), 1, -1, 0.5f, 20); };
const Call kDownDisc = [](IDirect3DRMMeshBuilder3* b) { return fan(b, at(0, -0.5f, 0), 1, 0, -0.5f, 20); };
const Call kSide = [](IDirect3DRMMeshBuilder3* b) { return band(b, at(0, 0.5f, 0), at(0, -0.5f, 0), 0.5f, 0.5f, 20); };

struct Probe {
  const char* name;
  Call call;
  // Index into the records of the single AddTriangles call. In a fan, 0 is the centre and rim
  // point k is k + 1; in a strip, ring A point k is 2k and ring B point k is 2k + 1.
  int record;
  DWORD type;
  D3DVECTOR position;
  D3DVECTOR normal;
};
void PrintTo(const Probe& c, std::ostream* out) { *out << c.name; }

class ProbeTest : public testing::TestWithParam<Probe> {};

TEST_P(ProbeTest, RecordHoldsPositionAndNormal) {
  const Probe& p = GetParam();
  RecordingBuilder builder;
  ASSERT_EQ(p.call(&builder), 1);
  ASSERT_EQ(builder.triangles.size(), 1u);
  const std::vector<PrimitiveVertex>& records = builder.triangles[0].records;
  // Stops here if the run is too short, since the index below is unchecked.
  ASSERT_LT(p.record, static_cast<int>(records.size()));
  const PrimitiveVertex& v = records[p.record];
  EXPECT_EQ(v.type, p.type);
  EXPECT_NEAR(v.x, p.position.x, 1e-6);
  EXPECT_NEAR(v.y, p.position.y, 1e-6);
  EXPECT_NEAR(v.z, p.position.z, 1e-6);
  // Looser than the positions because the expected normals are written with four decimals.
  EXPECT_NEAR(v.nx, p.normal.x, 1e-4);
  EXPECT_NEAR(v.ny, p.normal.y, 1e-4);
  EXPECT_NEAR(v.nz, p.normal.z, 1e-4);
}

// A sloping rim normal joins the radius outwards with the centre normal's y: (0, 0.5, 1) has
// length 1.118, giving 0.4472 and 0.8944. With 20 segments, five steps are a quarter turn.
INSTANTIATE_TEST_SUITE_P(
    Fan, ProbeTest,
    testing::Values(
        // The centre normal keeps the caller's length 0.5; rim normals are unit length.
        Probe{"MantleCentre", kMantle, 0, D3DRMVERTEX_FAN, at(0, 0.5f, 0), at(0, 0.5f, 0)},
        Probe{"MantleRim0OnPlusZ", kMantle, 1, D3DRMVERTEX_FAN, at(0, -0.5f, 1), at(0, 0.4472f, 0.8944f)},
        // Upward normal: angles rise, so a quarter turn reaches +x.
        Probe{"MantleRim5OnPlusX", kMantle, 6, D3DRMVERTEX_FAN, at(1, -0.5f, 0), at(0.8944f, 0.4472f, 0)},
        Probe{"MantleRim20ClosesOnRim0", kMantle, 21, D3DRMVERTEX_FAN, at(0, -0.5f, 1), at(0, 0.4472f, 0.8944f)},
        Probe{"DiscCentre", kDownDisc, 0, D3DRMVERTEX_FAN, at(0, -0.5f, 0), at(0, -0.5f, 0)},
        // Downward normal: angles fall from 2 pi, so a quarter turn reaches -x.
        Probe{"DiscRim0At2Pi", kDownDisc, 1, D3DRMVERTEX_FAN, at(0, -0.5f, 1), at(0, -1, 0)},
        Probe{"DiscRim5At3PiOver2", kDownDisc, 6, D3DRMVERTEX_FAN, at(-1, -0.5f, 0), at(0, -1, 0)},
        Probe{"DiscRim10OnMinusZ", kDownDisc, 11, D3DRMVERTEX_FAN, at(0, -0.5f, -1), at(0, -1, 0)}),
    ::testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(
    Band, ProbeTest,
    testing::Values(Probe{"RingA0", kSide, 0, D3DRMVERTEX_STRIP, at(0, 0.5f, 0.5f), at(0, 0.7071f, 0.7071f)},
                    Probe{"RingB0", kSide, 1, D3DRMVERTEX_STRIP, at(0, -0.5f, 0.5f), at(0, -0.7071f, 0.7071f)},
                    Probe{"RingA5OnPlusX", kSide, 10, D3DRMVERTEX_STRIP, at(0.5f, 0.5f, 0), at(0.7071f, 0.7071f, 0)},
                    Probe{"RingB20ClosesOnB0", kSide, 41, D3DRMVERTEX_STRIP, at(0, -0.5f, 0.5f),
                          at(0, -0.7071f, 0.7071f)}),
    ::testing::PrintToStringParamName());

TEST(FanTest, EveryDiscNormalIsTheAxis) {
  RecordingBuilder builder;
  ASSERT_EQ(kDownDisc(&builder), 1);
  const std::vector<PrimitiveVertex>& records = builder.triangles.at(0).records;
  // Starts after the centre, whose normal keeps length 0.5. Exact comparison shows that a flat
  // disc's rim normals hold no remainder of sines or cosines.
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_EQ(records[i].nx, 0.0f) << "rim " << i - 1;
    EXPECT_EQ(records[i].ny, -1.0f) << "rim " << i - 1;
    EXPECT_EQ(records[i].nz, 0.0f) << "rim " << i - 1;
    EXPECT_FLOAT_EQ(records[i].y, -0.5f);
  }
}

struct Count {
  const char* name;
  CallN call;
  int segments;
  std::size_t records;
};
void PrintTo(const Count& c, std::ostream* out) { *out << c.name; }

class RecordCountTest : public testing::TestWithParam<Count> {};

TEST_P(RecordCountTest, OneAddTrianglesCallOfTypeAndNormal) {
  const Count& c = GetParam();
  RecordingBuilder builder;
  ASSERT_EQ(c.call(&builder, c.segments), 1);
  ASSERT_EQ(builder.triangles.size(), 1u);
  EXPECT_EQ(builder.triangles[0].flags, 0u);
  EXPECT_EQ(builder.triangles[0].format, D3DRMFVF_TYPE | D3DRMFVF_NORMAL);
  EXPECT_EQ(builder.triangles[0].records.size(), c.records);
}

// The mantle and the cylinder side again, with the segment count left open.
const CallN kFanN = [](IDirect3DRMMeshBuilder3* b, int n) { return fan(b, at(0, 0.5f, 0), 1, -1, 0.5f, n); };
const CallN kBandN = [](IDirect3DRMMeshBuilder3* b, int n) {
  return band(b, at(0, 0.5f, 0), at(0, -0.5f, 0), 0.5f, 0.5f, n);
};

// A fan of n segments takes a centre and n + 1 rim points, so 20 gives 22; a band takes two rings
// of n + 1, so 20 gives 42. Odd counts go up by one first: 1 becomes 2 and gives 4 records, 19
// becomes 20 and gives 42.
INSTANTIATE_TEST_SUITE_P(Segments, RecordCountTest,
                         testing::Values(Count{"Fan20", kFanN, 20, 22}, Count{"Fan10", kFanN, 10, 12},
                                         Count{"Fan1RaisedTo2", kFanN, 1, 4}, Count{"Band20", kBandN, 20, 42},
                                         Count{"Band10", kBandN, 10, 22}, Count{"Band19RaisedTo20", kBandN, 19, 42}),
                         ::testing::PrintToStringParamName());

// Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 differ here. The size test
// comes first so that memcmp stays within both arrays.
bool sameRecords(const std::vector<PrimitiveVertex>& a, const std::vector<PrimitiveVertex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PrimitiveVertex)) == 0;
}

TEST(SegmentRuleTest, NineteenGivesExactlyTheArraysOfTwenty) {
  for (const CallN& call : {kFanN, kBandN}) {
    RecordingBuilder odd, even;
    ASSERT_EQ(call(&odd, 19), 1);
    ASSERT_EQ(call(&even, 20), 1);
    EXPECT_TRUE(sameRecords(odd.triangles.at(0).records, even.triangles.at(0).records));
  }
}

TEST(SegmentRuleTest, BelowTwoAfterRaisingAddsNothing) {
  // 0 and -1 (raised to 0) leave no step; -3 is raised to -2 by truncation.
  for (int n : {0, -1, -2, -3, -20}) {
    allocation_fault::clear();
    RecordingBuilder builder;
    EXPECT_EQ(kFanN(&builder, n), 0) << n;
    EXPECT_EQ(kBandN(&builder, n), 0) << n;
    EXPECT_TRUE(builder.triangles.empty()) << n;
    // A count of zero shows that the refusal comes before any vertex block is requested.
    EXPECT_EQ(allocation_fault::count(), 0) << n;
  }
}

TEST(BandTest, CentresCountOnlyByTheirHeights) {
  RecordingBuilder offAxis, onAxis;
  // Moves both centres by 5 in x and 7 in z; the records must still circle the y axis.
  ASSERT_EQ(band(&offAxis, at(5, 0.5f, 7), at(5, -0.5f, 7), 0.5f, 0.5f, 20), 1);
  ASSERT_EQ(band(&onAxis, at(0, 0.5f, 0), at(0, -0.5f, 0), 0.5f, 0.5f, 20), 1);
  EXPECT_TRUE(sameRecords(offAxis.triangles.at(0).records, onAxis.triangles.at(0).records));
}

TEST(FailureTest, NullBuilderGivesZero) {
  // Valid centres and a usable segment count leave the null builder as the sole reason for the 0.
  D3DVECTOR a = at(0, 0.5f, 0), b = at(0, -0.5f, 0);
  EXPECT_EQ(AddFan(nullptr, &a, 1, 0, 0.5f, 20), 0);
  EXPECT_EQ(AddBand(nullptr, &a, &b, 0.5f, 0.5f, 20), 0);
}

TEST(FailureTest, FailedAllocationAddsNothing) {
  for (Call call : {kMantle, kSide}) {
    RecordingBuilder builder;
    allocation_fault::clear();
    // Arms the very next nothrow array request. The recorder's own vectors allocate through the
    // ordinary operator new and do not use up the count.
    allocation_fault::failNth(1);
    EXPECT_EQ(call(&builder), 0);
    EXPECT_TRUE(builder.triangles.empty());
    // Disarms the fault in case the shape made no request, so it cannot strike a later test.
    allocation_fault::clear();
  }
}

TEST(FailureTest, RefusedTrianglesStillCountAsAdded) {
  for (Call call : {kMantle, kSide}) {
    RecordingBuilder builder;
    builder.addResult = D3DRMERR_BADVALUE;
    // The result says that the records were built and handed over, not that the builder accepted
    // them.
    EXPECT_EQ(call(&builder), 1);
    EXPECT_EQ(builder.triangles.size(), 1u);
  }
}

struct Facing {
  const char* name;
  Call call;
};
void PrintTo(const Facing& c, std::ostream* out) { *out << c.name; }

class FacingTest : public testing::TestWithParam<Facing> {};

TEST_P(FacingTest, EveryTriangleFacesItsNormals) {
  RecordingBuilder builder;
  ASSERT_EQ(GetParam().call(&builder), 1);
  // The flags turn on the comparison with the stored normals and turn off the outward test. An
  // empty string means that no triangle was found backwards.
  EXPECT_EQ(winding::firstBackwards(builder.triangles.at(0).records, true, false), "");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FacingTest,
    testing::Values(Facing{"UpDisc", [](IDirect3DRMMeshBuilder3* b) { return fan(b, at(0, 0.5f, 0), 1, 0, 0.5f, 20); }},
                    Facing{"DownDisc", kDownDisc}, Facing{"MantleBelowApex", kMantle},
                    Facing{"MantleAboveApex",
                           [](IDirect3DRMMeshBuilder3* b) { return fan(b, at(0, -0.5f, 0), 1, 1, -0.5f, 20); }},
                    Facing{"CylinderSide", kSide},
                    Facing{"NarrowingZone",
                           [](IDirect3DRMMeshBuilder3* b) { return band(b, at(0, 0.2f, 0), at(0, -0.3f, 0), 0.45f, 0.4f, 10); }}),
    ::testing::PrintToStringParamName());

}  // namespace
