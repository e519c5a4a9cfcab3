// The same picture whoever draws it: the vector routines and the scalar ones, bit for bit,
// and a triangle drawn whole or tile by tile through narrowed clip rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "platform/raster/fill.h"
#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::at;
using rastertest::Canvas;

// A 37x19 picture: not a power of two, so levels round down and addressing wraps oddly.
const raster::Texture& oddTexture() {
  static const std::vector<std::uint32_t> texels = [] {
    std::vector<std::uint32_t> t;
    std::mt19937 random(7);
    for (int i = 0; i < 37 * 19; ++i) t.push_back(random());
    return t;
  }();
  static const raster::Texture texture(texels.data(), 37, 19);
  return texture;
}

// Every depth kind: none, 16, 24 packed, 24 in 32-bit cells, 32.
struct DepthCase {
  const char* name;
  int bits, cellBytes;  // bits 0: no depth buffer
};
constexpr DepthCase kDepthCases[] = {
    {"none", 0, 0}, {"16", 16, 2}, {"24", 24, 3}, {"24in32", 24, 4}, {"32", 32, 4}};
constexpr core::PixelFormat kFormats[] = {core::PixelFormat::Rgb565, core::PixelFormat::Rgb888,
                                          core::PixelFormat::Xrgb8888};

Canvas canvasFor(core::PixelFormat format, const DepthCase& d, int w, int h) {
  Canvas canvas(w, h, format, d.bits ? d.cellBytes * 8 : 16);
  if (d.bits) canvas.depth.bitDepth = d.bits, canvas.depth.cellBytes = d.cellBytes;
  return canvas;
}

// Noise in colour and depth, so blending and the depth test vary from pixel to pixel; the
// same noise for the same seed and size.
void fillWithNoise(Canvas& canvas, unsigned seed) {
  static std::vector<std::uint8_t> noise;
  static unsigned noiseSeed = 0;
  const std::size_t needed = std::max(canvas.colorBytes.size(), canvas.depthBytes.size());
  if (noise.size() < needed || noiseSeed != seed) {
    std::mt19937 random(seed);
    noise.resize(std::max(needed, noise.size()));
    for (auto& b : noise) b = std::uint8_t(random());
    noiseSeed = seed;
  }
  std::copy_n(noise.begin(), canvas.colorBytes.size(), canvas.colorBytes.begin());
  // Depth mostly in the far half, so that both outcomes of the test are common.
  for (std::size_t i = 0; i < canvas.depthBytes.size(); ++i)
    canvas.depthBytes[i] = std::uint8_t(noise[canvas.depthBytes.size() - 1 - i] | 0x80);
}

constexpr raster::ColorMode kAllColorModes[] = {
    raster::ColorMode::Flat,       raster::ColorMode::Gouraud,   raster::ColorMode::Nearest,
    raster::ColorMode::Linear,     raster::ColorMode::MipNearest, raster::ColorMode::MipLinear,
    raster::ColorMode::LinearMipNearest, raster::ColorMode::LinearMipLinear};
static_assert(std::size(kAllColorModes) == raster::kColorModes);

std::string kindName(core::PixelFormat format, const DepthCase& d, raster::ColorMode mode, bool blend) {
  static const char* modes[] = {"flat",       "gouraud",    "nearest",    "linear",
                                "mipNearest", "mipLinear", "linearMipNearest", "linearMipLinear"};
  return std::to_string(core::bitsPerPixel(format)) + " bits, depth " + d.name + ", " +
         modes[static_cast<int>(mode)] + (blend ? ", blended" : "");
}

// Where two canvases differ, in words; empty when colour and depth are the same bytes.
std::string firstDifference(const Canvas& a, const Canvas& b) {
  for (int y = 0; y < a.color.height; ++y)
    for (int x = 0; x < a.color.width; ++x) {
      const int colorBytes = core::bytesPerPixel(a.color.format);
      const int depthBytes = core::depthCellBytes(a.depth);
      if (std::memcmp(a.color.pixels + y * a.color.pitch + x * colorBytes,
                      b.color.pixels + y * b.color.pitch + x * colorBytes, std::size_t(colorBytes)))
        return "colour at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      if (std::memcmp(a.depth.bits + y * a.depth.pitch + x * depthBytes,
                      b.depth.bits + y * b.depth.pitch + x * depthBytes, std::size_t(depthBytes)))
        return "depth at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  return "";
}

int changedPixels(const Canvas& drawn, const Canvas& before) {
  int changed = 0;
  for (int y = 0; y < drawn.color.height; ++y)
    for (int x = 0; x < drawn.color.width; ++x) changed += drawn.at(x, y) != before.at(x, y);
  return changed;
}

class SimdChoice : public ::testing::Test {
 protected:
  void TearDown() override { raster::useSimd(raster::Simd::Best); }
};

