// Drawing through tile bins gives the picture that drawing each primitive at once gives,
// whatever the number of threads: triangles across tile borders and viewport edges, many
// tiny ones, a huge one, lines and points, clears between them or alone, a frame with
// nothing in it, a change of target; tiles cut into bands; and steady frames allocate
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/workers.h"
#include "platform/raster/setup_batch.h"
#include "platform/raster/setup_memo.h"
#include "platform/raster/tiles.h"
#include "tests/support/allocation_count.h"
#include "tests/platform/raster/canvas.h"

namespace {

using rastertest::at;
using rastertest::Canvas;

// Not a multiple of the tile size either way.
constexpr int kW = 203, kH = 141;
constexpr std::uint32_t kSentinel = 0x5A;

// The same calls, drawn at once into the canvas or kept in bins.
class Painter {
 public:
  Painter(Canvas& canvas, raster::TileBins* bins, raster::SetupMemo* memo = nullptr,
          raster::SetupBatch* batch = nullptr)
      : canvas_(canvas), bins_(bins), memo_(memo), raster_(bins, memo, batch) {
    if (bins_) bins_->setTarget(canvas.color, &canvas.depth);
    raster_.setTarget(canvas.color, &canvas.depth);
  }
  ~Painter() { drawWaitingRuns(); }
  raster::Rasterizer& raster() { return raster_; }
  void clear(const raster::Rect& r, std::uint32_t rgb) {
    clearColor(r, rgb);
    if (bins_) raster_.binWaiting(), bins_->clearDepth(r);
    else raster::clearDepth(canvas_.depth, r);
  }
  // The rasterizer's waiting triangles go to the bins first, as they came first.
  void clearColor(const raster::Rect& r, std::uint32_t rgb) {
    drawWaitingRuns();
    if (bins_) raster_.binWaiting(), bins_->clearColor(r, rgb);
    else raster::clearColor(canvas_.color, r, rgb);
  }
  void setFacesNew(bool facesNew) {
    facesNew_ = facesNew;
    raster_.setFacesNew(facesNew);
  }
  // From now on the faces drawn are new and then not, by turns of `faces` faces.
  void alternateFacesNew(int faces) { alternation_ = faces; }
  // From now on filled triangles not looked up in the memo wait, and go to the rasterizer
  // in runs of a few (drawFaceRuns) when something else comes: each run writes its corners
  // itself, into storage that holds none before.
  void drawInRuns() { inRuns_ = true; }
  void triangle(const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c) {
    if (alternation_ && drawn_++ % alternation_ == 0) setFacesNew(drawn_ / alternation_ % 2 == 0);
    if (inRuns_ && (!memo_ || facesNew_) && raster_.state().fill == raster::Fill::Solid)
      return waiting_.push_back({raster_.runState(), {a, b, c}});
    drawWaitingRuns();
    const raster::Vertex v[3] = {a, b, c};
    const std::uint32_t i[3] = {0, 1, 2};
    raster_.drawPolygon(v, i, 3);
  }

 private:
  struct Waiting {
    raster::Rasterizer::RunState state;
    raster::Vertex corners[3];
  };
  static bool sameState(const raster::Rasterizer::RunState& a, const raster::Rasterizer::RunState& b) {
    return a.binned == b.binned && a.key == b.key && a.fills == b.fills;
  }
  void drawWaitingRuns() {
    if (waiting_.empty()) return;
    constexpr std::size_t kRunFaces = 5;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    written_.assign(3 * waiting_.size(), raster::Vertex{nan, nan, nan, nan, nan, nan, nan, nan, nan, nan});
    faceCounts_.assign(waiting_.size(), 3);
    runs_.clear(), firstFaces_.clear();
    for (std::size_t f = 0; f < waiting_.size(); ++f) {
      if (runs_.empty() || runs_.back().faces == kRunFaces || !sameState(*runs_.back().state, waiting_[f].state)) {
        runs_.push_back({&waiting_[f].state, written_.data() + 3 * f, faceCounts_.data() + f, 0});
        firstFaces_.push_back(f);
      }
      ++runs_.back().faces;
    }
    raster_.drawFaceRuns(runs_.data(), static_cast<int>(runs_.size()), [&](int r) {
      const std::size_t first = firstFaces_[static_cast<std::size_t>(r)];
      for (std::size_t f = first; f < first + runs_[static_cast<std::size_t>(r)].faces; ++f)
        std::copy(std::begin(waiting_[f].corners), std::end(waiting_[f].corners), written_.begin() + 3 * f);
    });
    waiting_.clear();
  }

