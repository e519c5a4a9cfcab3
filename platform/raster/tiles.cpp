// Binning by screen tile, and drawing the tiles.
#include "platform/raster/tiles.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/workers.h"

namespace raster {

namespace {

// [x0, x1) x [y0, y1), half-open.
struct Box {
  int x0, y0, x1, y1;
};

Box boxOf(const Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

Box intersect(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Rect rectOf(const Box& b) { return {b.x0, b.y0, std::max(0, b.x1 - b.x0), std::max(0, b.y1 - b.y0)}; }

// The largest value an edge function takes on the pixel centres of `box` (inside the
// triangle's rows): at the corner the edge's gradient points to.
std::int64_t edgeMaximum(const Edge& e, int firstRow, const Box& box) {
  const std::int64_t column = e.a > 0 ? box.x1 - 1 : box.x0;
  const std::int64_t row = e.cStep > 0 ? box.y1 - 1 : box.y0;
  return e.a * (column * kSubpixelOne + kSubpixelHalf) + e.c + e.cStep * (row - firstRow);
}

// A tile that starts with a clear of all of it, colour or depth, is drawn in this thread's
// copy, which stays in the core's own cache, and copied out once at the end: the target's
// memory is written once a frame instead of read for ownership, cleared and drawn over.
struct TileCopy {
  static constexpr int kMaxCellBytes = 4;
  alignas(64) std::uint8_t color[TileBins::kTileSize * TileBins::kTileSize * kMaxCellBytes];
  alignas(64) std::uint8_t depth[TileBins::kTileSize * TileBins::kTileSize * kMaxCellBytes];
};
thread_local TileCopy tileCopy;

constexpr int kCopyPitchCells = TileBins::kTileSize;

// Rows of 16-byte blocks go out with streaming stores, when `stream`: the target's lines
// are written whole, so they need not be fetched first (the cache misses of the old clears
// were that fetch). `from` rows start 16-byte aligned.
void copyRow(const std::uint8_t* from, std::uint8_t* to, std::size_t bytes, bool stream) {
#if defined(__SSE2__)
  if (stream && (reinterpret_cast<std::uintptr_t>(to) & 15) == 0 && bytes % 16 == 0) {
    for (std::size_t i = 0; i < bytes; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
    return;
  }
#endif
  std::memcpy(to, from, bytes);
}

// The box from the tile copy `from`, which starts at its corner, into `to` at its place;
// with `oneRow`, the copy's first row into every row of the box.
void copyOut(const std::uint8_t* from, std::uint8_t* to, int toPitch, const Box& box, int cellBytes, bool oneRow,
             bool stream) {
  const auto rowBytes = static_cast<std::size_t>(box.x1 - box.x0) * static_cast<std::size_t>(cellBytes);
  const std::ptrdiff_t fromPitch = oneRow ? 0 : kCopyPitchCells * cellBytes;
  to += static_cast<std::ptrdiff_t>(box.y0) * toPitch + static_cast<std::ptrdiff_t>(box.x0) * cellBytes;
  for (int y = 0; y < box.y1 - box.y0; ++y)
    copyRow(from + y * fromPitch, to + static_cast<std::ptrdiff_t>(y) * toPitch, rowBytes, stream);
#if defined(__SSE2__)
  if (stream) _mm_sfence();  // streamed stores are seen by the threads that read the target next
#endif
}

// 16-bit colour goes out with plain stores: the frame the present then widens is read from
// the cache. Streamed, every scene drew 6 to 17% fewer frames at 16 bits (1024x768 and
// 1920x1080, the camera turning); at 24 and 32 bits streaming kept the texture scene 2 to 3%
// ahead and cost the light scenes up to 12%.
constexpr bool streamsColor(int cellBytes) { return cellBytes != 2; }

bool covers(const Rect& rect, const Box& box) {
  const Box b = intersect(boxOf(rect), box);
  return b.x0 == box.x0 && b.y0 == box.y0 && b.x1 == box.x1 && b.y1 == box.y1;
}

// Whether a clear of `rect` is of all of the tile's cells, of colour or of depth.
bool clearsAll(const Rect& rect, bool color, const Box& tile, const DepthBuffer& depth) {
  return covers(rect, tile) && (color || (tile.x1 <= depth.width && tile.y1 <= depth.height));
}

}  // namespace

void TileBins::setTarget(const core::PixelBuffer& color, const DepthBuffer* depth) {
  const DepthBuffer d = depth ? *depth : DepthBuffer{};
  const bool sameDepth = color.width == color_.width && color.height == color_.height &&
                         color.format == color_.format && d.bits == depth_.bits && d.width == depth_.width &&
                         d.height == depth_.height && d.pitch == depth_.pitch && d.bitDepth == depth_.bitDepth &&
                         depthCellBytes(d) == depthCellBytes(depth_);
  if (sameDepth && color.pixels == color_.pixels && color.pitch == color_.pitch) return;
  // Only the colour memory moved (a flip): the depth owed is still the target's.
  finish(sameDepth ? Depth::Later : Depth::Now);
  color_ = color;
  depth_ = d;
  const int across = (color.width + kTileSize - 1) / kTileSize, down = (color.height + kTileSize - 1) / kTileSize;
  const auto tiles = static_cast<std::size_t>(across) * static_cast<std::size_t>(down);
  // The costs kept are of other tiles.
  if (across != tilesAcross_ || down != tilesDown_) {
    tileCosts_.assign(tiles, 0.0f);
    tileTimes_.assign(tiles, 0.0f);
    jobs_.reserve(tiles * (kTileSize / kBandRows));
  }
  tilesAcross_ = across, tilesDown_ = down;
  if (work_.bins.size() < tiles) work_.bins.resize(tiles);
}

Rect TileBins::tileRect(int tile) const {
  const int x = tile % tilesAcross_ * kTileSize, y = tile / tilesAcross_ * kTileSize;
  return {x, y, std::min(kTileSize, color_.width - x), std::min(kTileSize, color_.height - y)};
}

void TileBins::add(int tile, Kind kind, std::uint32_t index) {
  work_.bins[static_cast<std::size_t>(tile)].push_back((static_cast<std::uint32_t>(kind) << kKindShift) | index);
  ++work_.entryCount;
}

void TileBins::addToTiles(Kind kind, std::uint32_t index, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, color_.width), y1 = std::min(y1, color_.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int ty = y0 / kTileSize; ty <= (y1 - 1) / kTileSize; ++ty)
    for (int tx = x0 / kTileSize; tx <= (x1 - 1) / kTileSize; ++tx) add(ty * tilesAcross_ + tx, kind, index);
}

void TileBins::addClear(const Clear& clear) {
  if (!color_.pixels) return;
  assert(work_.clears.size() <= kIndexMask);
  work_.clears.push_back(clear);
  const Box b = boxOf(clear.rect);
  addToTiles(kClear, static_cast<std::uint32_t>(work_.clears.size() - 1), b.x0, b.y0, b.x1, b.y1);
}

void TileBins::clearColor(const Rect& rect, std::uint32_t rgb) { addClear({rect, rgb, true}); }

void TileBins::clearDepth(const Rect& rect) {
  if (depth_.bits) addClear({rect, 0, false});
}

std::uint32_t TileBins::addState(const DrawState& state) {
  assert(state.context.color.pixels == color_.pixels && state.context.depth.bits == depth_.bits);
  work_.states.push_back(state);
  return static_cast<std::uint32_t>(work_.states.size() - 1);
}

template <class Inside>
bool TileBins::forEachTileOf(const TriangleSetup& setup, int xBegin, int xEnd, Inside&& inside) const {
  const Box bounds = intersect({xBegin, setup.yBegin, xEnd, setup.yEnd}, {0, 0, color_.width, color_.height});
  if (bounds.x0 >= bounds.x1 || bounds.y0 >= bounds.y1) return false;
  const int tx0 = bounds.x0 / kTileSize, tx1 = (bounds.x1 - 1) / kTileSize;
  const int ty0 = bounds.y0 / kTileSize, ty1 = (bounds.y1 - 1) / kTileSize;
  // Inside one tile the edge tests could only leave out a triangle that covers no pixel
  // centre, which draws nothing there anyway.
  if (tx0 == tx1 && ty0 == ty1) {
    inside(ty0 * tilesAcross_ + tx0);
    return true;
  }
  for (int ty = ty0; ty <= ty1; ++ty) {
    for (int tx = tx0; tx <= tx1; ++tx) {
      const Box tile = intersect(
          bounds, {tx * kTileSize, ty * kTileSize, (tx + 1) * kTileSize, (ty + 1) * kTileSize});
      // A tile wholly outside one edge has nothing of the triangle.
      bool outside = false;
      for (const Edge& e : setup.edges) outside |= edgeMaximum(e, setup.yBegin, tile) < 0;
      if (!outside) inside(ty * tilesAcross_ + tx);
    }
  }
  return true;
}

void TileBins::addTriangle(std::uint32_t state, const TriangleSetup& setup, int xBegin, int xEnd) {
  const auto index = static_cast<std::uint32_t>(work_.triangles.size());
  assert(index <= kIndexMask);
  if (forEachTileOf(setup, xBegin, xEnd, [&](int tile) { add(tile, kTriangle, index); }))
    work_.triangles.emplace_back(state, setup);
}

std::uint32_t TileBins::beginRuns(int count) {
  const auto tiles = static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown_);
  const auto runs = static_cast<std::uint32_t>(count);
  // A whole number of cache lines a run.
  constexpr std::size_t kLineWords = 64 / sizeof(std::uint64_t);
  const auto words = static_cast<std::uint32_t>((tiles + 64 * kLineWords - 1) / (64 * kLineWords) * kLineWords);
  const RunSpan span{static_cast<std::uint32_t>(work_.runCount), runs, words, work_.runMasks.size()};
  work_.runCount += runs;
  if (work_.runs.size() < work_.runCount) work_.runs.resize(work_.runCount);
  work_.runMasks.resize(span.firstMask + std::size_t{runs} * words, 0);
  assert(work_.runSpans.size() <= kIndexMask);
  work_.runSpans.push_back(span);
  return static_cast<std::uint32_t>(work_.runSpans.size() - 1);
}

TileBins::Run& TileBins::startRun(std::uint32_t span, int index) {
  Run& run = work_.runs[work_.runSpans[span].firstRun + static_cast<std::uint32_t>(index)];
  run.triangles.clear();
  run.pieces.clear();
  return run;
}

void TileBins::addToRun(Run& run, std::uint32_t state, const TriangleSetup& setup, int xBegin, int xEnd) const {
  const auto index = static_cast<std::uint32_t>(run.triangles.size());
  auto inside = [&](int tile) { run.pieces.push_back({static_cast<std::uint32_t>(tile), index}); };
  if (forEachTileOf(setup, xBegin, xEnd, inside))
    run.triangles.emplace_back(state, setup);
}

// The pieces sorted by tile, keeping their order within a tile; the run's mask marks
// every tile it has something in.
void TileBins::closeRun(Run& run, std::uint32_t span, int index) {
  const auto tiles = static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown_);
  const RunSpan& s = work_.runSpans[span];
  std::uint64_t* mask = work_.runMasks.data() + s.firstMask + std::size_t{s.words} * static_cast<std::uint32_t>(index);
  run.starts.assign(tiles + 2, 0);
  for (const Run::Piece& p : run.pieces) {
    ++run.starts[p.tile + 2];
    mask[p.tile / 64] |= std::uint64_t{1} << (p.tile % 64);
  }
  for (std::size_t t = 2; t < tiles + 2; ++t) run.starts[t] += run.starts[t - 1];
  run.entries.resize(run.pieces.size());
  for (const Run::Piece& p : run.pieces) run.entries[run.starts[p.tile + 1]++] = p.triangle;
}

void TileBins::endRuns(std::uint32_t span) {
  const RunSpan& s = work_.runSpans[span];
  const auto tiles = static_cast<std::uint32_t>(tilesAcross_ * tilesDown_);
  const std::uint64_t* masks = work_.runMasks.data() + s.firstMask;
  for (std::uint32_t w = 0; w * 64 < tiles; ++w) {
    std::uint64_t any = 0;
    for (std::uint32_t r = 0; r < s.count; ++r) any |= masks[std::size_t{r} * s.words + w];
    for (; any; any &= any - 1) add(static_cast<int>(w * 64 + static_cast<std::uint32_t>(std::countr_zero(any))), kRuns, span);
  }
}

void TileBins::addLine(std::uint32_t state, const LineSetup& line) {
  const auto index = static_cast<std::uint32_t>(work_.lines.size());
  assert(index <= kIndexMask);
  work_.lines.push_back({state, line});
  // Every pixel the walk can reach, one more either way for the rounding of the ends.
  const float x0 = std::min(line.from.x, line.to.x), x1 = std::max(line.from.x, line.to.x);
  const float y0 = std::min(line.from.y, line.to.y), y1 = std::max(line.from.y, line.to.y);
  auto pixel = [](float p) { return static_cast<int>(std::clamp(p, -1.0e6f, 1.0e6f)); };
  addToTiles(kLine, index, pixel(x0) - 1, pixel(y0) - 1, pixel(x1) + 2, pixel(y1) + 2);
}

void TileBins::addPoint(std::uint32_t state, const PointSetup& point) {
  const auto index = static_cast<std::uint32_t>(work_.points.size());
  assert(index <= kIndexMask);
  work_.points.push_back({state, point});
  addToTiles(kPoint, index, point.x, point.y, point.x + 1, point.y + 1);
}

void TileBins::Work::clear() {
  for (auto& bin : bins) bin.clear();
  entryCount = 0;
  states.clear();
  clears.clear();
  triangles.clear();
  lines.clear();
  points.clear();
  runCount = 0;
  runSpans.clear();
  runMasks.clear();
}

void TileBins::leadingClears(const Work& work, int tile, bool* color, bool* depth) const {
  const Box box = boxOf(tileRect(tile));
  *color = *depth = false;
  for (const std::uint32_t entry : work.bins[static_cast<std::size_t>(tile)]) {
    if (static_cast<Kind>(entry >> kKindShift) != kClear) break;
    const Clear& c = work.clears[entry & kIndexMask];
    (c.color ? *color : *depth) |= clearsAll(c.rect, c.color, box, depth_);
  }
}

bool TileBins::uniformClears(const Work& work, int tile) const {
  const Box box = boxOf(tileRect(tile));
  const Clear* last[2] = {nullptr, nullptr};  // of depth, of colour
  for (const std::uint32_t entry : work.bins[static_cast<std::size_t>(tile)]) {
    if (static_cast<Kind>(entry >> kKindShift) != kClear) return false;
    const Clear& c = work.clears[entry & kIndexMask];
    last[c.color] = &c;
  }
  return std::all_of(std::begin(last), std::end(last),
                     [&](const Clear* c) { return !c || clearsAll(c->rect, c->color, box, depth_); });
}

bool TileBins::drawTile(const Work& work, const Job& job, bool keepDepth, bool depthOnly) const {
  const Rect area = tileRect(job.tile);
  const Box box = {area.x, job.rowBegin, area.x + area.width, job.rowEnd};
  // Of the whole tile, so that every band of it draws the same way.
  bool colorCleared, depthCleared;
  leadingClears(work, job.tile, &colorCleared, &depthCleared);
  // Rows all alike are drawn once in the copy and that row copied down the box: the empty
  // background tiles of a frame are most of its tiles.
  const bool oneRow = uniformClears(work, job.tile);
  const Box drawn = {box.x0, box.y0, box.x1, oneRow ? box.y0 + 1 : box.y1};
  core::PixelBuffer color = color_;
  DepthBuffer depth = depth_;
  FillContext::Origin colorOrigin, depthOrigin;
  const int colorBytes = core::bytesPerPixel(color_.format), depthBytes = depthCellBytes(depth_);
  const int boxWidth = box.x1 - box.x0, rowsDrawn = drawn.y1 - drawn.y0;
  // Drawn again for its depth, the colour goes to the copy and stays there.
  if (colorCleared || depthOnly) {
    color.pixels = tileCopy.color;
    color.width = boxWidth, color.height = rowsDrawn, color.pitch = kCopyPitchCells * colorBytes;
    colorOrigin = {box.x0, box.y0};
  }
  if (depthCleared) {
    depth.bits = tileCopy.depth;
    depth.width = boxWidth, depth.height = rowsDrawn, depth.pitch = kCopyPitchCells * depthBytes;
    depthOrigin = {box.x0, box.y0};
  }
  // A clear's rectangle in the cells of a view that starts at `origin`.
  auto inView = [&](const Rect& rect, FillContext::Origin origin) {
    const Rect r = rectOf(intersect(boxOf(rect), drawn));
    return Rect{r.x - origin.x, r.y - origin.y, r.width, r.height};
  };

  FillContext clipped;
  std::uint32_t current = std::numeric_limits<std::uint32_t>::max();
  const DrawState* state = nullptr;
  DrawState depthState;
  auto use = [&](std::uint32_t s) {
    if (s == current) return;
    current = s;
    state = &work.states[s];
    if (depthOnly) {
      // Depth is the same whatever the colour; textures may be gone by now.
      depthState = *state;
      depthState.fill = depthFill_;
      depthState.context.texture = nullptr;
      state = &depthState;
    }
    clipped = state->context;
    clipped.color = color;
    clipped.colorOrigin = colorOrigin;
    if (clipped.depth.bits) clipped.depth = depth, clipped.depthOrigin = depthOrigin;
    const Box clip = intersect({clipped.clipX0, clipped.clipY0, clipped.clipX1, clipped.clipY1}, box);
    clipped.clipX0 = clip.x0, clipped.clipY0 = clip.y0;
    clipped.clipX1 = std::max(clip.x0, clip.x1), clipped.clipY1 = std::max(clip.y0, clip.y1);
  };
  auto triangle = [&](const Stated<TriangleSetup>& t) {
    if (t.setup.yEnd <= box.y0 || t.setup.yBegin >= box.y1) return;  // in another band
    use(t.state);
    state->fill(clipped, t.setup);
  };
  const auto tile = static_cast<std::size_t>(job.tile);
  for (const std::uint32_t entry : work.bins[tile]) {
    const std::uint32_t index = entry & kIndexMask;
    switch (static_cast<Kind>(entry >> kKindShift)) {
      case kClear: {
        const Clear& c = work.clears[index];
        if (c.color) raster::clearColor(color, inView(c.rect, colorOrigin), c.rgb);
        else raster::clearDepth(depth, inView(c.rect, depthOrigin));
        break;
      }
      case kTriangle: triangle(work.triangles[index]); break;
      case kRuns: {
        const RunSpan& span = work.runSpans[index];
        const std::uint64_t* mask = work.runMasks.data() + span.firstMask + tile / 64;
        const std::uint64_t bit = std::uint64_t{1} << (tile % 64);
        for (std::uint32_t r = 0; r < span.count; ++r, mask += span.words) {
          if (!(*mask & bit)) continue;
          const Run& run = work.runs[span.firstRun + r];
          for (std::uint32_t k = run.starts[tile]; k < run.starts[tile + 1]; ++k) triangle(run.triangles[run.entries[k]]);
        }
        break;
      }
      case kLine: {
        const auto& l = work.lines[index];
        use(l.state);
        drawLineSetup(*state, clipped, l.setup);
        break;
      }
      case kPoint: {
        const auto& p = work.points[index];
        use(p.state);
        drawPointSetup(*state, clipped, p.setup);
        break;
      }
    }
  }
  if (colorCleared && !depthOnly)
    copyOut(color.pixels, color_.pixels, color_.pitch, box, colorBytes, oneRow, streamsColor(colorBytes));
  if (!depthCleared) return false;
  if (keepDepth) return true;
  copyOut(depth.bits, depth_.bits, depth_.pitch, box, depthBytes, oneRow, true);
  return false;
}

int TileBins::planJobs() {
  const int tiles = tilesAcross_ * tilesDown_;
  auto hasWork = [&](int tile) {
    const auto t = static_cast<std::size_t>(tile);
    return !work_.bins[t].empty() || (owing_ && owedTiles_[t]);
  };
  auto costOf = [&](int tile) { return tileCosts_[static_cast<std::size_t>(tile)]; };
  float total = 0;
  for (int tile = 0; tile < tiles; ++tile)
    if (hasWork(tile)) total += costOf(tile);
  // The pass takes at least as long as its longest job: a tile that took more than half of
  // a thread's share is cut into bands about that long.
  const int threads = core::workerThreads();
  const float share = total / static_cast<float>(threads), longest = share / 2;
  auto addJobs = [&](int tile) {
    const Rect r = tileRect(tile);
    const float cost = costOf(tile);
    const int bandsAtMost = (r.height + kBandRows - 1) / kBandRows;
    const int bands =
        threads > 1 && cost > longest ? std::min(bandsAtMost, static_cast<int>(std::ceil(cost / longest))) : 1;
    const int rows = (bandsAtMost + bands - 1) / bands * kBandRows;
    for (int y = r.y; y < r.y + r.height; y += rows) {
      const int end = std::min(y + rows, r.y + r.height);
      jobs_.push_back({tile, y, end, cost * static_cast<float>(end - y) / static_cast<float>(r.height)});
    }
  };
  // Heavy tiles' jobs first, heaviest first; the light ones after them in tile order, so
  // that a still picture gives each the same thread frame after frame.
  auto heavy = [&](int tile) { return costOf(tile) > share / 8; };
  jobs_.clear();
  for (const bool heavyFirst : {true, false})
    for (int tile = 0; tile < tiles; ++tile)
      if (hasWork(tile) && heavy(tile) == heavyFirst) addJobs(tile);
  const auto light = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return !heavy(j.tile); });
  std::sort(jobs_.begin(), light, [](const Job& a, const Job& b) { return a.cost > b.cost; });
  return static_cast<int>(light - jobs_.begin());
}

