// Which pixels a triangle, line or point touches: fill rule, culling, viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <utility>
#include <random>

#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::at;
using rastertest::Canvas;

// Half-transparent white over black: a pixel hit once reads 128, twice 191, never 0.
raster::State countingState() {
  raster::State s;
  s.blend = true;
  s.depthTest = false;
  s.depthWrite = false;
  s.cullBack = false;
  return s;
}
constexpr std::uint32_t kHalfWhite = 0x80FFFFFF;
constexpr std::uint32_t kHitOnce = 0x808080;

// A mesh over a rectangle with corners on pixel boundaries: interior vertices are jittered
// to sub-pixel positions, so shared edges run at every slope. Every pixel centre inside
// the rectangle must be hit exactly once, every other one never.
struct MeshCase {
  const char* name;
  float jitter;  // pixels
  bool mixedWinding;
};

class SharedEdges : public ::testing::TestWithParam<MeshCase> {};

TEST_P(SharedEdges, TouchEachPixelOnce) {
  const MeshCase& c = GetParam();
  Canvas canvas(80, 64);
  canvas.clear(0);
  raster::Rasterizer r = canvas.rasterizer(countingState());
  constexpr int kCols = 7, kRows = 5;
  const float x0 = 6, y0 = 5, cell = 9.37f;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-c.jitter, c.jitter);
  std::vector<raster::Vertex> grid;
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kCols; ++i) {
      float x = x0 + cell * float(i), y = y0 + cell * float(j);
      bool inner = i > 0 && i < kCols && j > 0 && j < kRows;
      if (inner) x += jitter(rng), y += jitter(rng);
      if (i == kCols) x = std::floor(x);
      if (j == kRows) y = std::floor(y);
      grid.push_back(at(x, y, 0.5f, kHalfWhite, 1.0f + 0.1f * float(i)));
    }
  auto id = [&](int i, int j) { return std::uint32_t(j * (kCols + 1) + i); };
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kCols; ++i) {
      bool flipDiagonal = (i + j) % 2 == 1;
      std::uint32_t a = id(i, j), b = id(i + 1, j), cc = id(i + 1, j + 1), d = id(i, j + 1);
      std::uint32_t tris[2][3] = {{a, b, cc}, {a, cc, d}};
      if (flipDiagonal) {
        std::uint32_t alt[2][3] = {{a, b, d}, {b, cc, d}};
        std::memcpy(tris, alt, sizeof tris);
      }
      for (auto& t : tris) {
        if (c.mixedWinding && (i + j) % 3 == 0) std::swap(t[1], t[2]);
        r.drawPolygon(grid.data(), t, 3);
      }
    }
  const int right = int(std::floor(x0 + cell * kCols)), bottom = int(std::floor(y0 + cell * kRows));
  for (int y = 0; y < canvas.color.height; ++y)
    for (int x = 0; x < canvas.color.width; ++x) {
      bool inside = x >= int(x0) && x < right && y >= int(y0) && y < bottom;
      ASSERT_EQ(canvas.at(x, y), inside ? kHitOnce : 0u)
          << c.name << " at (" << x << ", " << y << "), picture "
          << rastertest::saveForLook(std::string("shared-edges-") + c.name, canvas.color);
    }
}

