// Rasterizer throughput: fill rate on screen-sized quads and triangle rate on a mesh of
// small triangles, for Gouraud, trilinear-textured and blended faces, at three sizes and
// into XRGB, 565 and 888 targets.
//
//   raster_bench --benchmark_filter=Floor   Mpixel/s of clearing colour and depth: the memory floor
//   raster_bench --benchmark_filter=^fill   Mpixel/s on two screen-covering triangles
//   raster_bench --benchmark_filter=^mesh   triangles/s on a grid of ~100-pixel triangles
//   raster_bench --benchmark_filter=^narrow triangles/s on a grid of 3-pixel-wide slivers
//   raster_bench --benchmark_filter=^binning triangles/s set up and binned by one thread
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/core/workers.h"
#include "platform/raster/primitives.h"
#include "platform/raster/raster.h"
#include "platform/raster/setup_batch.h"
#include "platform/raster/tiles.h"

namespace {

enum class Mode { Gouraud, Trilinear, Blended };

struct Target {
  Target(int w, int h, core::PixelFormat format)
      : color(std::size_t(w) * std::size_t(h) * std::size_t(core::bytesPerPixel(format))),
        depth(std::size_t(w) * std::size_t(h) * 2) {
    colorBuffer = {color.data(), w, h, w * core::bytesPerPixel(format), format};
    depthBuffer = {depth.data(), w, h, w * 2, 16};
  }
  std::vector<std::uint8_t> color, depth;
  core::PixelBuffer colorBuffer;
  core::DepthBuffer depthBuffer;
};

const raster::Texture& benchTexture() {
  static const std::vector<std::uint32_t> texels = [] {
    std::vector<std::uint32_t> t;
    for (int j = 0; j < 256; ++j)
      for (int i = 0; i < 256; ++i)
        t.push_back(0xFF000000u | std::uint32_t(i) << 16 | std::uint32_t(j) << 8 |
                    std::uint32_t(((i / 16 + j / 16) & 1) * 255));
    return t;
  }();
  static const raster::Texture texture(texels.data(), 256, 256);
  return texture;
}

raster::State stateFor(Mode mode, core::PixelFormat format) {
  raster::State s;
  s.dither = format == core::PixelFormat::Rgb565;
  if (mode == Mode::Trilinear) {
    s.texture = &benchTexture();
    s.filter = raster::Filter::LinearMipLinear;
  }
  if (mode == Mode::Blended) {
    s.blend = true;
    s.depthWrite = false;
  }
  return s;
}

// A vertex at pixel (x, y) with W varying across the screen, so interpolation is
// perspective-correct work and the mip level changes over the quad.
raster::Vertex vertex(float x, float y, float w, float width, float height, float alpha) {
  float u = x / width * 4, v = y / height * 4;
  return {x * w, y * w, 0.5f * w, w, u / 4, v / 4, 1 - u / 4, alpha, u, v};
}

constexpr core::PixelFormat kFormats[] = {core::PixelFormat::Xrgb8888, core::PixelFormat::Rgb565,
                                          core::PixelFormat::Rgb888};
constexpr const char* kFormatNames[] = {"xrgb", "565", "888"};

core::PixelFormat formatOf(int index) { return kFormats[index]; }

// The instruction set the fill routines run with, in the context lines above the figures.
const bool kTargetNamed = (benchmark::AddCustomContext("vector target", raster::vectorTarget()), true);

void setLabel(benchmark::State& state, Mode mode) {
  const char* modes[] = {"gouraud", "trilinear", "blended"};
  state.SetLabel(std::string(modes[int(mode)]) + " " + kFormatNames[state.range(2)]);
}

// Clearing colour and depth: what writing every pixel once costs, the figure the fills are
// measured against.
void memoryFloor(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const core::PixelFormat format = formatOf(int(state.range(2)));
  Target target(w, h, format);
  const raster::Rect all{0, 0, w, h};
  for (auto _ : state) {
    raster::clearColor(target.colorBuffer, all, 0x203040);
    raster::clearDepth(target.depthBuffer, all);
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(std::string("clear ") + kFormatNames[state.range(2)]);
}

// Two triangles covering the whole target: the cost is almost all per pixel.
void fill(benchmark::State& state, Mode mode) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const core::PixelFormat format = formatOf(int(state.range(2)));
  Target target(w, h, format);
  raster::Rasterizer r;
  r.setTarget(target.colorBuffer, &target.depthBuffer);
  r.setState(stateFor(mode, format));
  const float fw = float(w), fh = float(h);
  const float alpha = mode == Mode::Blended ? 0.5f : 1.0f;
  raster::Vertex v[4] = {vertex(0, 0, 1, fw, fh, alpha), vertex(fw, 0, 2, fw, fh, alpha),
                         vertex(fw, fh, 3, fw, fh, alpha), vertex(0, fh, 1.5f, fw, fh, alpha)};
  std::uint32_t quad[4] = {0, 1, 2, 3};
  const raster::Rect all{0, 0, w, h};
  for (auto _ : state) {
    raster::clearDepth(target.depthBuffer, all);
    r.drawPolygon(v, quad, 4);
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  setLabel(state, mode);
}

// A grid of cells, two triangles each: 14x14 (~100 pixels per triangle) or 3x40 (slivers
// of ~60 pixels, at most 3 in a row); set-up and edge walking weigh as much as the pixels.
void meshOf(benchmark::State& state, Mode mode, float cellWidth, float cellHeight) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const core::PixelFormat format = formatOf(int(state.range(2)));
  Target target(w, h, format);
  raster::Rasterizer r;
  r.setTarget(target.colorBuffer, &target.depthBuffer);
  r.setState(stateFor(mode, format));
  const int cols = int(float(w) / cellWidth), rows = int(float(h) / cellHeight);
  const float alpha = mode == Mode::Blended ? 0.5f : 1.0f;
  std::vector<raster::Vertex> vertices;
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i)
      vertices.push_back(vertex(float(i) * cellWidth + 0.3f, float(j) * cellHeight + 0.6f,
                                1 + 0.5f * float(i) / float(cols), float(w), float(h), alpha));
  std::vector<std::uint32_t> indices;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      std::uint32_t a = std::uint32_t(j * (cols + 1) + i), b = a + 1, c = a + std::uint32_t(cols) + 2,
                    d = a + std::uint32_t(cols) + 1;
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  const int triangles = int(indices.size() / 3);
  const raster::Rect all{0, 0, w, h};
  for (auto _ : state) {
    raster::clearDepth(target.depthBuffer, all);
    r.drawTriangles(vertices.data(), indices.data(), triangles);
    benchmark::ClobberMemory();
  }
  state.counters["Mtri/s"] = benchmark::Counter(double(triangles) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(cols) * cellWidth * double(rows) * cellHeight * double(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
  setLabel(state, mode);
}

// The grid of ~100-pixel trilinear triangles binned by screen tile on one thread, the tiles'
// drawing left out: set up in runs of 128 as a turning camera's lighting hands them over
// (`new`), or their set-ups kept and binned again as a still camera's are (`kept`).
void binning(benchmark::State& state, bool kept) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Target target(w, h, core::PixelFormat::Xrgb8888);
  core::setWorkerThreads(1);
  raster::TileBins bins;
  bins.setTarget(target.colorBuffer, &target.depthBuffer);
  raster::Rasterizer r(&bins);
  r.setTarget(target.colorBuffer, &target.depthBuffer);
  r.setState(stateFor(Mode::Trilinear, core::PixelFormat::Xrgb8888));
  const raster::Rasterizer::RunState runState = r.runState();
  constexpr float kCell = 14;
  const int cols = int(float(w) / kCell), rows = int(float(h) / kCell);
  auto at = [&](int i, int j) {
    return vertex(float(i) * kCell + 0.3f, float(j) * kCell + 0.6f, 1 + 0.5f * float(i) / float(cols), float(w),
                  float(h), 1);
  };
  std::vector<raster::Vertex> corners;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i)
      corners.insert(corners.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
  const auto triangles = static_cast<std::uint32_t>(corners.size() / 3);
  const std::vector<std::uint32_t> faceCounts(triangles, 3);
  constexpr std::uint32_t kRunFaces = 128;
  std::vector<raster::Rasterizer::FaceRun> runs;
  for (std::uint32_t f = 0; f < triangles; f += kRunFaces)
    runs.push_back({&runState, corners.data() + 3 * f, faceCounts.data() + f, std::min(kRunFaces, triangles - f)});
  std::vector<raster::PlacedTriangle> setUps;
  for (std::uint32_t t = 0; t < triangles; ++t) {
    raster::TrianglePieces pieces;
    const int n = raster::setUpTriangle(runState.key, corners[3 * t], corners[3 * t + 1], corners[3 * t + 2], pieces.data());
    setUps.insert(setUps.end(), pieces.first(n).begin(), pieces.first(n).end());
  }
  raster::SetupBatch batch;
  for (auto _ : state) {
    if (kept) {
      batch.addSetUp(runState.binned, setUps);
      batch.binAll(bins);
    } else {
      r.drawFaceRuns(runs.data(), static_cast<int>(runs.size()), [](int) {});
    }
    state.PauseTiming();
    bins.finish();
    state.ResumeTiming();
  }
  core::setWorkerThreads(0);
  state.counters["Mtri/s"] = benchmark::Counter(double(triangles) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
  state.SetLabel(kept ? "kept trilinear xrgb" : "new trilinear xrgb");
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int format : {0, 1, 2})
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1024, 768}, std::pair{1920, 1080}})
      b->Args({w, h, format});
  b->ArgNames({"w", "h", "format"});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(memoryFloor)->Apply(sizes);