void TileBins::finish(Depth depth) {
  const bool drawing = work_.entryCount != 0 || !work_.states.empty() || !work_.clears.empty();
  if (!drawing && (!owing_ || depth == Depth::Later)) return;
  const bool keepDepth = depth == Depth::Later && depth_.bits;
  const auto tiles = static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown_);
  nextOwedTiles_.assign(tiles, 0);
  const int heavyJobs = planJobs();
  core::parallelFor(
      static_cast<int>(jobs_.size()),
      [&](int i) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Job& job = jobs_[static_cast<std::size_t>(i)];
        const auto t = static_cast<std::size_t>(job.tile);
        if (owing_ && owedTiles_[t]) {
          bool colorCleared, depthCleared;
          leadingClears(work_, job.tile, &colorCleared, &depthCleared);
          if (!depthCleared) drawTile(owed_, job, false, true);
        }
        if (!work_.bins[t].empty()) {
          const bool owes = drawTile(work_, job, keepDepth, false);
          if (job.rowBegin == tileRect(job.tile).y) nextOwedTiles_[t] = owes;  // the same in every band
        }
        job.cost = std::chrono::duration<float, std::micro>(Clock::now() - start).count();
      },
      heavyJobs);
  std::fill(tileCosts_.begin(), tileCosts_.end(), 0.0f);
  for (const Job& j : jobs_) tileCosts_[static_cast<std::size_t>(j.tile)] += j.cost;
  for (std::size_t t = 0; t < tiles; ++t) {
    const float time = tileCosts_[t];
    tileCosts_[t] = std::min(time, tileTimes_[t]);
    tileTimes_[t] = time;
  }
  owing_ = std::find(nextOwedTiles_.begin(), nextOwedTiles_.end(), 1) != nextOwedTiles_.end();
  if (owing_) {
    std::swap(work_, owed_);
    std::swap(owedTiles_, nextOwedTiles_);
    if (work_.bins.size() < tiles) work_.bins.resize(tiles);
    depthFill_ = chooseFillRoutine(color_.format, depthKind(depth_), ColorMode::Flat, false);
  }
  work_.clear();
  if (!owing_) owed_.clear();
}

}  // namespace raster
