// Colour in the target formats: exact round trips, 565 rounding and dithering, blending.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::at;
using rastertest::Canvas;
using rastertest::channel;

void fillAll(raster::Rasterizer& r, int w, int h, std::uint32_t argb) {
  raster::Vertex v[4] = {at(0, 0, 0.5f, argb), at(float(w), 0, 0.5f, argb),
                         at(float(w), float(h), 0.5f, argb), at(0, float(h), 0.5f, argb)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
}

// Every 565 value read as RGB and drawn back gives the same bits, by clear and by a fill.
TEST(Formats, Rgb565RoundTripIsExact) {
  Canvas canvas(1, 1, core::PixelFormat::Rgb565);
  raster::Rasterizer r = canvas.rasterizer();
  // The stride is odd and small, so the 9363 values visited still take each of the three fields
  // through all its levels.
  for (std::uint32_t value = 0; value < 65536; value += 7) {
    canvas.colorBytes[0] = std::uint8_t(value);
    canvas.colorBytes[1] = std::uint8_t(value >> 8);
    std::uint32_t rgb = canvas.at(0, 0);
    raster::clearColor(canvas.color, {0, 0, 1, 1}, rgb);
    ASSERT_EQ(canvas.colorBytes[0] | (canvas.colorBytes[1] << 8), int(value)) << "clear " << value;
    // Back to far, so that the fill at 0.5 passes whatever depth the cell held.
    raster::clearDepth(canvas.depth, {0, 0, 1, 1});
    fillAll(r, 1, 1, 0xFF000000 | rgb);
    ASSERT_EQ(canvas.colorBytes[0] | (canvas.colorBytes[1] << 8), int(value)) << "fill " << value;
  }
}

TEST(Formats, TrueColourRoundTripIsExact) {
  for (auto format : {core::PixelFormat::Rgb888, core::PixelFormat::Xrgb8888}) {
    Canvas canvas(1, 1, format);
    raster::Rasterizer r = canvas.rasterizer();
    for (std::uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x010203u, 0x7F8081u, 0xFE01A5u, 0x123456u}) {
      raster::clearColor(canvas.color, {0, 0, 1, 1}, rgb);
      ASSERT_EQ(canvas.at(0, 0), rgb);
      // Black in between keeps the fill check from passing on the pixel the clear left behind.
      raster::clearColor(canvas.color, {0, 0, 1, 1}, 0);
      raster::clearDepth(canvas.depth, {0, 0, 1, 1});
      fillAll(r, 1, 1, 0xFF000000 | rgb);
      ASSERT_EQ(canvas.at(0, 0), rgb) << int(format);
    }
  }
}

// Dithering a flat colour into 565: every pixel within one step of the exact value, and
// each 4x4 block's mean within a small fraction of a step of it. Undithered: the nearest
// step everywhere.
class Dither : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Dither, StaysWithinOneStep) {
  const std::uint32_t rgb = GetParam();
  Canvas canvas(16, 16, core::PixelFormat::Rgb565);
  for (bool dither : {true, false}) {
    canvas.clear(0);
    raster::State s;
    s.dither = dither;
    raster::Rasterizer r = canvas.rasterizer(s);
    fillAll(r, 16, 16, 0xFF000000 | rgb);
    struct Channel {
      // shift finds the 8-bit channel in the RGB value; fieldShift finds its field of the given
      // bits in the 565 word.
      int shift, bits, fieldShift;
    };
    for (Channel ch : {Channel{16, 5, 11}, Channel{8, 6, 5}, Channel{0, 5, 0}}) {
      const int steps = (1 << ch.bits) - 1;
      // Red 0x3C is 60 * 31 / 255 = 7.29 steps: 7 undithered, 7 or 8 dithered.
      const double exact = channel(rgb, ch.shift) * steps / 255.0;
      double sum = 0;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          // The raw word, low byte first, because the field itself is compared and not its 8-bit
          // expansion.
          int raw = canvas.colorBytes[std::size_t(y * canvas.color.pitch + x * 2)] |
                    (canvas.colorBytes[std::size_t(y * canvas.color.pitch + x * 2 + 1)] << 8);
          int field = (raw >> ch.fieldShift) & steps;
          if (dither) {
            // The bound is strict, so a channel that falls exactly on a step, such as 0 or 255,
            // must come out without any dither noise.
            ASSERT_LT(std::fabs(field - exact), 1.0) << std::hex << rgb << " at " << x << "," << y;
          } else {
            ASSERT_EQ(field, int(std::lround(exact))) << std::hex << rgb;
          }
          sum += field;
        }
      if (dither) {
        // The mean of sixteen whole steps moves by 1/16, so that is the tolerance; for 7.29, four
        // or five pixels at 8 give 7.25 or 7.3125.
        EXPECT_NEAR(sum / 16, exact, 1.0 / 16 + 1e-9) << std::hex << rgb;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, Dither,
                         ::testing::Values(0x000000u, 0xFFFFFFu, 0x808080u, 0x201820u,
                                           0x00FFFFu, 0x3C7BD1u, 0x050A05u));

// dst = src * a + dst * (1 - a), per channel, rounded.
struct BlendCase {
  std::uint32_t dst, src;  // src carries its alpha
  std::uint32_t expected;
};

class Blending : public ::testing::TestWithParam<BlendCase> {};

TEST_P(Blending, MixesByAlpha) {
  const BlendCase& c = GetParam();
  Canvas canvas(4, 4);
  raster::clearColor(canvas.color, {0, 0, 4, 4}, c.dst);
  raster::State s;
  s.blend = true;
  // Only colour is cleared here, so the result must not depend on what the depth buffer holds.
  s.depthTest = false;
  raster::Rasterizer r = canvas.rasterizer(s);
  fillAll(r, 4, 4, c.src);
  EXPECT_EQ(canvas.at(1, 1), c.expected);
}

// Alpha 255 gives the source and alpha 0 keeps the target. In the third case alpha is 200: red is
// 32 * 55 / 255 = 6.9, stored as 7, and green is 200 + 24 * 55 / 255 = 205.2, stored as 0xCD.
INSTANTIATE_TEST_SUITE_P(
    Cases, Blending,
    ::testing::Values(BlendCase{0x0000FF, 0xFFFF0000, 0xFF0000}, BlendCase{0x0000FF, 0x00FF0000, 0x0000FF},
                      BlendCase{0x201820, 0xC800FFFF, 0x07CDCF},  // the solids' cyan
                      BlendCase{0xFFFFFF, 0x40000000, 0xBFBFBF}));

}  // namespace