BENCHMARK_CAPTURE(fill, gouraud, Mode::Gouraud)->Apply(sizes);
BENCHMARK_CAPTURE(fill, trilinear, Mode::Trilinear)->Apply(sizes);
BENCHMARK_CAPTURE(fill, blended, Mode::Blended)->Apply(sizes);
void mesh(benchmark::State& state, Mode mode) { meshOf(state, mode, 14, 14); }
void narrow(benchmark::State& state, Mode mode) { meshOf(state, mode, 3, 40); }

BENCHMARK_CAPTURE(mesh, gouraud, Mode::Gouraud)->Apply(sizes);
BENCHMARK_CAPTURE(mesh, trilinear, Mode::Trilinear)->Apply(sizes);
BENCHMARK_CAPTURE(mesh, blended, Mode::Blended)->Apply(sizes);
BENCHMARK_CAPTURE(narrow, gouraud, Mode::Gouraud)->Apply(sizes);
BENCHMARK_CAPTURE(narrow, trilinear, Mode::Trilinear)->Apply(sizes);
BENCHMARK_CAPTURE(narrow, blended, Mode::Blended)->Apply(sizes);
BENCHMARK_CAPTURE(binning, new, false)->Args({1024, 768})->Args({1920, 1080})->ArgNames({"w", "h"});
BENCHMARK_CAPTURE(binning, kept, true)->Args({1024, 768})->Args({1920, 1080})->ArgNames({"w", "h"});

}  // namespace