  Canvas& canvas_;
  raster::TileBins* bins_;
  raster::SetupMemo* memo_;
  raster::Rasterizer raster_;
  int alternation_ = 0, drawn_ = 0;
  bool facesNew_ = false, inRuns_ = false;
  std::vector<Waiting> waiting_;
  std::vector<raster::Vertex> written_;
  std::vector<std::uint32_t> faceCounts_;
  std::vector<raster::Rasterizer::FaceRun> runs_;
  std::vector<std::size_t> firstFaces_;
};

// Colours are flat and depth constant per triangle, so every pixel's value is exact
// wherever a span starts; blending and the depth test make the order within a tile show.
raster::State flatState(bool blend) {
  raster::State s;
  s.shade = raster::Shade::Flat;
  s.cullBack = false;
  s.blend = blend;
  s.depthWrite = !blend;
  return s;
}

std::uint32_t colourOf(std::mt19937& rng, bool translucent) {
  std::uint32_t rgb = rng() & 0xFFFFFF;
  return (translucent ? 0x80000000u : 0xFF000000u) | rgb;
}

void acrossTileBorders(Painter& p) {
  p.clear({0, 0, kW, kH}, 0x203040);
  std::mt19937 rng(3);
  // Corners on the tile borders' pixel edges, half a pixel either side, and between.
  const float xs[] = {0, 31.5f, 63.5f, 64, 64.5f, 100.25f, 127.75f, 128, 128.5f, 170, 203};
  const float ys[] = {0, 40.5f, 63.5f, 64, 64.5f, 96.75f, 128, 141};
  for (int pass = 0; pass < 2; ++pass) {
    p.raster().setState(flatState(pass == 1));
    for (std::size_t j = 0; j + 1 < std::size(ys); ++j)
      for (std::size_t i = 0; i + 1 < std::size(xs); ++i) {
        const float z = 0.2f + 0.6f * float((i * 7 + j * 3 + pass) % 10) / 10.0f;
        const std::uint32_t c = colourOf(rng, pass == 1);
        const float x0 = xs[i], x1 = xs[i + 1] + (pass ? 20.0f : 0.0f), y0 = ys[j], y1 = ys[j + 1] + 9.0f * float(pass);
        p.triangle(at(x0, y0, z, c), at(x1, y0, z, c), at(x1, y1, z, c));
        p.triangle(at(x0, y0, z, c), at(x1, y1, z, c), at(x0, y1, z, c));
      }
  }
}

void acrossViewportEdges(Painter& p) {
  p.raster().setViewport({13, 9, 150, 111});
  p.clear({13, 9, 150, 111}, 0x102030);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(-60, kW + 60), y(-60, kH + 60), z(0, 1);
  for (int k = 0; k < 60; ++k) {
    p.raster().setState(flatState(k % 3 == 0));
    const std::uint32_t c = colourOf(rng, k % 3 == 0);
    const float depth = z(rng);
    p.triangle(at(x(rng), y(rng), depth, c), at(x(rng), y(rng), depth, c), at(x(rng), y(rng), depth, c));
  }
}

void manyTinyTriangles(Painter& p) {
  p.clear({0, 0, kW, kH}, 0);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(0, kW), y(0, kH), size(0.1f, 2.5f), z(0, 1);
  for (int k = 0; k < 4500; ++k) {
    if (k % 500 == 0) p.raster().setState(flatState(k % 1000 == 0));
    const std::uint32_t c = colourOf(rng, k % 1000 < 500);
    const float x0 = x(rng), y0 = y(rng), s = size(rng), depth = z(rng);
    p.triangle(at(x0, y0, depth, c), at(x0 + s, y0 + 0.3f * s, depth, c), at(x0 + 0.2f * s, y0 + s, depth, c));
  }
}

void oneHugeTriangle(Painter& p) {
  p.clear({0, 0, kW, kH}, 0x400000);
  p.raster().setState(flatState(false));
  p.triangle(at(-20000, -20000, 0.5f, 0xFF30C060), at(30000, -10, 0.5f, 0xFF30C060), at(-10, 30000, 0.5f, 0xFF30C060));
  p.raster().setState(flatState(true));
  p.triangle(at(-5000, 70, 0.1f, 0x80FF00FF), at(5000, 60, 0.1f, 0x80FF00FF), at(100, 5000, 0.1f, 0x80FF00FF));
}

void linesAndPoints(Painter& p) {
  p.clear({0, 0, kW, kH}, 0x000020);
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> x(-30, kW + 30), y(-30, kH + 30), z(0, 1);
  for (raster::Fill fill : {raster::Fill::Wireframe, raster::Fill::Points}) {
    for (bool blend : {false, true}) {
      raster::State s = flatState(blend);
      s.fill = fill;
      p.raster().setState(s);
      for (int k = 0; k < 40; ++k) {
        const std::uint32_t c = colourOf(rng, blend);
        const float depth = z(rng);
        p.triangle(at(x(rng), y(rng), depth, c), at(x(rng), y(rng), depth, c), at(x(rng), y(rng), depth, c));
      }
    }
  }
  // Along the tile borders themselves.
  p.raster().setState(flatState(false));
  raster::State s = flatState(false);
  s.fill = raster::Fill::Wireframe;
  p.raster().setState(s);
  p.triangle(at(64, 0.5f, 0.3f, 0xFFFFFFFF), at(64, 140, 0.3f, 0xFFFFFFFF), at(63.5f, 64, 0.3f, 0xFFFFFFFF));
}

// Tiles whose colour alone is cleared first keep the depth they had; tiles that draw
// before a clear keep what they drew under it only outside it.
void clearsBetweenDrawing(Painter& p) {
  p.clearColor({0, 0, kW, kH}, 0x304050);
  p.raster().setState(flatState(false));
  p.triangle(at(-10, -10, 0.2f, 0xFFC08040), at(150, -10, 0.2f, 0xFFC08040), at(-10, 130, 0.2f, 0xFFC08040));
  p.clear({64, 0, 64, 64}, 0x102030);
  p.clear({10, 70, 100, 50}, 0x405060);
  p.raster().setState(flatState(true));
  p.triangle(at(0, 0, 0.5f, 0x80FF00FF), at(203, 40, 0.5f, 0x80FF00FF), at(40, 141, 0.5f, 0x80FF00FF));
}

// Tiles of clears alone: over all of a tile, of part of it after or before one over all of
// it, of colour over depth cleared in part, and at the target's ragged edges.
void clearsAlone(Painter& p) {
  p.clearColor({0, 0, kW, kH}, 0x304050);
  p.clear({0, 0, 128, 64}, 0x102030);
  p.clearColor({70, 5, 40, 30}, 0x203040);
  p.clear({140, 80, 30, 30}, 0x506070);
  p.clearColor({128, 64, 64, 64}, 0x607080);
  p.clearColor({5, 70, 20, 20}, 0x708090);
  p.clear({0, 64, 64, 64}, 0x8090A0);
  p.clear({192, 128, 11, 13}, 0x90A0B0);
}

void nothing(Painter&) {}

struct Frame {
  const char* name;
  void (*draw)(Painter&);
};

void PrintTo(const Frame& f, std::ostream* out) { *out << f.name; }

const Frame kFrames[] = {
    {"AcrossTileBorders", acrossTileBorders}, {"AcrossViewportEdges", acrossViewportEdges},
    {"ManyTinyTriangles", manyTinyTriangles}, {"OneHugeTriangle", oneHugeTriangle},
    {"LinesAndPoints", linesAndPoints},       {"ClearsBetweenDrawing", clearsBetweenDrawing},
    {"ClearsAlone", clearsAlone},             {"Nothing", nothing},
};

class TiledDrawing : public ::testing::TestWithParam<Frame> {
 protected:
  void TearDown() override { core::setWorkerThreads(0); }
};

::testing::AssertionResult samePictures(const Canvas& actual, const Canvas& expected) {
  if (actual.colorBytes == expected.colorBytes && actual.depthBytes == expected.depthBytes)
    return ::testing::AssertionSuccess();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (actual.at(x, y) != expected.at(x, y))
        return ::testing::AssertionFailure() << "first colour difference at (" << x << ", " << y << "): " << std::hex
                                             << actual.at(x, y) << " instead of " << expected.at(x, y) << "; see "
                                             << rastertest::saveForLook("tiled-actual", actual.color) << " and "
                                             << rastertest::saveForLook("tiled-expected", expected.color);
  return ::testing::AssertionFailure() << "the depth buffers differ";
}

// How the new triangles reach the bins: each set up as it comes, waiting in a batch, or in
// runs whose corners are written by the workers that set them up.
enum class Handing { OneByOne, Batched, InRuns };
const char* nameOf(Handing h) {
  return h == Handing::OneByOne ? "one by one" : h == Handing::Batched ? "batched" : "in runs";
}

// Every cell size of colour and depth, as a tile drawn apart copies its cells out, at 1, 3
// and 8 threads, each way of handing the triangles to the bins against drawing at once.
void expectBinnedAsDrawn(int width, int height, void (*draw)(Painter&)) {
  const struct {
    core::PixelFormat format;
    int depthBits;
  } targets[] = {{core::PixelFormat::Xrgb8888, 16}, {core::PixelFormat::Rgb565, 24}, {core::PixelFormat::Rgb888, 32}};
  for (const auto& target : targets) {
    SCOPED_TRACE(target.depthBits);
    Canvas expected(width, height, target.format, target.depthBits, kSentinel);
    {
      Painter direct(expected, nullptr);
      draw(direct);
    }
    raster::TileBins bins;
    raster::SetupBatch batch;
    for (int threads : {1, 3, 8}) {
      for (const Handing handing : {Handing::OneByOne, Handing::Batched, Handing::InRuns}) {
        SCOPED_TRACE(testing::Message() << threads << " " << nameOf(handing));
        core::setWorkerThreads(threads);
        Canvas actual(width, height, target.format, target.depthBits, kSentinel);
        {
          Painter binned(actual, &bins, nullptr, handing == Handing::Batched ? &batch : nullptr);
          if (handing == Handing::InRuns) binned.drawInRuns();
          draw(binned);
        }
        bins.finish();
        EXPECT_TRUE(bins.empty());
        EXPECT_TRUE(samePictures(actual, expected));
      }
    }
  }
}

// Batched or in runs, the triangles are set up and binned in runs on all workers, more
// than 64 runs in the frame of many tiny triangles.
TEST_P(TiledDrawing, GivesThePictureOfDrawingAtOnce) { expectBinnedAsDrawn(kW, kH, GetParam().draw); }

// More tiles than one word of a run's tile mask holds (18 x 5), under triangles of every
// size from a pixel to several tiles.
TEST(WideTiledDrawing, GivesThePictureOfDrawingAtOnce) {
  constexpr int kWideW = 1100, kWideH = 300;
  expectBinnedAsDrawn(kWideW, kWideH, [](Painter& p) {
    p.clear({0, 0, kWideW, kWideH}, 0x102030);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> x(-40, kWideW + 40), y(-40, kWideH + 40), size(1, 250), z(0, 1);
    for (int k = 0; k < 600; ++k) {
      if (k % 150 == 0) p.raster().setState(flatState(k % 300 != 0));
      const std::uint32_t c = colourOf(rng, k % 300 >= 150);
      const float x0 = x(rng), y0 = y(rng), s = size(rng), depth = z(rng);
      p.triangle(at(x0, y0, depth, c), at(x0 + s, y0 + 0.4f * s, depth, c), at(x0 + 0.3f * s, y0 + s, depth, c));
    }
  });
}

// Passes that repeat a frame bin the set-ups kept from the last one; a pass that draws
// another frame in between, or draws its faces as new, sets everything up anew and is not
// confused by what was kept. With a batch, the new faces are set up together, across runs
// of the batch and between faces looked up in the memo, lines and points, or in runs
// between those.
TEST_P(TiledDrawing, KeptSetUpsGiveThePictureOfSettingUpAgain) {
  const Frame& other = GetParam().draw == acrossTileBorders ? kFrames[3] : kFrames[0];
  raster::TileBins bins;
  core::setWorkerThreads(3);
  struct Pass {
    const Frame* frame;
    bool facesNew;  // drawn as moved: the memo neither looked at nor filled
    int alternation;  // else new and not by turns of this many faces
  };
  const Pass passes[] = {{&GetParam(), false, 0}, {&GetParam(), false, 0}, {&other, true, 0},
                         {&GetParam(), false, 0}, {&GetParam(), false, 0}, {&GetParam(), true, 0},
                         {&GetParam(), false, 0}, {&GetParam(), false, 0}, {&GetParam(), false, 70},
                         {&GetParam(), false, 70}};
  for (const Handing handing : {Handing::OneByOne, Handing::Batched, Handing::InRuns}) {
    SCOPED_TRACE(nameOf(handing));
    raster::SetupMemo memo;
    raster::SetupBatch batch;
    for (const Pass& pass : passes) {
      const Frame* frame = pass.frame;
      SCOPED_TRACE(frame->name);
      Canvas expected(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
      {
        Painter direct(expected, nullptr);
        frame->draw(direct);
      }
      Canvas actual(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
      memo.beginPass();
      {
        Painter binned(actual, &bins, &memo, handing == Handing::OneByOne ? nullptr : &batch);
        if (handing == Handing::InRuns) binned.drawInRuns();
        binned.setFacesNew(pass.facesNew);
        binned.alternateFacesNew(pass.alternation);
        frame->draw(binned);
      }
      bins.finish();
      EXPECT_TRUE(samePictures(actual, expected));
    }
  }
}

// Draws over the last frame's picture without clearing its depth, so the depth test needs it.
void overTheLastFrame(Painter& p) {
  p.raster().setState(flatState(false));
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> x(-20, kW + 20), y(-20, kH + 20), z(0, 1);
  for (int k = 0; k < 40; ++k) {
    const std::uint32_t c = colourOf(rng, false);
    const float depth = z(rng);
    p.triangle(at(x(rng), y(rng), depth, c), at(x(rng), y(rng), depth, c), at(x(rng), y(rng), depth, c));
  }
}

// Depth left for later is written when asked for, or drawn first where the next frame
// needs it; the colour is complete at once.
TEST_P(TiledDrawing, DepthLeftForLaterIsTheDepthOfDrawingAtOnce) {
  Canvas expected(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
  Canvas expectedNext(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
  {
    Painter direct(expected, nullptr);
    GetParam().draw(direct);
    Painter directNext(expectedNext, nullptr);
    GetParam().draw(directNext);
    overTheLastFrame(directNext);
  }
  raster::TileBins bins;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    core::setWorkerThreads(threads);
    Canvas actual(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
    {
      Painter binned(actual, &bins);
      GetParam().draw(binned);
      bins.finish(raster::TileBins::Depth::Later);
      EXPECT_EQ(actual.colorBytes, expected.colorBytes);
      bins.writeBackDepth();
      EXPECT_FALSE(bins.owesDepth());
      EXPECT_TRUE(samePictures(actual, expected));
    }
    Canvas next(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
    Painter binned(next, &bins);
    for (int frame = 0; frame < 2; ++frame) {
      GetParam().draw(binned);
      bins.finish(raster::TileBins::Depth::Later);
      if (frame == 0) continue;
      overTheLastFrame(binned);
      bins.finish(raster::TileBins::Depth::Later);
      bins.writeBackDepth();
    }
    // The second frame drew over the first one's picture; both give what drawing it twice gives.
    Canvas twice(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
    {
      Painter direct(twice, nullptr);
      GetParam().draw(direct);
      GetParam().draw(direct);
      overTheLastFrame(direct);
    }
    EXPECT_TRUE(samePictures(next, twice));
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, TiledDrawing, ::testing::ValuesIn(kFrames));

// A frame's depth is drawn again without its textures, which may be gone by then.
TEST(TileBins, DepthLeftForLaterNeedsNoTexture) {
  Canvas expected(kW, kH), actual(kW, kH);
  raster::TileBins bins;
  core::setWorkerThreads(3);
  for (Canvas* canvas : {&expected, &actual}) {
    const std::vector<std::uint32_t> texels = {0xFF102030, 0x80FFFFFF, 0xFF00FF00, 0x40FF0000};
    auto texture = std::make_unique<raster::Texture>(texels.data(), 2, 2);
    Painter p(*canvas, canvas == &actual ? &bins : nullptr);
    p.clear({0, 0, kW, kH}, 0x203040);
    raster::State s;
    s.cullBack = false;
    s.texture = texture.get();
    s.filter = raster::Filter::Linear;
    s.blend = true;
    p.raster().setState(s);
    p.triangle(at(-10, 5, 0.3f, 0xFFFFFFFF, 1, 0, 0), at(190, 20, 0.6f, 0xFFFFFFFF, 1, 3, 0),
               at(30, 150, 0.1f, 0x80FFFFFF, 1, 0, 3));
    bins.finish(raster::TileBins::Depth::Later);
    texture.reset();
    bins.writeBackDepth();
  }
  core::setWorkerThreads(0);
  EXPECT_TRUE(samePictures(actual, expected));
}

// Blended trilinear faces over the tiles right of x = 100 and below y = 40: far more work
// there than in the other tiles.
void heavyTextured(Painter& p, const raster::Texture& texture) {
  raster::State s;
  s.cullBack = false;
  s.texture = &texture;
  s.filter = raster::Filter::LinearMipLinear;
  s.blend = true;
  p.raster().setState(s);
  for (int k = 0; k < 40; ++k) {
    const float z = 0.1f + 0.02f * float(k), w = 1.0f + 0.05f * float(k);
    p.triangle(at(100, 40, z, 0xC0FFFFFF, w, 0, 0), at(260, 45.0f + float(k), z, 0xC0FFC0FF, w, 5, 0),
               at(95.0f + float(k), 180, z, 0x80FFFFFF, w, 0, 5));
  }
}

// The viewport reaches the target's right edge and ends across a band of the second row of
// tiles.
void heavyFrame(Painter& p, const raster::Texture& texture) {
  p.raster().setViewport({0, 0, kW, kH});
  p.clear({0, 0, kW, kH}, 0x203040);
  p.raster().setViewport({13, 9, kW - 13, 110});
  p.raster().setState(flatState(false));
  p.triangle(at(-10, -10, 0.5f, 0xFF306090), at(300, 20, 0.5f, 0xFF306090), at(20, 200, 0.5f, 0xFF306090));
  heavyTextured(p, texture);
}

// Tiles that take far longer than the others are cut into bands of rows, each drawn apart,
// once two passes have timed them; a frame drawn over the depth the last one left for later
// draws that depth again band by band.
TEST(TileBins, TilesCutIntoBandsGiveThePictureOfDrawingAtOnce) {
  std::vector<std::uint32_t> texels;
  for (std::uint32_t i = 0; i < 64 * 64; ++i) texels.push_back(0xFF000000u | (i * 2654435761u >> 8));
  const raster::Texture texture(texels.data(), 64, 64);
  Canvas expected(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
  Canvas expectedOver(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
  {
    Painter direct(expected, nullptr);
    heavyFrame(direct, texture);
    Painter over(expectedOver, nullptr);
    heavyFrame(over, texture);
    heavyTextured(over, texture);
  }
  raster::TileBins bins;
  int mostJobs = 0;
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    core::setWorkerThreads(threads);
    Canvas actual(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
    Painter binned(actual, &bins);
    for (int frame = 0; frame < 4; ++frame) {
      heavyFrame(binned, texture);
      bins.finish(raster::TileBins::Depth::Later);
      mostJobs = std::max(mostJobs, bins.jobsDrawn());
      EXPECT_EQ(actual.colorBytes, expected.colorBytes);
    }
    heavyTextured(binned, texture);
    bins.finish(raster::TileBins::Depth::Later);
    bins.writeBackDepth();
    EXPECT_TRUE(samePictures(actual, expectedOver));
  }
  core::setWorkerThreads(0);
  EXPECT_GT(mostJobs, 12) << "no tile was cut into bands";
}

// The same vertices under a state that sets them up differently: culled, then not; flat,
// then shaded; the whole target, then a viewport that cuts them.
TEST(SetupMemo, ReadsTheStateBesideTheVertices) {
  raster::State culled = flatState(false), shown = culled, shaded = culled;
  culled.cullBack = true;
  shaded.shade = raster::Shade::Gouraud;
  struct Case {
    raster::State state;
    raster::Rect viewport;
  };
  const Case cases[] = {{culled, {0, 0, kW, kH}},  {shown, {0, 0, kW, kH}},   {culled, {0, 0, kW, kH}},
                        {shaded, {0, 0, kW, kH}},  {shown, {20, 10, 90, 70}}, {shown, {0, 0, kW, kH}}};
  raster::TileBins bins;
  raster::SetupMemo memo;
  for (const Case& c : cases) {
    auto draw = [&](Painter& p) {
      p.raster().setViewport(c.viewport);
      p.raster().setState(c.state);
      // Counter-clockwise on screen, with a colour per corner.
      p.triangle(at(10, 10, 0.5f, 0xFFFF0000), at(30, 120, 0.5f, 0xFF00FF00), at(180, 20, 0.5f, 0xFF0000FF));
    };
    Canvas expected(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
    {
      Painter direct(expected, nullptr);
      draw(direct);
    }
    Canvas actual(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
    memo.beginPass();
    Painter binned(actual, &bins, &memo);
    draw(binned);
    bins.finish();
    EXPECT_TRUE(samePictures(actual, expected));
  }
}

// Faces drawn under a token are binned from what the last pass kept under it, with the
// state of this pass, only while the token, the set-up state and the state amid them stay
// the same; whatever else the pass does, its picture is that of drawing at once.
TEST(SetupMemo, FacesUnderATokenAreKeptOnlyWhileNothingChanges) {
  struct Pass {
    const char* name;
    std::uint64_t token;  // of the first group; the faces move with it
    raster::Rect viewport;
    raster::Shade shade;
    bool blend;
    raster::Fill fill;
    bool stateAmid;  // a change of state amid the first group's faces, when they are drawn
    bool kept;       // expected of the first group
  };
  const raster::Rect whole{0, 0, kW, kH}, cut{20, 10, 150, 100};
  using raster::Fill;
  using raster::Shade;
  const Pass passes[] = {
      {"first", 1, whole, Shade::Flat, false, Fill::Solid, false, false},
      {"still", 1, whole, Shade::Flat, false, Fill::Solid, false, true},
      {"blended", 1, whole, Shade::Flat, true, Fill::Solid, false, true},
      {"viewport", 1, cut, Shade::Flat, false, Fill::Solid, false, false},
      {"viewport kept", 1, cut, Shade::Flat, false, Fill::Solid, false, true},
      {"shaded", 1, cut, Shade::Gouraud, false, Fill::Solid, false, false},
      {"moved, state amid", 3, cut, Shade::Gouraud, false, Fill::Solid, true, false},
      {"after state amid", 3, cut, Shade::Gouraud, false, Fill::Solid, false, false},
      {"wireframe", 3, cut, Shade::Gouraud, false, Fill::Wireframe, false, false},
      {"solid again", 3, cut, Shade::Gouraud, false, Fill::Solid, false, false},
      {"still again", 3, cut, Shade::Gouraud, false, Fill::Solid, false, true},
  };
  core::setWorkerThreads(3);
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "batched" : "set up at once");
    raster::TileBins bins;
    raster::SetupMemo memo;
    raster::SetupBatch batch;
    for (const Pass& pass : passes) {
      SCOPED_TRACE(pass.name);
      bool firstKept = false;
      auto draw = [&](Painter& p) {
        p.clear(whole, 0x203040);
        p.raster().setViewport(pass.viewport);
        const auto shift = static_cast<float>(pass.token);
        for (int group = 0; group < 2; ++group) {
          raster::State state = flatState(group == 1 || pass.blend);
          state.shade = pass.shade;
          state.fill = pass.fill;
          p.raster().setState(state);
          const bool kept = p.raster().drawKeptFaces(pass.token + static_cast<std::uint64_t>(group));
          if (group == 0) firstKept = kept;
          std::mt19937 rng(static_cast<unsigned>(group + 7));
          std::uniform_real_distribution<float> x(-30, kW + 30), y(-30, kH + 30), z(0, 1);
          for (int k = 0; k < 30 && !kept; ++k) {
            if (pass.stateAmid && group == 0 && k == 15) state.cullBack = true, p.raster().setState(state);
            const std::uint32_t c = colourOf(rng, group == 1);
            const std::uint32_t c2 = colourOf(rng, group == 1);
            const float depth = z(rng);
            p.triangle(at(x(rng) + shift, y(rng), depth, c), at(x(rng) + shift, y(rng), depth, c2),
                       at(x(rng) + shift, y(rng), depth, c));
          }
          p.raster().endKeptFaces();
        }
      };
      Canvas expected(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
      {
        Painter direct(expected, nullptr);
        draw(direct);
      }
      Canvas actual(kW, kH, core::PixelFormat::Xrgb8888, 16, kSentinel);
      memo.beginPass();
      {
        Painter binned(actual, &bins, &memo, batched ? &batch : nullptr);
        draw(binned);
      }
      EXPECT_EQ(firstKept, pass.kept);
      bins.finish();
      EXPECT_TRUE(samePictures(actual, expected));
    }
  }
  core::setWorkerThreads(0);
}

// A place skipped in one pass is set up anew in the next, wherever it lies: before a face
// that is found, or at the end of the pass, where nothing is written for it.
TEST(SetupMemo, SkippedPlacesAreSetUpAnew) {
  struct Pass {
    const char* steps;   // a face per letter (its corners), '-' a skipped place
    const char* found;   // per letter, whether the memo had it: 'y' or 'n'
  };
  const Pass passes[] = {{"a---", "n"}, {"abc", "ynn"}, {"abc", "yyy"}, {"--c", "y"},
                         {"abc", "nny"}, {"a", "y"},    {"a-c", "yn"},  {"abcd", "ynyn"}};
  const raster::SetupKey key{0, 0, kW, kH, 16, 0, 0, 0, 0, 0};
  raster::SetupMemo memo;
  for (const Pass& pass : passes) {
    SCOPED_TRACE(pass.steps);
    memo.beginPass();
    const char* found = pass.found;
    for (const char* step = pass.steps; *step; ++step) {
      if (*step == '-') {
        memo.skip();
        continue;
      }
      const float f = static_cast<float>(*step - 'a');
      const raster::Vertex v0{f, 0, 0, 1, 1, 1, 1, 1, 0, 0}, v1{f, 9, 0, 1, 1, 1, 1, 1, 0, 0},
          v2{f + 9, 0, 0, 1, 1, 1, 1, 1, 0, 0};
      std::span<const raster::SetupMemo::Kept> kept;
      const bool had = memo.replay(v0, v1, v2, key, &kept);
      EXPECT_EQ(had, *found++ == 'y') << "face " << *step;
      if (had) {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].xBegin, *step - 'a');
      } else {
        memo.keep(raster::TriangleSetup{}, *step - 'a', 9);
      }
    }
  }
}

// Work kept for one target is drawn into it before the bins take another.
TEST(TileBins, ChangeOfTargetDrawsTheFirstTargetsWork) {
  Canvas firstExpected(kW, kH), secondExpected(kW, kH);
  {
    Painter a(firstExpected, nullptr);
    acrossTileBorders(a);
    Painter b(secondExpected, nullptr);
    oneHugeTriangle(b);
  }
  Canvas first(kW, kH), second(kW, kH);
  raster::TileBins bins;
  Painter a(first, &bins);
  acrossTileBorders(a);
  Painter b(second, &bins);
  EXPECT_TRUE(samePictures(first, firstExpected));
  oneHugeTriangle(b);
  bins.finish();
  EXPECT_TRUE(samePictures(first, firstExpected));
  EXPECT_TRUE(samePictures(second, secondExpected));
}

// The third of three equal frames finds all the storage it needs: on one thread, where the
// tiles are drawn by the caller too, and on four, where the caller bins and hands out tiles;
// with its faces looked up in the memo, or new and set up in a batch.
TEST(TileBins, SteadyFramesAllocateNothing) {
  Canvas canvas(kW, kH);
  raster::TileBins bins;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    core::setWorkerThreads(threads);
    for (const bool batched : {false, true}) {
      SCOPED_TRACE(batched ? "batched" : "set up at once");
      raster::SetupMemo memo;
      raster::SetupBatch batch;
      int allocations = 0;
      // Two passes fill the memo's two halves; the third finds their storage.
      for (int frame = 0; frame < 3; ++frame) {
        memo.beginPass();
        Painter p(canvas, &bins, &memo, batched ? &batch : nullptr);
        p.raster().setFacesNew(batched);
        allocation_count::start();
        manyTinyTriangles(p);
        linesAndPoints(p);
        p.raster().binWaiting();
        bins.finish();
        allocations = allocation_count::stop();
      }
      EXPECT_EQ(allocations, 0);
    }
  }
  core::setWorkerThreads(0);
}

}  // namespace
