/*
 * Feeds FitToSize invented bounding boxes through RecordingBuilder and reads back the Scale calls
 * it makes. A case expects either one uniform call or, for a box without a positive extent, none.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <limits>
#include <string>

#include "geometry/geometry.h"
#include "recording_builder.h"

namespace {

struct Fit {
  const char* name;
  D3DRMBOX box;
  float size;
  // The size divided by the largest extent: ConeTo15 spans 2, 1 and 2, so 15 / 2 = 7.5.
  float factor;  // 0: no Scale call
};
void PrintTo(const Fit& c, std::ostream* out) { *out << c.name; }

class FitToSizeTest : public testing::TestWithParam<Fit> {};

TEST_P(FitToSizeTest, ScalesUniformlyByTheLargestExtent) {
  const Fit& f = GetParam();
  RecordingBuilder builder;
  builder.box = f.box;
  FitToSize(&builder, f.size);
  if (f.factor == 0.0f) {
    EXPECT_TRUE(builder.scales.empty());
    return;
  }
  ASSERT_EQ(builder.scales.size(), 1u);
  EXPECT_FLOAT_EQ(builder.scales[0].x, f.factor);
  // Compared exactly, since one factor must serve the three axes or the shape would be distorted.
  EXPECT_EQ(builder.scales[0].y, builder.scales[0].x);
  EXPECT_EQ(builder.scales[0].z, builder.scales[0].x);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// TallOffCentre spans 1, 8 and 0.5, so y decides and 4 / 8 = 0.5. The inverted box has extents of
// -2, and the NaN box has extents that compare false with any number.
INSTANTIATE_TEST_SUITE_P(
    Boxes, FitToSizeTest,
    testing::Values(Fit{"CubeTo10", {{-1, -1, -1}, {1, 1, 1}}, 10, 5},
                    Fit{"ConeTo15", {{-1, -0.5f, -1}, {1, 0.5f, 1}}, 15, 7.5f},
                    Fit{"UnitTo15", {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, 15, 15},
                    // The largest extent wins on whichever axis it lies, wherever the box sits.
                    Fit{"TallOffCentre", {{3, -2, 0}, {4, 6, 0.5f}}, 4, 0.5f},
                    Fit{"DeepOnZ", {{0, 0, -10}, {1, 1, 10}}, 5, 0.25f},
                    Fit{"FlatStillMeasured", {{-2, 0, -1}, {2, 0, 1}}, 2, 0.5f},
                    Fit{"EmptyLeftUnscaled", {{0, 0, 0}, {0, 0, 0}}, 15, 0},
                    Fit{"InvertedLeftUnscaled", {{1, 1, 1}, {-1, -1, -1}}, 15, 0},
                    Fit{"NaNLeftUnscaled", {{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}}, 15, 0}),
    ::testing::PrintToStringParamName());

}  // namespace
