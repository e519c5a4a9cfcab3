// Textures: mip chains, repeat addressing, perspective-correct coordinates, level choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::at;
using rastertest::Canvas;
using rastertest::channel;

// Texel (i, j) = red 32 i, green 32 j, blue 200: every texel tells where it came from.
std::vector<std::uint32_t> labelled(int w, int h) {
  std::vector<std::uint32_t> t;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) t.push_back(0xFF000000u | std::uint32_t(i * 32) << 16 | std::uint32_t(j * 32) << 8 | 200u);
  return t;
}

TEST(MipChain, HalvesDownToOneTexelWithBoxFilter) {
  struct Case {
    int w, h;
    std::vector<std::pair<int, int>> sizes;
  };
  for (const Case& c : {Case{64, 64, {{64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
                        Case{5, 3, {{5, 3}, {2, 1}, {1, 1}}}, Case{1, 1, {{1, 1}}},
                        Case{1, 8, {{1, 8}, {1, 4}, {1, 2}, {1, 1}}}}) {
    std::vector<std::uint32_t> texels(std::size_t(c.w * c.h), 0xFF336699);
    raster::Texture t(texels.data(), c.w, c.h);
    ASSERT_EQ(t.levelCount(), int(c.sizes.size())) << c.w << "x" << c.h;
    for (int i = 0; i < t.levelCount(); ++i) {
      EXPECT_EQ(t.level(i).width, c.sizes[std::size_t(i)].first);
      EXPECT_EQ(t.level(i).height, c.sizes[std::size_t(i)].second);
      EXPECT_EQ(t.level(i).at(0, 0), 0xFF336699u) << "a flat picture stays flat";
    }
  }
  // Each texel of level 1 is the rounded mean of its 2x2 block, alpha included.
  std::uint32_t block[4] = {0x00000000, 0xFF0000FF, 0x80FF0000, 0x4000FF01};
  raster::Texture t(block, 2, 2);
  EXPECT_EQ(t.level(1).at(0, 0), 0x70404040u);
}

// Every texel reads back from where it was put, at odd sizes, one texel wide and at the
// widest side; the cells of a level are distinct and inside its own storage, the level
// offsets say where each level starts, and the cell after each row and the row after the
// last repeat the first column and row. The stacked copy holds each texel beside the one
// below it, so that 16 bytes from any tap hold its four texels; the levels' copies do not
// overlap.
TEST(Layout, TexelsReadBackAtAnySize) {
  struct Size {
    int w, h;
  };
  for (Size c : {Size{1, 1}, Size{5, 3}, Size{37, 19}, Size{3, 130}, Size{4096, 2}}) {
    std::vector<std::uint32_t> texels;
    for (int i = 0; i < c.w * c.h; ++i) texels.push_back(0x9E3779B9u * std::uint32_t(i + 1));
    raster::Texture t(texels.data(), c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(t.level(0).at(x, y), texels[std::size_t(y * c.w + x)]) << c.w << "x" << c.h << " at " << x << ", " << y;
    for (int i = 0; i < t.levelCount(); ++i) {
      const raster::Texture::Level& l = t.level(i);
      const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " level " + std::to_string(i);
      EXPECT_EQ(l.texels, t.level(0).texels + t.levelOffsets()[i]) << where;
      const int room = i + 1 < t.levelCount() ? t.levelOffsets()[i + 1] - t.levelOffsets()[i] : 1 << 30;
      std::vector<bool> used(std::size_t(std::min(room, 1 << 20)), false);
      for (int y = 0; y <= l.height; ++y)
        for (int x = 0; x <= l.width; ++x) {
          const int cell = l.index(x, y);
          ASSERT_TRUE(cell >= 0 && cell < room) << where << " at " << x << ", " << y;
          ASSERT_FALSE(used[std::size_t(cell)]) << where << " at " << x << ", " << y;
          used[std::size_t(cell)] = true;
          ASSERT_EQ(l.at(x, y), l.at(x % l.width, y % l.height)) << where << " at " << x << ", " << y;
        }
      if (i > 0) {
        const raster::Texture::Level& previous = t.level(i - 1);
        EXPECT_EQ(l.stacked, previous.stacked + 2 * previous.stride * previous.height) << where;
      }
      for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
          const std::uint32_t* tap = l.stacked + 2 * l.index(x, y);
          const std::uint32_t expected[4] = {l.at(x, y), l.at(x, y + 1), l.at(x + 1, y), l.at(x + 1, y + 1)};
          ASSERT_TRUE(std::equal(tap, tap + 4, expected)) << where << " at " << x << ", " << y;
        }
    }
  }
}

// A floor quad receding from z = 1.5 to 9.5, nearest sampling: every pixel whose ray hits
// the floor well inside one texel shows that texel, computed by hand from the ray.
TEST(Perspective, RecedingCheckerShowsTheHandComputedTexel) {
  const int W = 64, H = 48;
  const double S = 32, h = 1;  // field 1, front 1: w = z
  auto project = [&](double x, double y, double z, float u, float v) {
    return raster::Vertex{float(x * S + z * W / 2.0), float(-y * S + z * H / 2.0), float(0.5 * z),
                          float(z), 1, 1, 1, 1, u, v};
  };
  std::vector<std::uint32_t> texels = labelled(8, 8);
  raster::Texture texture(texels.data(), 8, 8);
  Canvas canvas(W, H);
  canvas.clear(0);
  raster::State s;
  s.texture = &texture;
  s.cullBack = false;
  raster::Rasterizer r = canvas.rasterizer(s);
  raster::Vertex v[4] = {project(-2, -1, 1.5, 0, 0), project(2, -1, 1.5, 1, 0),
                         project(2, -1, 9.5, 1, 1), project(-2, -1, 9.5, 0, 1)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);

  int probed = 0, affineWouldDiffer = 0;
  for (int py = 0; py < H; ++py)
    for (int px = 0; px < W; ++px) {
      double rx = (px + 0.5 - W / 2.0) / S * h, ry = -(py + 0.5 - H / 2.0) / S * h;
      if (ry >= 0) continue;
      double z = -1 / ry, x = rx * z;
      double u = (x + 2) / 4 * 8, vv = (z - 1.5) / 8 * 8;  // texel units
      auto margin = [](double t) { return std::fabs(t - std::round(t)); };
      if (u <= 0.05 || u >= 7.95 || vv <= 0.05 || vv >= 7.95) continue;
      if (margin(u) < 0.05 || margin(vv) < 0.05) continue;
      ++probed;
      std::uint32_t expected = texels[std::size_t(int(vv) * 8 + int(u))] & 0xFFFFFF;
      ASSERT_EQ(canvas.at(px, py), expected)
          << "pixel (" << px << ", " << py << ") should show texel (" << int(u) << ", " << int(vv)
          << "), picture " << rastertest::saveForLook("receding-checker", canvas.color);
      // Screen-linear v between the near edge (y = 32+24) and the far edge.
      double nearY = 1.0 / 1.5 * S + H / 2.0, farY = 1.0 / 9.5 * S + H / 2.0;
      double affineV = (nearY - (py + 0.5)) / (nearY - farY) * 8;
      affineWouldDiffer += int(affineV) != int(vv);
    }
  EXPECT_GT(probed, 300);
  EXPECT_GT(affineWouldDiffer, 100) << "the probe must catch screen-linear interpolation";
}

// Red changes every texel, green every 2, blue every 4: a pixel's channels tell which mip
// level it came from (a channel averaged away reads 128).
std::vector<std::uint32_t> levelDetector(int n) {
  std::vector<std::uint32_t> t;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      std::uint32_t r = ((i + j) & 1) ? 255 : 0;
      std::uint32_t g = (((i >> 1) + (j >> 1)) & 1) ? 255 : 0;
      std::uint32_t b = (((i >> 2) + (j >> 2)) & 1) ? 255 : 0;
      t.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  return t;
}

int levelShown(std::uint32_t rgb) {
  auto extreme = [](int c) { return c == 0 || c == 255; };
  if (extreme(channel(rgb, 16))) return 0;
  if (extreme(channel(rgb, 8))) return 1;
  if (extreme(channel(rgb, 0))) return 2;
  return 3;
}

// A screen-aligned quad showing `texelsPerPixel` texels per pixel: level round(log2 of it).
struct LevelCase {
  float texelsPerPixel;
  int level;
};

class MipLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MipLevel, FollowsTheTexelStep) {
  const LevelCase& c = GetParam();
  std::vector<std::uint32_t> texels = levelDetector(64);
  raster::Texture texture(texels.data(), 64, 64);
  Canvas canvas(32, 32);
  canvas.clear(0);
  raster::State s;
  s.texture = &texture;
  s.filter = raster::Filter::MipNearest;
  raster::Rasterizer r = canvas.rasterizer(s);
  const float span = 32 * c.texelsPerPixel / 64;  // in u and v
  raster::Vertex v[4] = {at(0, 0, 0.5f, 0xFFFFFFFF, 1, 0.003f, 0.003f),
                         at(32, 0, 0.5f, 0xFFFFFFFF, 1, span + 0.003f, 0.003f),
                         at(32, 32, 0.5f, 0xFFFFFFFF, 1, span + 0.003f, span + 0.003f),
                         at(0, 32, 0.5f, 0xFFFFFFFF, 1, 0.003f, span + 0.003f)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
  for (int y = 4; y < 28; y += 5)
    for (int x = 4; x < 28; x += 5)
      ASSERT_EQ(levelShown(canvas.at(x, y)), c.level)
          << c.texelsPerPixel << " texels per pixel at (" << x << ", " << y << ") = 0x" << std::hex
          << canvas.at(x, y);
}

INSTANTIATE_TEST_SUITE_P(Steps, MipLevel,
                         ::testing::Values(LevelCase{0.5f, 0}, LevelCase{1.0f, 0}, LevelCase{1.3f, 0},
                                           LevelCase{1.6f, 1}, LevelCase{2.0f, 1}, LevelCase{3.0f, 2},
                                           LevelCase{4.0f, 2}, LevelCase{8.0f, 3}));

// A floor receding from z = 1.5 to 20 crosses levels 0 to 5. The level is chosen per 4x4
// block of the screen, at multiples of 4, from the texel step at the block's centre,
// computed here by hand from the ray; blocks whose step lies near a rounding boundary
// are skipped.
TEST(MipLevel, ChosenPerScreenBlockAtItsCentre) {
  const int W = 128, H = 96;
  const double S = 64;  // field 1, front 1: w = z
  auto project = [&](double x, double z, float u, float v) {
    return raster::Vertex{float(x * S + z * W / 2.0), float(S + z * H / 2.0), float(0.5 * z), float(z), 1, 1, 1, 1, u, v};
  };
  std::vector<std::uint32_t> texels = levelDetector(64);
  raster::Texture texture(texels.data(), 64, 64);
  Canvas canvas(W, H);
  canvas.clear(0x123456);
  raster::State s;
  s.texture = &texture;
  s.filter = raster::Filter::MipNearest;
  s.cullBack = false;
  raster::Rasterizer r = canvas.rasterizer(s);
  // u = (x + 2) / 4 and v = (z - 1.5) / 8: 16 texels per unit of x, 8 per unit of z.
  raster::Vertex v[4] = {project(-2, 1.5, 0, 0), project(2, 1.5, 1, 0), project(2, 20, 1, 18.5f / 8),
                         project(-2, 20, 0, 18.5f / 8)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);

  // At screen point (X, Y) the ray meets the floor at z = S / (Y - H/2), x = (X - W/2) z / S.
  auto levelOfDetail = [&](double X, double Y) {
    const double z = S / (Y - H / 2.0), dzdY = -z * z / S;
    const double dudX = 16 * z / S, dudY = 16 * (X - W / 2.0) / S * dzdY, dvdY = 8 * dzdY;
    return 0.5 * std::log2(std::max(dudX * dudX, dudY * dudY + dvdY * dvdY));
  };
  auto onFloor = [&](double X, double Y) {
    if (Y <= H / 2.0) return false;
    const double z = S / (Y - H / 2.0), x = (X - W / 2.0) * z / S;
    return z > 1.6 && z < 19.5 && x > -1.9 && x < 1.9;
  };
  int blocks = 0, pixelsOfOtherLevels = 0;
  bool levelsSeen[4] = {};
  for (int by = 0; by < H; by += 4)
    for (int bx = 0; bx < W; bx += 4) {
      const double lod = levelOfDetail(bx + 2, by + 2);
      if (std::fabs(lod - 0.5 - std::round(lod - 0.5)) < 0.15) continue;  // near a boundary
      const int level = std::min(lod > 0.5 ? int(lod + 0.5) : 0, 3);
      bool whole = true;
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) whole = whole && onFloor(x + 0.5, y + 0.5);
      if (!whole) continue;
      ++blocks;
      levelsSeen[level] = true;
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) {
          ASSERT_EQ(levelShown(canvas.at(x, y)), level)
              << "pixel (" << x << ", " << y << "), block lod " << lod << ", picture "
              << rastertest::saveForLook("block-levels", canvas.color);
          const double own = levelOfDetail(x + 0.5, y + 0.5);
          pixelsOfOtherLevels += std::min(own > 0.5 ? int(own + 0.5) : 0, 3) != level;
        }
    }
  EXPECT_GT(blocks, 60);
  EXPECT_TRUE(levelsSeen[0] && levelsSeen[1] && levelsSeen[2] && levelsSeen[3]);
  EXPECT_GT(pixelsOfOtherLevels, 20) << "the probe must catch a level chosen per pixel";
}

// Between two levels: at 2^1.5 texels per pixel, point samples of levels 1 and 2 mixed
// half and half; level 2 has lost green, so green reads 64 or 191.
TEST(MipLevel, LinearMipBlendsTwoLevels) {
  std::vector<std::uint32_t> texels = levelDetector(64);
  raster::Texture texture(texels.data(), 64, 64);
  Canvas canvas(32, 32);
  canvas.clear(0);
  raster::State s;
  s.texture = &texture;
  s.filter = raster::Filter::LinearMipNearest;
  raster::Rasterizer r = canvas.rasterizer(s);
  const float span = 32 * std::sqrt(8.0f) / 64;
  raster::Vertex v[4] = {at(0, 0, 0.5f, 0xFFFFFFFF, 1, 0, 0), at(32, 0, 0.5f, 0xFFFFFFFF, 1, span, 0),
                         at(32, 32, 0.5f, 0xFFFFFFFF, 1, span, span),
                         at(0, 32, 0.5f, 0xFFFFFFFF, 1, 0, span)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
  for (int y = 3; y < 29; y += 4)
    for (int x = 3; x < 29; x += 4) {
      int g = channel(canvas.at(x, y), 8);
      EXPECT_TRUE(std::abs(g - 64) <= 1 || std::abs(g - 191) <= 1) << x << ", " << y << ": " << g;
      EXPECT_EQ(channel(canvas.at(x, y), 16), 128);
    }
}

// u and v repeat outside [0, 1], also for sizes that are not powers of two.
TEST(Addressing, RepeatsAnySize) {
  std::vector<std::uint32_t> texels = labelled(3, 5);
  raster::Texture texture(texels.data(), 3, 5);
  Canvas canvas(36, 20);
  canvas.clear(0);
  raster::State s;
  s.texture = &texture;
  raster::Rasterizer r = canvas.rasterizer(s);
  // u from -1 to 2 across 36 pixels, v from 1 to 3 across 20.
  raster::Vertex v[4] = {at(0, 0, 0.5f, 0xFFFFFFFF, 1, -1, 1), at(36, 0, 0.5f, 0xFFFFFFFF, 1, 2, 1),
                         at(36, 20, 0.5f, 0xFFFFFFFF, 1, 2, 3), at(0, 20, 0.5f, 0xFFFFFFFF, 1, -1, 3)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 36; ++x) {
      double u = -1 + (x + 0.5) / 12, vv = 1 + (y + 0.5) / 10;
      int i = int(std::floor((u - std::floor(u)) * 3)), j = int(std::floor((vv - std::floor(vv)) * 5));
      ASSERT_EQ(canvas.at(x, y), texels[std::size_t(j * 3 + i)] & 0xFFFFFF) << x << ", " << y;
    }
}

// Bilinear taps wrap too: at u = 0 (the left edge of column 0) the last and first columns
// weigh half each.
TEST(Addressing, BilinearWrapsAcrossTheEdge) {
  std::uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
  raster::Texture texture(texels, 2, 1);
  Canvas canvas(8, 2);
  canvas.clear(0x123456);
  raster::State s;
  s.texture = &texture;
  s.filter = raster::Filter::Linear;
  raster::Rasterizer r = canvas.rasterizer(s);
  // Pixel 0's centre at u = 0, pixel 2's at u = 0.25 (centre of texel 0).
  raster::Vertex v[4] = {at(0, 0, 0.5f, 0xFFFFFFFF, 1, -0.0625f, 0.5f),
                         at(8, 0, 0.5f, 0xFFFFFFFF, 1, 0.9375f, 0.5f),
                         at(8, 2, 0.5f, 0xFFFFFFFF, 1, 0.9375f, 0.5f),
                         at(0, 2, 0.5f, 0xFFFFFFFF, 1, -0.0625f, 0.5f)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
  EXPECT_NEAR(channel(canvas.at(0, 0), 16), 128, 1);
  EXPECT_EQ(canvas.at(2, 0), 0x000000u);
  EXPECT_EQ(canvas.at(6, 0), 0xFFFFFFu);
}

// The texture multiplies the interpolated colour, alpha included.
TEST(Modulation, TexelTimesVertexColour) {
  std::uint32_t texel = 0x80C08040;
  raster::Texture texture(&texel, 1, 1);
  Canvas canvas(4, 4);
  raster::clearColor(canvas.color, {0, 0, 4, 4}, 0x000000);
  raster::State s;
  s.texture = &texture;
  s.blend = true;
  s.depthTest = false;
  raster::Rasterizer r = canvas.rasterizer(s);
  const std::uint32_t colour = 0xFF80FF40;  // alpha 1, red 0.5, green 1, blue 0.25
  raster::Vertex v[4] = {at(0, 0, 0.5f, colour), at(4, 0, 0.5f, colour), at(4, 4, 0.5f, colour),
                         at(0, 4, 0.5f, colour)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(v, quad, 4);
  // Over black with alpha 128/255: (0xC0 * 0.5, 0x80, 0x40 * 0.25) * 0.502.
  const double a = 128.0 / 255;
  EXPECT_NEAR(channel(canvas.at(1, 1), 16), 192 * (128.0 / 255) * a, 1.0);
  EXPECT_NEAR(channel(canvas.at(1, 1), 8), 128 * a, 1.0);
  EXPECT_NEAR(channel(canvas.at(1, 1), 0), 64 * (64.0 / 255) * a, 1.0);
}

}  // namespace

// Coordinates that are not numbers or lie beyond any float's fraction still sample inside
// the texture, for points, lines and faces, at every quality and on every instruction set:
// a one-colour texture keeps its colour wherever something is drawn.
TEST(Addressing, UnusableCoordinatesStayInsideTheTexture) {
  const float kBad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f};
  std::vector<std::uint32_t> texels(64, 0xFF40A0C0);
  raster::Texture texture(texels.data(), 8, 8);
  for (int simd = 0; simd < raster::simdCount(); ++simd) {
    raster::useSimdAt(simd);
    for (raster::Fill fill : {raster::Fill::Points, raster::Fill::Wireframe, raster::Fill::Solid})
      for (int filter = 0; filter <= int(raster::Filter::LinearMipLinear); ++filter)
        for (float bad : kBad) {
          Canvas canvas(16, 16);
          canvas.clear(0);
          raster::State s;
          s.texture = &texture;
          s.filter = raster::Filter(filter);
          s.fill = fill;
          raster::Rasterizer r = canvas.rasterizer(s);
          raster::Vertex v[4] = {at(1, 1, 0.5f, 0xFFFFFFFF, 1, bad, 0), at(15, 1, 0.5f, 0xFFFFFFFF, 1, 1, bad),
                                 at(15, 15, 0.5f, 0xFFFFFFFF, 2, bad, bad), at(1, 15, 0.5f, 0xFFFFFFFF, 1, 0, 1)};
          std::uint32_t quad[4] = {0, 1, 2, 3};
          r.drawPolygon(v, quad, 4);
          int drawn = 0;
          for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
              if (canvas.at(x, y) == 0) continue;
              ++drawn;
              ASSERT_EQ(canvas.at(x, y), 0x40A0C0u) << "simd " << simd << " fill " << int(fill) << " filter "
                                                    << filter << " coordinate " << bad << " at " << x << ", " << y;
            }
          EXPECT_GT(drawn, 0) << "simd " << simd << " fill " << int(fill) << " filter " << filter;
        }
  }
  raster::useSimd(raster::Simd::Best);
}