INSTANTIATE_TEST_SUITE_P(Mesh, SharedEdges,
                         ::testing::Values(MeshCase{"straight", 0.0f, false},
                                           MeshCase{"jittered", 3.0f, false},
                                           MeshCase{"jittered_both_windings", 3.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fan around an interior point: edges in every direction meet at one vertex.
TEST(SharedEdges, FanAroundACentreCoversEachPixelOnce) {
  Canvas canvas(64, 64);
  canvas.clear(0);
  raster::Rasterizer r = canvas.rasterizer(countingState());
  std::vector<raster::Vertex> v = {at(31.3f, 30.7f, 0.5f, kHalfWhite)};
  constexpr int kSpokes = 13;
  for (int k = 0; k < kSpokes; ++k) {
    float angle = 6.2831853f * float(k) / kSpokes;
    v.push_back(at(31.3f + 25 * std::cos(angle), 30.7f + 25 * std::sin(angle), 0.5f, kHalfWhite));
  }
  for (int k = 0; k < kSpokes; ++k) {
    std::uint32_t t[3] = {0, std::uint32_t(1 + k), std::uint32_t(1 + (k + 1) % kSpokes)};
    r.drawPolygon(v.data(), t, 3);
  }
  int hits = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint32_t p = canvas.at(x, y);
      ASSERT_TRUE(p == 0 || p == kHitOnce) << "(" << x << ", " << y << ") = 0x" << std::hex << p;
      hits += p == kHitOnce;
    }
  // Each pixel within 2 pixels of the spokes' polygon outline is uncertain; the rest of the
  // disc of radius 25 cos(pi/13) must be covered: at least the inscribed area minus a rim.
  EXPECT_GT(hits, int(3.14159 * 22 * 22));
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x) ASSERT_EQ(canvas.at(x, y), kHitOnce) << x << ", " << y;
}

// The top-left rule on an axis-aligned square whose edges lie on pixel centres: the left
// and top edges' pixels are in, the right and bottom ones out.
TEST(FillRule, EdgesThroughPixelCentres) {
  Canvas canvas(16, 16);
  canvas.clear(0);
  raster::Rasterizer r = canvas.rasterizer(countingState());
  raster::Vertex v[4] = {at(2.5f, 3.5f, 0, kHalfWhite), at(8.5f, 3.5f, 0, kHalfWhite),
                         at(8.5f, 9.5f, 0, kHalfWhite), at(2.5f, 9.5f, 0, kHalfWhite)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 2 && x < 8 && y >= 3 && y < 9;
      ASSERT_EQ(canvas.at(x, y), inside ? kHitOnce : 0u) << x << ", " << y;
    }
}

// A vertex exactly on a pixel centre, at a top-left corner of its triangle, gives that
// pixel exactly the vertex's colour, whatever the perspective.
struct CornerCase {
  float x, y, w0, w1, w2;
  std::uint32_t c0, c1, c2;
};

class VertexOnCentre : public ::testing::TestWithParam<CornerCase> {};

TEST_P(VertexOnCentre, TakesTheVertexColour) {
  const CornerCase& c = GetParam();
  Canvas canvas(64, 64);
  canvas.clear(0x123456);
  raster::Rasterizer r = canvas.rasterizer();
  raster::Vertex v[3] = {at(c.x, c.y, 0.2f, c.c0, c.w0), at(c.x + 30, c.y, 0.4f, c.c1, c.w1),
                         at(c.x, c.y + 25, 0.6f, c.c2, c.w2)};
  std::uint32_t t[3] = {0, 1, 2};
  r.drawPolygon(v, t, 3);
  EXPECT_EQ(canvas.at(int(c.x), int(c.y)), c.c0 & 0xFFFFFF);
  // Its left and upper neighbours lie outside.
  EXPECT_EQ(canvas.at(int(c.x) - 1, int(c.y)), 0x123456u);
  EXPECT_EQ(canvas.at(int(c.x), int(c.y) - 1), 0x123456u);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, VertexOnCentre,
    ::testing::Values(CornerCase{10.5f, 12.5f, 1, 1, 1, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
                      CornerCase{3.5f, 5.5f, 1, 7, 0.25f, 0xFF102030, 0xFFFFFFFF, 0xFF000000},
                      CornerCase{20.5f, 30.5f, 40, 0.5f, 3, 0xFFC86432, 0xFF000000, 0xFFFFFFFF},
                      CornerCase{1.5f, 1.5f, 0.01f, 100, 2, 0xFF7F7F80, 0xFF00FFFF, 0xFFFF00FF}));

// Colour between vertices of different depth follows 1/W, not the screen: on an edge from
// c0 (w0) to c1 (w1), at screen fraction t the colour is
//   (c0 (1-t)/w0 + c1 t/w1) / ((1-t)/w0 + t/w1).
TEST(Interpolation, ColourIsPerspectiveCorrect) {
  Canvas canvas(64, 8);
  canvas.clear(0);
  raster::Rasterizer r = canvas.rasterizer();
  const float w0 = 1, w1 = 4;
  raster::Vertex v[3] = {at(0.5f, 0.5f, 0.5f, 0xFF000000, w0), at(60.5f, 0.5f, 0.5f, 0xFFFF0000, w1),
                         at(0.5f, 7.5f, 0.5f, 0xFF000000, w0)};
  std::uint32_t t[3] = {0, 1, 2};
  r.drawPolygon(v, t, 3);
  for (int x : {10, 30, 45}) {
    float s = (float(x) + 0.5f - 0.5f) / 60.0f;
    float expected = 255 * (s / w1) / ((1 - s) / w0 + s / w1);
    float affine = 255 * s;
    ASSERT_GT(std::fabs(expected - affine), 10.0f) << "the probe must tell the two apart";
    EXPECT_NEAR(rastertest::channel(canvas.at(x, 0), 16), expected, 1.0) << x;
  }
}

// Winding: clockwise on screen (y down) is the front. Solid fill culls back faces when
// asked; points and wireframe never cull.
struct CullCase {
  const char* name;
  raster::Fill fill;
  bool cullBack;
  bool clockwise;
  bool drawn;
};

class Culling : public ::testing::TestWithParam<CullCase> {};

TEST_P(Culling, DrawsOrSkips) {
  const CullCase& c = GetParam();
  Canvas canvas(32, 32);
  canvas.clear(0);
  raster::State s;
  s.fill = c.fill;
  s.cullBack = c.cullBack;
  raster::Rasterizer r = canvas.rasterizer(s);
  raster::Vertex v[3] = {at(4.5f, 4.5f, 0.5f, 0xFFFFFFFF), at(27.5f, 4.5f, 0.5f, 0xFFFFFFFF),
                         at(4.5f, 27.5f, 0.5f, 0xFFFFFFFF)};
  std::uint32_t cw[3] = {0, 1, 2}, ccw[3] = {0, 2, 1};
  r.drawPolygon(v, c.clockwise ? cw : ccw, 3);
  int lit = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) lit += canvas.at(x, y) != 0;
  if (c.drawn) {
    EXPECT_GT(lit, 0) << c.name;
  } else {
    EXPECT_EQ(lit, 0) << c.name;
  }
  if (c.drawn && c.fill == raster::Fill::Points) {
    EXPECT_EQ(lit, 3) << c.name;
  }
  if (c.drawn && c.fill == raster::Fill::Wireframe) {
    EXPECT_EQ(canvas.at(12, 4), 0xFFFFFFu) << "top edge";
    EXPECT_EQ(canvas.at(12, 12), 0u) << "inside stays empty";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, Culling,
    ::testing::Values(CullCase{"solid_front", raster::Fill::Solid, true, true, true},
                      CullCase{"solid_back_culled", raster::Fill::Solid, true, false, false},
                      CullCase{"solid_back_kept", raster::Fill::Solid, false, false, true},
                      CullCase{"wire_back", raster::Fill::Wireframe, true, false, true},
                      CullCase{"wire_front", raster::Fill::Wireframe, true, true, true},
                      CullCase{"points_back", raster::Fill::Points, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A wireframe face draws its own outline, not the diagonals of its fan.
TEST(Wireframe, QuadHasNoDiagonal) {
  Canvas canvas(32, 32);
  canvas.clear(0);
  raster::State s;
  s.fill = raster::Fill::Wireframe;
  raster::Rasterizer r = canvas.rasterizer(s);
  raster::Vertex v[4] = {at(4.5f, 4.5f, 0.5f, 0xFFFFFFFF), at(26.5f, 4.5f, 0.5f, 0xFFFFFFFF),
                         at(26.5f, 26.5f, 0.5f, 0xFFFFFFFF), at(4.5f, 26.5f, 0.5f, 0xFFFFFFFF)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
  for (int k = 5; k < 26; ++k) {
    EXPECT_EQ(canvas.at(k, 4), 0xFFFFFFu) << "top " << k;
    EXPECT_EQ(canvas.at(26, k), 0xFFFFFFu) << "right " << k;
    EXPECT_EQ(canvas.at(k, 26), 0xFFFFFFu) << "bottom " << k;
    EXPECT_EQ(canvas.at(4, k), 0xFFFFFFu) << "left " << k;
  }
  for (int k = 6; k < 25; ++k) EXPECT_EQ(canvas.at(k, k), 0u) << "diagonal " << k;
}

// Nothing outside the viewport changes, colour or depth, whatever crosses it.
TEST(Viewport, SentinelOutsideStaysUntouched) {
  for (auto format : {core::PixelFormat::Rgb565, core::PixelFormat::Rgb888,
                      core::PixelFormat::Xrgb8888}) {
    Canvas canvas(48, 40, format, 24, 0xA5);
    const raster::Rect view{7, 5, 30, 22};
    for (auto fill : {raster::Fill::Solid, raster::Fill::Wireframe, raster::Fill::Points}) {
      raster::State s;
      s.fill = fill;
      s.cullBack = false;
      raster::Rasterizer r = canvas.rasterizer(s);
      r.setViewport(view);
      raster::Vertex v[6] = {at(-30, -20, 0.3f, 0xFFFF0000),  at(90, 10, 0.3f, 0xFF00FF00),
                             at(10, 80, 0.3f, 0xFF0000FF),    at(8, 6, 0.2f, 0xFFFFFFFF),
                             at(36.9f, 26.9f, 0.2f, 0xFFFFFFFF), at(37, 5, 0.1f, 0xFFFFFFFF)};
      std::uint32_t big[3] = {0, 1, 2}, small[3] = {3, 5, 4};
      r.drawPolygon(v, big, 3);
      r.drawPolygon(v, small, 3);
      r.drawLine(v[0], v[4]);
      for (const auto& p : v) r.drawPoint(p);
      raster::clearColor(canvas.color, view, 0x000000);
    }
    const int bpp = core::bytesPerPixel(format);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) {
        bool inside = x >= view.x && x < view.x + view.width && y >= view.y &&
                      y < view.y + view.height;
        if (inside) continue;
        for (int k = 0; k < bpp; ++k)
          ASSERT_EQ(canvas.colorBytes[std::size_t(y * canvas.color.pitch + x * bpp + k)], 0xA5)
              << "colour at (" << x << ", " << y << ") format " << int(format);
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(canvas.depthBytes[std::size_t(y * canvas.depth.pitch + x * 3 + k)], 0xA5)
              << "depth at (" << x << ", " << y << ")";
      }
  }
}

// The big triangle covers the whole viewport, including its last row and column.
TEST(Viewport, OversizedTriangleFillsItExactly) {
  Canvas canvas(40, 30);
  canvas.clear(0);
  raster::Rasterizer r = canvas.rasterizer();
  r.setViewport({5, 4, 20, 15});
  raster::Vertex v[3] = {at(-500, -400, 0.5f, 0xFFFFFFFF), at(900, -300, 0.5f, 0xFFFFFFFF),
                         at(0, 800, 0.5f, 0xFFFFFFFF)};
  std::uint32_t t[3] = {0, 1, 2};
  r.drawPolygon(v, t, 3);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      bool inside = x >= 5 && x < 25 && y >= 4 && y < 19;
      ASSERT_EQ(canvas.at(x, y), inside ? 0xFFFFFFu : 0u) << x << ", " << y;
    }
}

// Lines step over pixel centres along their major axis, start included, end excluded.
struct LineCase {
  const char* name;
  float x0, y0, x1, y1;
  std::vector<std::pair<int, int>> pixels;
};

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, TouchTheCentresOfTheMajorAxis) {
  const LineCase& c = GetParam();
  Canvas canvas(16, 16);
  canvas.clear(0);
  raster::Rasterizer r = canvas.rasterizer();
  r.drawLine(at(c.x0, c.y0, 0.5f, 0xFFFFFFFF), at(c.x1, c.y1, 0.5f, 0xFFFFFFFF));
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (canvas.at(x, y)) lit.emplace_back(x, y);
  auto expected = c.pixels;
  std::sort(expected.begin(), expected.end(),
            [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  EXPECT_EQ(lit, expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Lines,
    ::testing::Values(
        LineCase{"right", 2.5f, 3.5f, 6.5f, 3.5f, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        LineCase{"left", 6.5f, 3.5f, 2.5f, 3.5f, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
        LineCase{"down", 4.2f, 1.0f, 4.2f, 4.0f, {{4, 1}, {4, 2}, {4, 3}}},
        LineCase{"diagonal", 1.0f, 1.0f, 5.0f, 3.0f, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        LineCase{"steep_up", 7.0f, 9.0f, 8.0f, 5.0f, {{7, 5}, {7, 6}, {7, 7}, {7, 8}}},
        LineCase{"short", 3.1f, 3.1f, 3.4f, 3.2f, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
