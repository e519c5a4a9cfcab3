// A frame's drawing kept back in bins by screen tile, and drawn tile by tile.
//
//   raster::TileBins bins;
//   bins.setTarget(color, &depth);       // work kept for another target is drawn first
//   bins.clearColor(rect, rgb);          // clears are kept too
//   raster::Rasterizer r(&bins);         // its triangles, lines and points go to the bins
//   r.setTarget(color, &depth); ...
//   bins.finish();                       // draws the tiles on all workers, empties the bins
//   bins.finish(raster::TileBins::Depth::Later);  // or leaves cleared tiles' depth for when
//   bins.writeBackDepth();                        // someone reads it
//
// Each tile draws its primitives in submission order and owns its pixels, so the picture is
// the same whichever tiles are drawn first or together; so does each band of rows a tile is
// cut into. The tiles that took longest in the last passes are drawn first, and one that
// would hold up the others is cut into bands. The bins keep their storage from frame to frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/workers.h"
#include "platform/raster/primitives.h"
#include "platform/raster/raster.h"

namespace raster {

class TileBins {
 public:
  // A multiple of 16 both ways, so the fill routines' pixel blocks never straddle tiles.
  static constexpr int kTileSize = 64;
  static_assert(kTileSize % 16 == 0);

  TileBins() = default;
  TileBins(const TileBins&) = delete;
  TileBins& operator=(const TileBins&) = delete;

  // A target whose memory differs from the current one's has the current work drawn first.
  void setTarget(const core::PixelBuffer& color, const DepthBuffer* depth);
  bool empty() const { return work_.entryCount == 0; }

  // `rect` is clipped to the target.
  void clearColor(const Rect& rect, std::uint32_t rgb);
  void clearDepth(const Rect& rect);
  // Draws everything kept, then empties the bins. With Depth::Later, a tile whose depth starts
  // with a clear of all of it may leave its depth unwritten: its drawing is kept to draw it
  // again when it is needed (a later finish that does not clear it first, writeBackDepth, a
  // change of depth target).
  enum class Depth { Now, Later };
  void finish(Depth depth = Depth::Now);
  bool owesDepth() const { return owing_; }
  // For tests: how many jobs the last finish drew, a tile cut into bands one per band.
  int jobsDrawn() const { return static_cast<int>(jobs_.size()); }
  // Writes every owed tile's depth into the depth target.
  void writeBackDepth() { finish(Depth::Now); }

  // From the rasterizer: a state for the primitives that follow, then the primitives. A
  // triangle covers at most columns [xBegin, xEnd) and its setup's rows.
  std::uint32_t addState(const DrawState& state);
  void addTriangle(std::uint32_t state, const TriangleSetup& setup, int xBegin, int xEnd);
  void addLine(std::uint32_t state, const LineSetup& line);
  void addPoint(std::uint32_t state, const PointSetup& point);
  // Triangles set up on all workers: for every run of [0, count), on any thread,
  // `setUp(run, add)` gives the run's triangles in order, each by add(state, setup, xBegin,
  // xEnd). A run bins them into lists of its own while they are in its core's cache; a tile
  // draws the runs in order, after everything added before them.
  template <class SetUp>
  void addTriangleRuns(int count, SetUp&& setUp) {
    addRuns(count, setUp, [](int) { return false; }, false);
  }
  // The same, but the runs r for which held(r) go to a span of their own, set up in the same
  // pass: the tiles draw them, in order, only from binHeldRuns(span) on, after whatever is
  // added in between. Returns that span.
  template <class SetUp, class Held>
  std::uint32_t addTriangleRuns(int count, SetUp&& setUp, Held&& held) {
    return addRuns(count, setUp, held, true);
  }
  void binHeldRuns(std::uint32_t span) { endRuns(span); }

 private:
  // A bin entry: the kind in the top three bits, an index into that kind's list below.
  enum Kind : std::uint32_t { kClear = 0, kTriangle = 1, kLine = 2, kPoint = 3, kRuns = 4 };
  static constexpr int kKindShift = 29;
  static constexpr std::uint32_t kIndexMask = (1u << kKindShift) - 1;

  struct Clear {
    Rect rect;
    std::uint32_t rgb;
    bool color;  // else depth
  };
  template <class T>
  struct Stated {
    Stated(std::uint32_t s, const T& t) : state(s), setup(t) {}  // built in place, not copied in
    std::uint32_t state;
    T setup;
  };

