// Clipping against the six planes: triangles given in camera space, projected as the
// viewport does, compared with a ray cast through every pixel centre.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::Canvas;
using rastertest::channel;

struct Vec3 {
  double x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Perspective with field h, front D, back F, into a width x height viewport at the origin.
struct Camera {
  double h = 1, front = 1, back = 100;
  int width = 64, height = 48;
  double scale() const { return std::max(width, height) / 2.0; }

  raster::Vertex project(Vec3 p, std::uint32_t rgb) const {
    double w = p.z * h / front;
    double z = h * back / (front * (back - front)) * p.z - h * back / (back - front);
    auto ch = [&](int s) { return float((rgb >> s) & 255) / 255.0f; };
    return {float(p.x * scale() + w * width / 2.0), float(-p.y * scale() + w * height / 2.0),
            float(z), float(w), ch(16), ch(8), ch(0), 1.0f, 0, 0};
  }
  // Camera-space direction through a pixel centre, z = 1.
  Vec3 ray(int px, int py) const {
    double k = h / (scale() * front);
    return {(px + 0.5 - width / 2.0) * k, -(py + 0.5 - height / 2.0) * k, 1.0};
  }
};

struct ClipCase {
  const char* name;
  std::array<Vec3, 3> corners;
};

class Clipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Clipping, MatchesARayCast) {
  const ClipCase& c = GetParam();
  const Camera cam;
  const std::uint32_t colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  Canvas canvas(cam.width, cam.height, core::PixelFormat::Xrgb8888, 32);
  canvas.clear(0);
  raster::State s;
  s.cullBack = false;
  raster::Rasterizer r = canvas.rasterizer(s);
  raster::Vertex v[3];
  for (int i = 0; i < 3; ++i) v[i] = cam.project(c.corners[i], colours[i]);
  std::uint32_t tri[3] = {0, 1, 2};
  r.drawPolygon(v, tri, 3);

  const Vec3 a = c.corners[0], b = c.corners[1], d = c.corners[2];
  const Vec3 n = cross(b - a, d - a);
  const double area = std::sqrt(dot(n, n));
  constexpr double kMargin = 0.01;  // barycentric, and camera-space depth
  int mustDraw = 0;
  for (int py = 0; py < cam.height; ++py)
    for (int px = 0; px < cam.width; ++px) {
      const Vec3 dir = cam.ray(px, py);
      const double denom = dot(n, dir);
      bool in = false, out = true;
      double bary[3] = {};
      if (std::fabs(denom) > 1e-12) {
        const double t = dot(n, a) / denom;  // camera depth of the hit
        const Vec3 p{dir.x * t, dir.y * t, t};
        bary[0] = dot(cross(b - p, d - p), n) / (area * area);
        bary[1] = dot(cross(d - p, a - p), n) / (area * area);
        bary[2] = 1 - bary[0] - bary[1];
        double inside = std::min({bary[0], bary[1], bary[2]});
        double depthRoom = std::min(t - cam.front, cam.back - t);
        in = inside > kMargin && depthRoom > kMargin;
        out = inside < -kMargin || depthRoom < -kMargin;
      }
      const std::uint32_t got = canvas.at(px, py);
      if (in) {
        ++mustDraw;
        for (int k = 0; k < 3; ++k) {
          int shift = 16 - 8 * k;
          ASSERT_NEAR(channel(got, shift), 255 * bary[k], 2.0)
              << c.name << " colour at (" << px << ", " << py << "), picture "
              << rastertest::saveForLook(std::string("clip-") + c.name, canvas.color);
        }
      } else if (out) {
        ASSERT_EQ(got, 0u) << c.name << " drew (" << px << ", " << py << "), picture "
                           << rastertest::saveForLook(std::string("clip-") + c.name, canvas.color);
      }
    }
  EXPECT_GT(mustDraw, 50) << c.name << ": the case should cover part of the view";
}

INSTANTIATE_TEST_SUITE_P(
    Planes, Clipping,
    ::testing::Values(
        // A floor triangle from behind the camera (W < 0) out to z = 8.
        ClipCase{"behind_camera", {{{0, -1, -2}, {-4, -1, 8}, {4, -1, 8}}}},
        // Crossing the front plane z = 1 with all of W positive.
        ClipCase{"front_plane", {{{-1, 0.3, 0.5}, {2, 0.5, 6}, {-2, -0.8, 4}}}},
        // Far wider than the view on both sides and above.
        ClipCase{"sides", {{{-200, -3, 10}, {200, -3, 10}, {0, 300, 10}}}},
        // Reaching past the back plane z = 100.
        ClipCase{"back_plane", {{{-60, -20, 50}, {60, -20, 50}, {0, 10, 400}}}},
        // Every plane at once.
        ClipCase{"all", {{{-300, -6, -3}, {300, -6, 150}, {0, 60, 30}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Vertices at the eye (W = 0) or not finite draw nothing and touch nothing.
TEST(Degenerate, EyeAndNonFiniteVerticesDrawNothing) {
  const float nan = std::nanf(""), inf = INFINITY;
  Canvas canvas(16, 16, core::PixelFormat::Xrgb8888, 16, 0x5A);
  raster::State s;
  s.cullBack = false;
  s.depthTest = false;
  raster::Rasterizer r = canvas.rasterizer(s);
  const raster::Vertex good[2] = {{8, 8, 0.5f, 1, 1, 1, 1, 1, 0, 0}, {12, 2, 0.5f, 1, 1, 1, 1, 1, 0, 0}};
  const raster::Vertex bad[] = {{0, 0, 0, 0, 1, 1, 1, 1, 0, 0},
                                {nan, 4, 0.5f, 1, 1, 1, 1, 1, 0, 0},
                                {4, inf, 0.5f, 1, 1, 1, 1, 1, 0, 0},
                                {4, 4, 0.5f, nan, 1, 1, 1, 1, 0, 0},
                                {-inf, 4, 0.5f, inf, 1, 1, 1, 1, 0, 0}};
  for (const raster::Vertex& b : bad) {
    raster::Vertex v[3] = {b, good[0], good[1]};
    std::uint32_t t[3] = {0, 1, 2};
    r.drawPolygon(v, t, 3);
    r.drawLine(b, good[0]);
    r.drawPoint(b);
  }
  for (std::uint8_t byte : canvas.colorBytes) ASSERT_EQ(byte, 0x5A);
  for (std::uint8_t byte : canvas.depthBytes) ASSERT_EQ(byte, 0x5A);
  r.drawLine(good[0], good[1]);
  EXPECT_NE(canvas.at(9, 6), 0x5A5A5Au) << "the good edge alone still draws";
}

}  // namespace