// Through the whole rasterizer: a quad leaning away (W from 1 to 6) that minifies the
// texture over several levels, a translucent fan crossing it in depth, and a sliver; spans
// start and end at every offset within a vector.
void drawScene(Canvas& canvas, const raster::State& base, bool withDepth) {
  raster::Rasterizer r;
  r.setTarget(canvas.color, withDepth ? &canvas.depth : nullptr);
  raster::State s = base;
  s.cullBack = false;
  r.setState(s);
  raster::Vertex lean[4] = {at(2.3f, 3.1f, 0.2f, 0xFFFF2040, 1, -0.3f, 0.1f),
                            at(66.6f, 5.7f, 0.9f, 0xC040FF80, 6, 5.2f, 0.0f),
                            at(60.2f, 44.4f, 0.8f, 0x802080FF, 6, 5.1f, 7.3f),
                            at(4.9f, 40.8f, 0.3f, 0xFFFFFFFF, 1, 0.2f, 1.9f)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  r.drawPolygon(lean, quad, 4);
  raster::Vertex fan[5] = {at(33.5f, 2.2f, 0.1f, 0x90FF8000, 2, 0.5f, 0.5f),
                           at(70.1f, 20.3f, 0.95f, 0x4000FFFF, 1, 1.5f, 0.5f),
                           at(50.7f, 46.9f, 0.5f, 0xE0FF00FF, 3, 1.5f, 1.5f),
                           at(12.2f, 37.3f, 0.6f, 0x20FFFF00, 1, 0.5f, 1.5f),
                           at(0.4f, 12.6f, 0.05f, 0xFF808080, 2, 0.1f, 0.9f)};
  std::uint32_t pentagon[5] = {0, 1, 2, 3, 4};
  r.drawPolygon(fan, pentagon, 5);
  raster::Vertex sliver[3] = {at(1.1f, 45.5f, 0.4f, 0xFF00FF00, 1, 0, 0),
                              at(70.9f, 46.2f, 0.4f, 0xFFFF0000, 1, 9, 0),
                              at(1.3f, 46.9f, 0.4f, 0xFF0000FF, 1, 0, 1)};
  std::uint32_t triangle[3] = {0, 1, 2};
  r.drawPolygon(sliver, triangle, 3);
}

// Every instruction set the processor runs, each with its own block shape.
TEST_F(SimdChoice, VectorAndScalarDrawTheSameBits) {
  if (raster::simdCount() < 2) GTEST_SKIP() << "no vector instruction set on this processor";
  std::string targets;
  for (int simd = 0; simd < raster::simdCount(); ++simd) {
    raster::useSimdAt(simd);
    targets += std::string(simd ? " " : "") + raster::vectorTarget();
  }
  RecordProperty("vector_targets", targets);
  for (int simd = 0; simd + 1 < raster::simdCount(); ++simd)
    for (core::PixelFormat format : kFormats)
      for (const DepthCase& d : kDepthCases)
        for (raster::ColorMode mode : kAllColorModes)
          for (bool blend : {false, true}) {
            raster::State state;
            state.shade = mode == raster::ColorMode::Flat ? raster::Shade::Flat : raster::Shade::Gouraud;
            if (raster::isTextured(mode)) state.texture = &oddTexture(), state.filter = raster::filterOf(mode);
            state.blend = blend;
            state.depthWrite = !blend;
            state.dither = true;
            Canvas vector = canvasFor(format, d, 72, 48), scalar = canvasFor(format, d, 72, 48),
                   before = canvasFor(format, d, 72, 48);
            for (Canvas* c : {&vector, &scalar, &before}) fillWithNoise(*c, 1);
            raster::useSimdAt(simd);
            const std::string kind = kindName(format, d, mode, blend) + ", " + raster::vectorTarget();
            drawScene(vector, state, d.bits != 0);
            raster::useSimd(raster::Simd::Scalar);
            drawScene(scalar, state, d.bits != 0);
            EXPECT_EQ(firstDifference(vector, scalar), "") << kind;
            ASSERT_GT(changedPixels(vector, before), 72 * 48 / 4) << kind << ": the scene draws";
          }
}

TEST_F(SimdChoice, ScalarIsAnInstructionSetOfItsOwn) {
  raster::useSimd(raster::Simd::Scalar);
  const std::string scalar = raster::vectorTarget();
  EXPECT_TRUE(scalar == "SCALAR" || scalar == "EMU128") << scalar;
  raster::useSimd(raster::Simd::Best);
  EXPECT_NE(std::string(raster::vectorTarget()), "");
}

// Straight to the fill routines, as a tiled device calls them: one triangle's set-up drawn
// once through the whole target and once per tile with the clip rectangle narrowed to the
// tile, on tiles of 64 (the device's) and of 29x11 (cutting vectors anywhere).
raster::TriangleSetup setupOf(const std::int64_t (&x)[3], const std::int64_t (&y)[3], double depthMax) {
  using raster::kSubpixelHalf;
  using raster::kSubpixelOne;
  raster::TriangleSetup s;
  const std::int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
  s.yBegin = int(-raster::floorDiv(kSubpixelHalf - minY, kSubpixelOne));
  s.yEnd = int(raster::floorDiv(maxY - kSubpixelHalf, kSubpixelOne) + 1);
  const std::int64_t rowCentre = std::int64_t(s.yBegin) * kSubpixelOne + kSubpixelHalf;
  for (int k = 0; k < 3; ++k) {
    const int a = k, b = (k + 1) % 3;
    const std::int64_t dx = x[b] - x[a], dy = y[b] - y[a];
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    s.edges[k] = {-dy, dy * x[a] + dx * (rowCentre - y[a]) - (topLeft ? 0 : 1), dx * kSubpixelOne};
  }
  s.refX = float(x[0]) / kSubpixelOne;
  s.refY = float(y[0]) / kSubpixelOne;
  // Attributes need not come from vertices: planes that vary fast enough to show any
  // difference, with 1/W between 0.2 and 1 over the target.
  s.depthAt = 0.45 * depthMax, s.depthDx = 0.004 * depthMax, s.depthDy = -0.003 * depthMax;
  s.flat = {200, 100, 50, 160};
  s.q = {0.6f, 0.004f, -0.003f};
  auto overW = [&](float at, float dx, float dy) {
    return raster::Plane{at * s.q.at, dx * s.q.at + at * s.q.dx, dy * s.q.at + at * s.q.dy};
  };
  s.r = overW(180, 1.5f, -0.7f), s.g = overW(60, -0.9f, 2.1f), s.b = overW(120, 0.3f, 0.4f);
  s.a = overW(150, -1.1f, 0.8f);
  s.u = overW(0.3f, 0.061f, 0.013f), s.v = overW(-0.2f, 0.007f, 0.09f);
  s.texelsU = 37, s.texelsV = 19;
  return s;
}

TEST_F(SimdChoice, TilesDrawWhatTheWholeDraws) {
  const int W = 150, H = 100;
  // Clockwise on screen, in 1/256 pixel: a big one crossing many tiles, a thin one.
  const std::int64_t bigX[3] = {260, 149 * 256 + 11, 40 * 256 + 77}, bigY[3] = {300, 31 * 256 + 200, 99 * 256 + 5};
  const std::int64_t thinX[3] = {5 * 256, 140 * 256 + 3, 6 * 256}, thinY[3] = {50 * 256 + 9, 53 * 256, 54 * 256 + 200};
  struct TileSize {
    int w, h;
  };
  for (int simd = 0; simd < raster::simdCount(); ++simd) {
    raster::useSimdAt(simd);
    for (core::PixelFormat format : kFormats)
      for (const DepthCase& d : kDepthCases)
        for (raster::ColorMode mode : kAllColorModes)
          for (bool blend : {false, true}) {
            Canvas whole = canvasFor(format, d, W, H), tiled = canvasFor(format, d, W, H),
                   before = canvasFor(format, d, W, H);
            fillWithNoise(before, 3);
            raster::DepthBuffer noDepth;
            const raster::DepthKind depthKind = raster::depthKind(d.bits ? whole.depth : noDepth);
            const raster::FillRoutine fill = raster::chooseFillRoutine(format, depthKind, mode, blend);
            const double depthMax = raster::maxDepth(d.bits ? d.bits : 16);
            for (const auto* shape : {&bigX, &thinX}) {
              const raster::TriangleSetup s =
                  setupOf(*shape, shape == &bigX ? bigY : thinY, depthMax);
              for (TileSize tile : {TileSize{64, 64}, TileSize{29, 11}}) {
                fillWithNoise(whole, 3);
                fillWithNoise(tiled, 3);
                auto context = [&](Canvas& c, int x0, int y0, int x1, int y1) {
                  raster::FillContext ctx;
                  ctx.color = c.color;
                  if (d.bits) ctx.depth = c.depth;
                  ctx.clipX0 = x0, ctx.clipY0 = y0, ctx.clipX1 = x1, ctx.clipY1 = y1;
                  ctx.texture = &oddTexture();
                  ctx.dither = true;
                  return ctx;
                };
                fill(context(whole, 0, 0, W, H), s);
                for (int ty = 0; ty < H; ty += tile.h)
                  for (int tx = 0; tx < W; tx += tile.w)
                    fill(context(tiled, tx, ty, std::min(W, tx + tile.w), std::min(H, ty + tile.h)), s);
                ASSERT_GT(changedPixels(whole, before), shape == &bigX ? W * H / 3 : W)
                    << kindName(format, d, mode, blend) << ": the triangle draws";
                ASSERT_EQ(firstDifference(whole, tiled), "")
                    << kindName(format, d, mode, blend) << ", tiles " << tile.w << "x" << tile.h << ", "
                    << raster::vectorTarget();
              }
            }
          }
  }
}

}  // namespace
