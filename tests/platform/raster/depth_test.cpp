// Depth: "less or equal", translucent faces tested but not written, the three depth formats.
#include <gtest/gtest.h>

#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::at;
using rastertest::Canvas;

void square(raster::Rasterizer& r, float z, std::uint32_t argb, float w = 1) {
  raster::Vertex v[4] = {at(4, 4, z, argb, w), at(28, 4, z, argb, w), at(28, 28, z, argb, w),
                         at(4, 28, z, argb, w)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
}

struct OrderCase {
  const char* name;
  float firstZ, secondZ;
  bool secondWins;
};

class DepthOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DepthOrder, LessOrEqualPasses) {
  const OrderCase& c = GetParam();
  for (int bits : {16, 24, 32}) {
    Canvas canvas(32, 32, core::PixelFormat::Xrgb8888, bits);
    canvas.clear(0);
    raster::Rasterizer r = canvas.rasterizer();
    square(r, c.firstZ, 0xFFFF0000);
    square(r, c.secondZ, 0xFF00FF00, 3.0f);
    EXPECT_EQ(canvas.at(16, 16), c.secondWins ? 0x00FF00u : 0xFF0000u) << c.name << " " << bits;
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, DepthOrder,
                         ::testing::Values(OrderCase{"nearer_second", 0.6f, 0.4f, true},
                                           OrderCase{"farther_second", 0.4f, 0.6f, false},
                                           OrderCase{"equal", 0.5f, 0.5f, true},
                                           OrderCase{"front_plane", 0.0f, 0.0f, true},
                                           OrderCase{"back_plane", 1.0f, 1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Translucent faces are drawn z-tested and not z-written: an opaque face behind them,
// drawn afterwards, still covers them where it is nearer than the old depth.
TEST(Translucency, TestedButNotWritten) {
  Canvas canvas(32, 32);
  canvas.clear(0);
  raster::Rasterizer r = canvas.rasterizer();
  square(r, 0.5f, 0xFF0000FF);  // opaque blue at 0.5
  const std::uint32_t depthAfterOpaque = raster::readDepth(canvas.depth, 16, 16);

  raster::State translucent;
  translucent.blend = true;
  translucent.depthWrite = false;
  r.setState(translucent);
  square(r, 0.7f, 0x80FF0000);  // behind: rejected by the test
  EXPECT_EQ(canvas.at(16, 16), 0x0000FFu);
  square(r, 0.3f, 0x80FF0000);  // in front: blended, depth untouched
  EXPECT_EQ(canvas.at(16, 16), 0x80007Fu);
  EXPECT_EQ(raster::readDepth(canvas.depth, 16, 16), depthAfterOpaque);

  r.setState({});
  square(r, 0.4f, 0xFF00FF00);  // opaque, behind the translucent one but before the blue
  EXPECT_EQ(canvas.at(16, 16), 0x00FF00u);
}

// Depth is Z/W scaled to the buffer's range; larger is farther; clear gives "far".
struct FormatCase {
  int bits;
  std::uint32_t far;
};

class DepthFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DepthFormats, StoreScaledDepth) {
  const FormatCase& c = GetParam();
  Canvas canvas(32, 32, core::PixelFormat::Xrgb8888, c.bits);
  canvas.clear(0);
  EXPECT_EQ(raster::maxDepth(c.bits), c.far);
  EXPECT_EQ(raster::readDepth(canvas.depth, 0, 0), c.far);
  raster::Rasterizer r = canvas.rasterizer();
  square(r, 0.25f, 0xFFFFFFFF, 2.0f);
  const double expected = 0.25 * double(c.far);
  EXPECT_NEAR(double(raster::readDepth(canvas.depth, 16, 16)), expected, 1.0);
  EXPECT_EQ(raster::readDepth(canvas.depth, 2, 2), c.far);
  raster::writeDepth(canvas.depth, 3, 3, c.far / 3);
  EXPECT_EQ(raster::readDepth(canvas.depth, 3, 3), c.far / 3);
}

INSTANTIATE_TEST_SUITE_P(Bits, DepthFormats,
                         ::testing::Values(FormatCase{16, 0xFFFFu}, FormatCase{24, 0xFFFFFFu},
                                           FormatCase{32, 0xFFFFFFFFu}),
                         [](const auto& info) { return std::to_string(info.param.bits); });

// 24-bit depth is three packed bytes: the neighbour's bytes survive a write.
TEST(DepthFormats, Packed24BitCellsDoNotOverlap) {
  Canvas canvas(4, 1, core::PixelFormat::Xrgb8888, 24, 0);
  raster::writeDepth(canvas.depth, 1, 0, 0xABCDEF);
  EXPECT_EQ(canvas.depthBytes[2], 0);
  EXPECT_EQ(canvas.depthBytes[3], 0xEF);
  EXPECT_EQ(canvas.depthBytes[4], 0xCD);
  EXPECT_EQ(canvas.depthBytes[5], 0xAB);
  EXPECT_EQ(canvas.depthBytes[6], 0);
}

// A 24-bit z-buffer may keep its values in the low bits of 32-bit cells.
TEST(DepthFormats, Low24BitsOf32BitCells) {
  Canvas canvas(32, 32, core::PixelFormat::Xrgb8888, 32, 0xEE);
  canvas.depth.bitDepth = 24;
  canvas.depth.cellBytes = 4;
  canvas.clear(0);
  EXPECT_EQ(raster::readDepth(canvas.depth, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.depthBytes[3], 0) << "clear writes the whole cell";
  raster::Rasterizer r = canvas.rasterizer();
  square(r, 0.25f, 0xFFFFFFFF);
  EXPECT_NEAR(double(raster::readDepth(canvas.depth, 16, 16)), 0.25 * 0xFFFFFF, 1.0);
  square(r, 0.3f, 0xFF00FF00);
  EXPECT_EQ(canvas.at(16, 16), 0xFFFFFFu) << "farther loses";
}

// Without a depth buffer nothing is tested: the last drawn wins.
TEST(DepthFormats, NoBufferMeansNoTest) {
  Canvas canvas(32, 32);
  canvas.clear(0);
  raster::Rasterizer r;
  r.setTarget(canvas.color, nullptr);
  square(r, 0.2f, 0xFFFF0000);
  square(r, 0.9f, 0xFF00FF00);
  EXPECT_EQ(canvas.at(16, 16), 0x00FF00u);
}

TEST(Clear, OnlyTheRectangle) {
  Canvas canvas(16, 12, core::PixelFormat::Rgb565, 16, 0);
  raster::clearColor(canvas.color, {3, 2, 5, 4}, 0xFFFFFF);
  raster::clearDepth(canvas.depth, {-5, 10, 100, 100});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      bool in = x >= 3 && x < 8 && y >= 2 && y < 6;
      ASSERT_EQ(canvas.at(x, y), in ? 0xFFFFFFu : 0u) << x << ", " << y;
      ASSERT_EQ(raster::readDepth(canvas.depth, x, y), y >= 10 ? 0xFFFFu : 0u) << x << ", " << y;
    }
}

// Every cell width, rectangles narrower and wider than the clear's chunks, at odd columns:
// the rectangle gets whole cells of the value a single cell gets, its neighbours keep their
// bytes.
TEST(Clear, WholeCellsInsideNothingOutside) {
  struct Case {
    core::PixelFormat format;
    int depthBits;
  };
  const Case cases[] = {{core::PixelFormat::Rgb565, 16}, {core::PixelFormat::Rgb888, 24},
                        {core::PixelFormat::Xrgb8888, 32}};
  constexpr int kW = 203, kH = 5;
  for (const Case& c : cases) {
    for (int width : {1, 31, 32, 33, 63, 64, 65, 97, 129, 200}) {
      SCOPED_TRACE(testing::Message() << core::bitsPerPixel(c.format) << " bits, width " << width);
      Canvas canvas(kW, kH, c.format, c.depthBits, 0x5A);
      const Canvas untouched(kW, kH, c.format, c.depthBits, 0x5A);
      const raster::Rect r{3, 1, width, 3};
      raster::clearColor(canvas.color, r, 0x123456);
      raster::clearDepth(canvas.depth, r);
      Canvas one(1, 1, c.format, c.depthBits, 0);
      raster::clearColor(one.color, {0, 0, 1, 1}, 0x123456);
      const std::uint32_t cleared = one.at(0, 0);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
          ASSERT_EQ(canvas.at(x, y), in ? cleared : untouched.at(x, y)) << x << ", " << y;
          ASSERT_EQ(raster::readDepth(canvas.depth, x, y),
                    in ? raster::maxDepth(c.depthBits) : raster::readDepth(untouched.depth, x, y))
              << x << ", " << y;
        }
    }
  }
}

}  // namespace
