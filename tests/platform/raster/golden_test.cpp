// Small reference pictures, one feature each. Regenerate with LUMIVEX_UPDATE_GOLDEN=1 and
// look at every changed file before committing it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::at;
using rastertest::Canvas;

constexpr std::uint32_t kBackground = 0x201820;

void quad(raster::Rasterizer& r, const raster::Vertex& a, const raster::Vertex& b,
          const raster::Vertex& c, const raster::Vertex& d) {
  raster::Vertex v[4] = {a, b, c, d};
  std::uint32_t q[4] = {0, 1, 2, 3};
  r.drawPolygon(v, q, 4);
}

// Four corner colours on a quad, and a triangle leaning away (W from 1 to 5).
void gouraudRamp(Canvas& canvas) {
  raster::Rasterizer r = canvas.rasterizer();
  quad(r, at(4, 4, 0.5f, 0xFFFF0000), at(60, 6, 0.5f, 0xFF00FF00), at(58, 58, 0.5f, 0xFF0000FF),
       at(6, 56, 0.5f, 0xFFFFFFFF));
  raster::Vertex v[3] = {at(66, 8, 0.5f, 0xFFFFFF00, 1), at(92, 30, 0.5f, 0xFF00FFFF, 5),
                         at(64, 58, 0.5f, 0xFFFF00FF, 1)};
  std::uint32_t t[3] = {0, 1, 2};
  r.drawPolygon(v, t, 3);
}

// Two opaque quads crossing in depth, then a translucent one over both (tested, not written).
void translucentOverOpaque(Canvas& canvas) {
  raster::Rasterizer r = canvas.rasterizer();
  quad(r, at(8, 8, 0.2f, 0xFFC03030), at(70, 8, 0.8f, 0xFFC03030), at(70, 44, 0.8f, 0xFFC03030),
       at(8, 44, 0.2f, 0xFFC03030));
  quad(r, at(26, 20, 0.8f, 0xFF3050C0), at(88, 20, 0.2f, 0xFF3050C0), at(88, 56, 0.2f, 0xFF3050C0),
       at(26, 56, 0.8f, 0xFF3050C0));
  raster::State s;
  s.blend = true;
  s.depthWrite = false;
  r.setState(s);
  quad(r, at(40, 2, 0.1f, 0xC800FFFF), at(60, 2, 0.1f, 0xC800FFFF), at(60, 62, 0.9f, 0xC800FFFF),
       at(40, 62, 0.9f, 0xC800FFFF));
}

// A checker floor receding to the horizon with trilinear filtering.
void recedingTrilinear(Canvas& canvas) {
  static const std::vector<std::uint32_t> texels = [] {
    std::vector<std::uint32_t> t;
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) t.push_back(((i / 8 + j / 8) & 1) ? 0xFFF0E0C0 : 0xFF304070);
    return t;
  }();
  static const raster::Texture texture(texels.data(), 64, 64);
  raster::State s;
  s.texture = &texture;
  s.filter = raster::Filter::LinearMipLinear;
  s.cullBack = false;
  raster::Rasterizer r = canvas.rasterizer(s);
  const double S = 64;
  auto p = [&](double x, double z, float u, float v) {
    return raster::Vertex{float(x * S + z * 64), float(S + z * 48), float(0.5 * z), float(z),
                          1, 1, 1, 1, u, v};
  };
  quad(r, p(-3, 1.2, 0, 0), p(3, 1.2, 4, 0), p(3, 40, 4, 40), p(-3, 40, 0, 40));
}

// A dithered ramp into 565: dark colours where 5 bits show their steps.
void ditheredRamp(Canvas& canvas) {
  raster::State s;
  s.dither = true;
  raster::Rasterizer r = canvas.rasterizer(s);
  quad(r, at(0, 0, 0.5f, 0xFF000000), at(64, 0, 0.5f, 0xFF304060), at(64, 48, 0.5f, 0xFF304060),
       at(0, 48, 0.5f, 0xFF000000));
}

// Wireframe faces (no culling, no diagonals) and the points of the same faces.
void wireframeAndPoints(Canvas& canvas) {
  raster::State s;
  s.fill = raster::Fill::Wireframe;
  raster::Rasterizer r = canvas.rasterizer(s);
  const float k = 0.7f;  // the far face is smaller
  quad(r, at(12, 10, 0.3f, 0xFFFFFFFF), at(44, 10, 0.3f, 0xFFFFFFFF), at(44, 40, 0.3f, 0xFFFFFFFF),
       at(12, 40, 0.3f, 0xFFFFFFFF));
  quad(r, at(28 - 16 * k, 25 - 15 * k, 0.6f, 0xFFFFFFFF, 2), at(28 + 16 * k, 25 - 15 * k, 0.6f, 0xFFFFFFFF, 2),
       at(28 + 16 * k, 25 + 15 * k, 0.6f, 0xFFFFFFFF, 2), at(28 - 16 * k, 25 + 15 * k, 0.6f, 0xFFFFFFFF, 2));
  s.fill = raster::Fill::Points;
  r.setState(s);
  for (int i = 0; i < 8; ++i)
    r.drawPoint(at(50.5f + float(i % 2) * 6, 8.5f + float(i) * 4, 0.5f, 0xFFFF8000));
}

struct GoldenCase {
  const char* name;
  int width, height;
  core::PixelFormat format;
  std::function<void(Canvas&)> draw;
  int maxChannel;   // largest channel difference that does not count
  double maxShare;  // share of pixels that may differ by more
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesReference) {
  const GoldenCase& c = GetParam();
  Canvas canvas(c.width, c.height, c.format, 24);
  canvas.clear(kBackground);
  c.draw(canvas);
  EXPECT_TRUE(rastertest::matchesGolden(std::string("raster_") + c.name, canvas.color, c.maxChannel,
                                        c.maxShare));
}

// Tolerances: a rounding step (1) where interpolation is float; the trilinear floor also
// moves where the level estimate, an approximation of log2, crosses a boundary; the
// dithered ramp may move one 565 step (8 or 4 in 8-bit terms) on a few pixels.
INSTANTIATE_TEST_SUITE_P(
    Pictures, Golden,
    ::testing::Values(
        GoldenCase{"gouraud_ramp", 96, 64, core::PixelFormat::Xrgb8888, gouraudRamp, 1, 0.01},
        GoldenCase{"translucent_over_opaque", 96, 64, core::PixelFormat::Xrgb8888,
                   translucentOverOpaque, 1, 0.01},
        GoldenCase{"receding_trilinear", 128, 96, core::PixelFormat::Xrgb8888, recedingTrilinear, 4,
                   0.02},
        GoldenCase{"dithered_ramp_565", 64, 48, core::PixelFormat::Rgb565, ditheredRamp, 8, 0.01},
        GoldenCase{"wireframe_points", 64, 48, core::PixelFormat::Rgb888, wireframeAndPoints, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