  // One run's triangles, and their indices tile by tile: tile t's are entries[starts[t]] up
  // to entries[starts[t + 1]].
  struct Run {
    struct Piece {
      std::uint32_t tile, triangle;
    };
    std::vector<Stated<TriangleSetup>> triangles;
    std::vector<Piece> pieces;  // in the order added
    std::vector<std::uint32_t> starts, entries;
  };
  // Runs [firstRun, firstRun + count) of a frame's runs, set up together. Per run, from
  // firstMask on, `words` words with bit t set where the run has something in tile t: each
  // run writes only its own cache lines.
  struct RunSpan {
    std::uint32_t firstRun, count, words;
    std::size_t firstMask;
  };

  // A frame's drawing: per tile the entries in submission order, and what they index.
  struct Work {
    std::vector<std::vector<std::uint32_t>> bins;
    std::size_t entryCount = 0;
    std::vector<DrawState> states;
    std::vector<Clear> clears;
    std::vector<Stated<TriangleSetup>> triangles;
    std::vector<Stated<LineSetup>> lines;
    std::vector<Stated<PointSetup>> points;
    std::vector<Run> runs;  // the first runCount are this frame's; the rest keep their storage
    std::size_t runCount = 0;
    std::vector<RunSpan> runSpans;
    std::vector<std::uint64_t> runMasks;
    void clear();
  };

  // A job of the tile pass: the rows [rowBegin, rowEnd) of a tile, and their cost in
  // microseconds: what they should take before the pass, what they took after it.
  struct Job {
    int tile, rowBegin, rowEnd;
    float cost;
  };
  // A tile's bands start at multiples of this many rows after its top, as the fill's blocks do.
  static constexpr int kBandRows = 16;

  Rect tileRect(int tile) const;
  void addClear(const Clear& clear);
  // Adds the entry to every tile of the pixel rectangle [x0, x1) x [y0, y1), cut to the target.
  void addToTiles(Kind kind, std::uint32_t index, int x0, int y0, int x1, int y1);
  void add(int tile, Kind kind, std::uint32_t index);
  // Calls `inside(tile)` for every tile that may hold pixels of the triangle; false when
  // none of it is on the target.
  template <class Inside>
  bool forEachTileOf(const TriangleSetup& setup, int xBegin, int xEnd, Inside&& inside) const;
  // Both addTriangleRuns; with `holds`, a span for the held runs beside the one binned now.
  template <class SetUp, class Held>
  std::uint32_t addRuns(int count, SetUp& setUp, const Held& held, bool holds) {
    const std::uint32_t span = beginRuns(count);
    const std::uint32_t heldSpan = holds ? beginRuns(count) : span;
    core::parallelFor(count, [&](int r) {
      const std::uint32_t into = holds && held(r) ? heldSpan : span;
      Run& run = startRun(into, r);
      setUp(r, [&](std::uint32_t state, const TriangleSetup& setup, int xBegin, int xEnd) {
        addToRun(run, state, setup, xBegin, xEnd);
      });
      closeRun(run, into, r);
    });
    endRuns(span);
    return heldSpan;
  }
  // addTriangleRuns' steps. beginRuns returns the index of the span of `count` new runs.
  std::uint32_t beginRuns(int count);
  Run& startRun(std::uint32_t span, int index);
  void addToRun(Run& run, std::uint32_t state, const TriangleSetup& setup, int xBegin, int xEnd) const;
  void closeRun(Run& run, std::uint32_t span, int index);
  void endRuns(std::uint32_t span);
  // Whether the tile's entries start with clears of all of it, of colour and of depth.
  void leadingClears(const Work& work, int tile, bool* color, bool* depth) const;
  // Whether the tile holds nothing but clears, the last of colour and the last of depth (if
  // any) over all of it: every row of it then comes out the same.
  bool uniformClears(const Work& work, int tile) const;
  // The jobs of every tile with something to draw, from the tiles' costs: the heavy ones
  // first, heaviest first; returns how many are heavy.
  int planJobs();
  // Draws the job's rows of its tile's entries of `work`; true when its depth was left in
  // the tile copy (with `keepDepth`). With `depthOnly`, only the depth is written out, drawn
  // without textures.
  bool drawTile(const Work& work, const Job& job, bool keepDepth, bool depthOnly) const;

  core::PixelBuffer color_;
  DepthBuffer depth_;
  int tilesAcross_ = 0, tilesDown_ = 0;
  Work work_;
  // The last finished frame's drawing, for the tiles whose depth it still owes.
  Work owed_;
  std::vector<std::uint8_t> owedTiles_, nextOwedTiles_;
  bool owing_ = false;
  FillRoutine depthFill_ = nullptr;  // the owed frame's target, flat and opaque
  std::vector<Job> jobs_;
  // Per tile, in microseconds, what it took in the last pass, and what the next is planned
  // with: the lesser of the last two times, so that a pass in which a thread lost its core
  // for a while does not make the tiles it drew look heavy.
  std::vector<float> tileTimes_, tileCosts_;
};

}  // namespace raster
