// State, clipping, triangle set-up, lines and points.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/raster/fill.h"
#include "platform/raster/pixel.h"
#include "platform/raster/primitives.h"
#include "platform/raster/sampling.h"
#include "platform/raster/setup_batch.h"
#include "platform/raster/setup_memo.h"
#include "platform/raster/tiles.h"

namespace raster {

namespace {

// Takes polygons, lines and points in homogeneous clip coordinates and turns them into
// screen-space set-ups, which are filled at once or, when there are tile bins, stored there with
// an index to the state they were drawn under. Solid polygons become fans whose triangles pass
// through fillTriangle, which may replay a set-up from the memo, leave the triangle waiting in the
// batch or set it up at once with setUpTriangle. The setters change the context and the state, and
// from these they derive the fill and plot routines and the key that set-up reads, so the derived
// values must be refreshed after any change. Whatever goes straight to the bins must first flush
// the batch with binWaiting, or it would overtake triangles drawn earlier.
constexpr int kPlaneCount = 6;
// Cutting a convex polygon by one plane adds at most one vertex, so a triangle cut by all six has
// at most 3 + 6 = 9.
constexpr int kMaxClipped = 3 + kPlaneCount;

struct ClipBounds {
  float x0, y0, x1, y1;
};

// Signed distance of v to clip plane p; >= 0 is inside.
inline float planeDistance(const Vertex& v, int p, const ClipBounds& b) {
  // Inside means 0 <= z <= w, x0 * w <= x <= x1 * w and likewise for y. The bounds are pixels, so
  // x / w is already a pixel position. Comparing before the division keeps the tests usable where
  // w is zero or negative.
  switch (p) {
    case 0: return v.z;
    case 1: return v.w - v.z;
    case 2: return v.x - b.x0 * v.w;
    case 3: return b.x1 * v.w - v.x;
    case 4: return v.y - b.y0 * v.w;
    default: return b.y1 * v.w - v.y;
  }
}

// Bit p is set when v is outside plane p. ANDing the codes of several vertices finds a plane they
// are all outside of; ORing them names the planes that need clipping.
inline unsigned outcode(const Vertex& v, const ClipBounds& b) {
  unsigned code = 0;
  for (int p = 0; p < kPlaneCount; ++p)
    if (planeDistance(v, p, b) < 0) code |= 1u << p;
  return code;
}

// A NaN would fail every "< 0" test in outcode and pass as inside, so positions are checked before
// any clipping.
inline bool finite(const Vertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Mixing happens before the division by w, where position, colour and texture coordinates are all
// linear along the edge, so a clipped vertex needs no perspective correction.
inline Vertex lerp(const Vertex& a, const Vertex& b, float t) {
  auto mix = [t](float p, float q) { return p + (q - p) * t; };
  return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.w, b.w), mix(a.r, b.r),
          mix(a.g, b.g), mix(a.b, b.b),  mix(a.a, b.a), mix(a.u, b.u), mix(a.v, b.v)};
}

// Sutherland-Hodgman against the planes named in `planes`; returns the new count.
int clipPolygon(Vertex* poly, int count, unsigned planes, const ClipBounds& bounds) {
  Vertex scratch[kMaxClipped];
  Vertex* in = poly;
  Vertex* out = scratch;
  for (int p = 0; p < kPlaneCount && count > 0; ++p) {
    // A plane with all the original corners inside can be passed over, since cutting by the other
    // planes only makes points between those corners.
    if (!(planes & (1u << p))) continue;
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const Vertex& a = in[i];
      const Vertex& b = in[(i + 1) % count];
      float da = planeDistance(a, p, bounds), db = planeDistance(b, p, bounds);
      // A vertex on the plane counts as inside. If its neighbour is outside, the crossing comes
      // out at t = 0 and repeats the vertex, which later gives only a fan piece without area.
      if (da >= 0) out[n++] = a;
      // The signs differ here, so da - db cannot be zero. With da = 3 and db = -1, t is 3 / 4,
      // three quarters of the way to b.
      if ((da >= 0) != (db >= 0)) out[n++] = lerp(a, b, da / (da - db));
    }
    count = n;
    std::swap(in, out);
  }
  // The buffers swap after each plane used, so after an odd number of them the result lies in
  // scratch and must go back to the caller's array.
  if (in != poly) std::copy(in, in + count, poly);
  return count;
}

inline bool usesBilinear(Filter f) {
  return f == Filter::Linear || f == Filter::MipLinear || f == Filter::LinearMipLinear;
}

inline float clamp01(float c) { return std::clamp(c, 0.0f, 1.0f); }

// Where v lands on the screen: all that culling needs.
void placeOnScreen(const Vertex& v, ScreenVertex& s) {
  // Needs w > 0, which the callers check first. 1 / w is kept because it varies linearly over the
  // screen, and w itself does not.
  s.q = 1.0f / v.w;
  s.x = v.x * s.q;
  s.y = v.y * s.q;
}

// The rest of v's screen vertex, `s` placed already.
void shadeOnScreen(const Vertex& v, double depthMax, ScreenVertex& s) {
  const float q = s.q;
  // Clipping can leave z / w a rounding error outside 0 to 1; the clamp keeps the depth within
  // what the buffer can hold.
  s.depth = std::clamp(static_cast<double>(v.z) / static_cast<double>(v.w), 0.0, 1.0) * depthMax;
  // Colour times 1 / w is linear on the screen, so it can be interpolated there and divided by the
  // interpolated q to get the colour back. Clamping comes first, while the value is still a plain
  // colour.
  s.rq = clamp01(v.r) * 255.0f * q;
  s.gq = clamp01(v.g) * 255.0f * q;
  s.bq = clamp01(v.b) * 255.0f * q;
  s.aq = clamp01(v.a) * 255.0f * q;
  s.uq = v.u * q;
  s.vq = v.v * q;
}

ScreenVertex toScreen(const Vertex& v, double depthMax) {
  ScreenVertex s;
  placeOnScreen(v, s);
  shadeOnScreen(v, depthMax, s);
  return s;
}

// Screen positions are kept well inside the range where 64-bit edge products are exact.
inline std::int64_t toSubpixel(float p) {
  return std::llrint(std::clamp(p, -32768.0f, 32768.0f) * static_cast<float>(kSubpixelOne));
}

// Twice the signed area, in squared subpixels. (0,0), (1,0), (0,1) gives +1, and swapping two
// corners changes the sign.
inline std::int64_t area2(const std::int64_t* x, const std::int64_t* y) {
  return (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
}

// Gradients of f over the triangle (pixel coordinates relative to vertex 0).
Plane planeOf(float f0, float f1, float f2, float ex1, float ey1, float ex2, float ey2,
              float invArea) {
  // ex and ey are the edges from vertex 0, and invArea is 1 / (ex1 * ey2 - ey1 * ex2). For corners
  // (0,0), (2,0), (0,4) with values 0, 6, 4, invArea is 1/8, the x gradient 6 * 4 / 8 = 3 and the
  // y gradient 4 * 2 / 8 = 1.
  float d1 = f1 - f0, d2 = f2 - f0;
  return {f0, (d1 * ey2 - d2 * ey1) * invArea, (d2 * ex1 - d1 * ex2) * invArea};
}

}  // namespace

// The memo and the batch are taken up only together with bins, so code that finds either one set
// may use bins_ without checking it.
Rasterizer::Rasterizer(TileBins* bins, SetupMemo* memo, SetupBatch* batch)
    : bins_(bins), memo_(bins ? memo : nullptr), batch_(bins ? batch : nullptr) {
  chooseRoutines();
}

// Triangles may still wait in the batch, so the bins, the batch and any vertices it points at must
// outlive the rasterizer.
Rasterizer::~Rasterizer() { binWaiting(); }

void Rasterizer::setTarget(const core::PixelBuffer& color, const DepthBuffer* depth) {
  context_.color = color;
  context_.depth = depth ? *depth : DepthBuffer{};
  // The clip rectangle depends on the target's size, so the viewport is applied again. One without
  // a positive width is replaced by the whole target.
  setViewport(viewport_.width > 0 ? viewport_ : Rect{0, 0, color.width, color.height});
  chooseRoutines();
}

void Rasterizer::setViewport(const Rect& viewport) {
  viewport_ = viewport;
  int right = context_.color.width, bottom = context_.color.height;
  if (context_.depth.bits) {
    right = std::min(right, context_.depth.width);
    bottom = std::min(bottom, context_.depth.height);
  }
  context_.clipX0 = std::clamp(viewport.x, 0, right);
  context_.clipY0 = std::clamp(viewport.y, 0, bottom);
  // The left edge is the lower limit here, so the rectangle can be empty but not inverted. On a
  // target 30 wide, x = -10 with width 50 gives 0 to 30, and x = 40 gives 30 to 30.
  context_.clipX1 = std::clamp(viewport.x + viewport.width, context_.clipX0, right);
  context_.clipY1 = std::clamp(viewport.y + viewport.height, context_.clipY0, bottom);
  binnedStateKnown_ = false;
  refreshSetupKey();
}

void Rasterizer::setState(const State& state) {
  assert(!state.texture || state.texture->levelCount() > 0);
  // Setting an equal state changes nothing, so the index in the bins stays valid and a recording
  // of kept faces goes on.
  if (state == state_) return;
  state_ = state;
  chooseRoutines();
}

void Rasterizer::chooseRoutines() {
  context_.texture = state_.texture;
  context_.depthTest = state_.depthTest;
  context_.depthWrite = state_.depthWrite;
  context_.dither = state_.dither;
  // A texture decides the mode even under flat shading; setUpTriangle then reads the shade from
  // the key to hold the colour constant.
  colorMode_ = state_.texture ? texturedMode(state_.filter)
               : state_.shade == Shade::Flat ? ColorMode::Flat
                                             : ColorMode::Gouraud;
  DepthKind depth = depthKind(context_.depth);
  fill_ = chooseFillRoutine(context_.color.format, depth, colorMode_, state_.blend);
  plot_ = choosePlotRoutine(context_.color.format, depth, state_.blend);
  binnedStateKnown_ = false;
  refreshSetupKey();
}

// Adds the state to the bins on first use after a change, so several setter calls in a row cost
// one entry. Must be called only with bins.
std::uint32_t Rasterizer::binnedState() {
  if (!binnedStateKnown_) {
    binnedState_ = bins_->addState({context_, fill_, plot_, usesBilinear(state_.filter)});
    binnedStateKnown_ = true;
  }
  return binnedState_;
}

void Rasterizer::drawPolygon(const Vertex* vertices, const std::uint32_t* indices, int count) {
  if (count < 1 || !context_.color.pixels) return;
  switch (state_.fill) {
    case Fill::Points:
      for (int i = 0; i < count; ++i) drawPoint(vertices[indices[i]]);
      return;
    case Fill::Wireframe:
      // A line from a vertex to itself has no length and would draw nothing, so a lone vertex is
      // drawn as a point.
      if (count == 1) return drawPoint(vertices[indices[0]]);
      for (int i = 0; i < count; ++i)
        drawLine(vertices[indices[i]], vertices[indices[(i + 1) % count]]);
      return;
    case Fill::Solid:
      // A fan around the first corner, which suits convex polygons: five corners give 0-1-2, 0-2-3
      // and 0-3-4. Fewer than three give nothing.
      for (int i = 1; i + 1 < count; ++i)
        fillTriangle(vertices[indices[0]], vertices[indices[i]], vertices[indices[i + 1]]);
      return;
  }
}

void Rasterizer::drawTriangles(const Vertex* vertices, const std::uint32_t* indices,
                               int triangleCount) {
  for (int i = 0; i < triangleCount; ++i) drawPolygon(vertices, indices + 3 * i, 3);
}

void Rasterizer::refreshSetupKey() {
  const Texture* t = state_.texture;
  // Holds everything setUpTriangle reads besides the vertices, so equal keys and equal corners
  // give equal set-ups. Anything new that set-up depends on has to be added here, or the memo
  // could replay a stale result.
  setupKey_ = {context_.clipX0,
               context_.clipY0,
               context_.clipX1,
               context_.clipY1,
               context_.depth.bitDepth,
               static_cast<int>(colorMode_),
               static_cast<int>(state_.shade),
               state_.cullBack ? 1 : 0,
               t ? t->width() : 0,
               t ? t->height() : 0};
  // Faces kept under a token are set up with one key and binned with one state.
  if (keptFaces_ == KeptFaces::Keeping) memo_->forgetFaces(), keptFaces_ = KeptFaces::None;
}

// True means the faces are binned already and the caller must not draw them. After false the
// caller draws them as usual, and if recording has begun, each triangle set up is kept until
// endKeptFaces or a change of state or viewport.
bool Rasterizer::drawKeptFaces(std::uint64_t token) {
  endKeptFaces();
  // Where drawPolygon would not look in the memo, nothing is kept under the token either.
  if (!token || !memo_ || state_.fill != Fill::Solid || !context_.color.pixels) return false;
  std::span<const SetupMemo::Kept> kept;
  if (memo_->replayFaces(token, setupKey_, &kept)) {
    binSetUps(kept);
    keptFaces_ = KeptFaces::Binned;
    return true;
  }
  keptFaces_ = KeptFaces::Keeping;
  return false;
}

void Rasterizer::endKeptFaces() { keptFaces_ = KeptFaces::None; }

void Rasterizer::fillTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2) {
  assert(keptFaces_ != KeptFaces::Binned);
  // Recording needs the finished set-up now, so these triangles bypass both the batch and the
  // lookup of single triangles.
  if (keptFaces_ == KeptFaces::Keeping) return setUpAndBin(v0, v1, v2, true);
  const bool looked = memo_ && !facesNew_;
  if (memo_ && facesNew_) memo_->skip();
  // Only triangles that were not looked up may wait. One that missed in the memo is set up right
  // away below, so that its result can be kept.
  if (!looked && batch_) return batch_->add(binnedState(), setupKey_, v0, v1, v2, verticesStay_);
  std::span<const SetupMemo::Kept> kept;
  if (looked && memo_->replay(v0, v1, v2, setupKey_, &kept)) return binSetUps(kept);
  setUpAndBin(v0, v1, v2, looked);
}

void Rasterizer::binSetUps(std::span<const PlacedTriangle> setUps) {
  // Replayed set-ups join the batch behind the triangles already waiting, which keeps the drawing
  // order. The batch stores only where they are, so they must stay in place until it is binned.
  if (batch_) return batch_->addSetUp(binnedState(), setUps);
  for (const PlacedTriangle& t : setUps) bins_->addTriangle(binnedState(), t.setup, t.xBegin, t.xEnd);
}

void Rasterizer::setUpAndBin(const Vertex& v0, const Vertex& v1, const Vertex& v2, bool keep) {
  TrianglePieces pieces;
  const int count = setUpTriangle(setupKey_, v0, v1, v2, pieces.data());
  if (!bins_) {
    for (const PlacedTriangle& piece : pieces.first(count)) fill_(context_, piece.setup);
    return;
  }
  // These pieces go straight to the bins, so triangles drawn earlier and still waiting have to go
  // in first.
  binWaiting();
  for (const PlacedTriangle& piece : pieces.first(count)) {
    bins_->addTriangle(binnedState(), piece.setup, piece.xBegin, piece.xEnd);
    if (keep) memo_->keep(piece.setup, piece.xBegin, piece.xEnd);
  }
}

// A snapshot for drawFaceRuns, which can then set up each run under its own state whatever the
// rasterizer is set to by then.
Rasterizer::RunState Rasterizer::runState() {
  const bool fills = bins_ && context_.color.pixels && state_.fill == Fill::Solid;
  return {fills ? binnedState() : 0, setupKey_, fills};
}

namespace {

std::size_t trianglesOf(const Rasterizer::FaceRun& run) {
  std::size_t triangles = 0;
  // The counts are unsigned, so the max stops faces of 0 or 1 corners from wrapping round; five
  // corners count as 3 triangles.
  for (std::uint32_t f = 0; f < run.faces; ++f) triangles += std::max(run.faceCounts[f], 2u) - 2;
  return triangles;
}

}  // namespace

// Each run's state, held flag and face counts are read before the first write call and must be set
// by then. Its corners are read only after write has been called for that run, so write may still
// fill them in.
Rasterizer::HeldRuns Rasterizer::drawFaceRuns(const FaceRun* runs, int count, void (*write)(void*, int), void* context) {
  binWaiting();
  HeldRuns held{0, 0};
  bool holds = false;
  std::size_t triangles = 0;
  for (int r = 0; r < count; ++r) {
    // A run that does not fill adds no triangles to the counts, yet write is still called for it
    // below.
    if (!runs[r].state->fills) continue;
    (runs[r].held ? held.triangles : triangles) += trianglesOf(runs[r]);
    holds = holds || runs[r].held;
  }
  // Each triangle of a face drawn as new takes its place in the memo, skipped.
  if (memo_) memo_->skip(triangles);
  if (!bins_) {
    for (int r = 0; r < count; ++r) write(context, r);
    return held;
  }
  // Touches only its own run and locals, not the rasterizer's members, so that runs can be set up
  // side by side.
  auto setUp = [&](int r, auto&& add) {
    write(context, r);
    const FaceRun& run = runs[r];
    if (!run.state->fills) return;
    const Vertex* face = run.corners;
    for (std::uint32_t f = 0; f < run.faces; ++f) {
      const auto corners = static_cast<int>(run.faceCounts[f]);
      for (int i = 1; i + 1 < corners; ++i) {
        TrianglePieces pieces;
        const int n = setUpTriangle(run.state->key, face[0], face[i], face[i + 1], pieces.data());
        for (const PlacedTriangle& piece : pieces.first(n)) add(run.state->binned, piece.setup, piece.xBegin, piece.xEnd);
      }
      // The corners of a run's faces lie back to back, so this steps to the next face even when
      // the present one had too few corners to draw.
      face += corners;
    }
  };
  // Held runs were left out of the memo's skip above; drawHeldRuns makes up for them when they are
  // drawn.
  if (holds) held.span = bins_->addTriangleRuns(count, setUp, [&](int r) { return runs[r].held; });
  else bins_->addTriangleRuns(count, setUp);
  return held;
}

void Rasterizer::drawHeldRuns(const HeldRuns& held) {
  binWaiting();
  if (memo_) memo_->skip(held.triangles);
  if (bins_ && held.triangles) bins_->binHeldRuns(held.span);
}

void Rasterizer::setVerticesStay(bool stay) {
  // Waiting triangles may be stored as pointers to the caller's vertices, so they must be set up
  // before those are free to move or change.
  if (!stay) binWaiting();
  verticesStay_ = stay;
}

void Rasterizer::binWaiting() {
  if (batch_ && !batch_->empty()) batch_->binAll(*bins_);
}

// Writes the visible pieces to out and returns their number. A clipped polygon of 9 corners fans
// into 7 pieces, so out needs room for that many. The result depends on the arguments alone.
int setUpTriangle(const SetupKey& key, const Vertex& v0, const Vertex& v1, const Vertex& v2, PlacedTriangle* out) {
  if (key.clipX0 >= key.clipX1 || key.clipY0 >= key.clipY1) return 0;
  const ClipBounds bounds{float(key.clipX0), float(key.clipY0), float(key.clipX1), float(key.clipY1)};
  if (!finite(v0) || !finite(v1) || !finite(v2)) return 0;
  Vertex poly[kMaxClipped];  // only the clipper writes beyond the first three
  poly[0] = v0, poly[1] = v1, poly[2] = v2;
  int count = 3;
  unsigned c0 = outcode(v0, bounds), c1 = outcode(v1, bounds), c2 = outcode(v2, bounds);
  // A bit common to all three codes means the whole triangle is beyond one plane. With no bit set
  // in any of them, clipping is not needed at all.
  if (c0 & c1 & c2) return 0;
  if (c0 | c1 | c2) {
    count = clipPolygon(poly, count, c0 | c1 | c2, bounds);
    if (count < 3) return 0;
  }

  const double depthMax = maxDepth(key.depthBits);
  ScreenVertex sv[kMaxClipped];
  std::int64_t fx[kMaxClipped], fy[kMaxClipped];
  for (int i = 0; i < count; ++i) {
    // The first two planes leave 0 <= z <= w, so it is w = 0 that has to be refused before the
    // division.
    if (!(poly[i].w > 0)) return 0;  // only a degenerate polygon through the eye gets here
    placeOnScreen(poly[i], sv[i]);
    fx[i] = toSubpixel(sv[i].x);
    fy[i] = toSubpixel(sv[i].y);
  }
  // Orientation of the whole (convex) clipped polygon decides culling; fan pieces whose
  // snapped area disagrees are slivers and are skipped.
  std::int64_t total = 0;
  for (int i = 1; i + 1 < count; ++i) {
    std::int64_t x[3] = {fx[0], fx[i], fx[i + 1]}, y[3] = {fy[0], fy[i], fy[i + 1]};
    total += area2(x, y);
  }
  // The sum uses snapped positions, so a polygon that collapses on the subpixel grid goes here
  // too. A negative sum is a back face.
  if (total == 0 || (total < 0 && key.cullBack)) return 0;
  const bool flip = total < 0;
  // Depth, colours and texture coordinates wait until culling is past, so a culled triangle costs
  // only its positions.
  for (int i = 0; i < count; ++i) shadeOnScreen(poly[i], depthMax, sv[i]);

  const auto colorMode = static_cast<ColorMode>(key.colorMode);
  int pieces = 0;
  // Taken from the caller's first vertex, as poly[0] may by now be a point the clipper made.
  const Rgba flat{clamp01(v0.r) * 255.0f, clamp01(v0.g) * 255.0f, clamp01(v0.b) * 255.0f,
                  clamp01(v0.a) * 255.0f};
  for (int i = 1; i + 1 < count; ++i) {
    // Swapping the last two corners gives a back face positive area, so the edge functions below
    // have the same sign inside for both facings.
    int id[3] = {0, flip ? i + 1 : i, flip ? i : i + 1};
    std::int64_t x[3], y[3];
    for (int k = 0; k < 3; ++k) x[k] = fx[id[k]], y[k] = fy[id[k]];
    std::int64_t area = area2(x, y);
    if (area <= 0) continue;

    PlacedTriangle& placed = out[pieces];
    TriangleSetup& s = placed.setup;
    std::int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    std::int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    // Rows whose centre lies in [minY, maxY].
    s.yBegin = static_cast<int>(-floorDiv(kSubpixelHalf - minY, kSubpixelOne));
    // Negating floorDiv of the negated value rounds up. In pixels, minY = 2.6 and maxY = 5.4 give
    // yBegin = 3 and yEnd = 5: rows 3 and 4, with centres at 3.5 and 4.5.
    s.yEnd = static_cast<int>(floorDiv(maxY - kSubpixelHalf, kSubpixelOne) + 1);
    s.yBegin = std::max(s.yBegin, key.clipY0);
    s.yEnd = std::min(s.yEnd, key.clipY1);
    // The piece is not counted yet, so the next one reuses its slot in out.
    if (s.yBegin >= s.yEnd) continue;
    const std::int64_t rowCentre = std::int64_t(s.yBegin) * kSubpixelOne + kSubpixelHalf;
    for (int k = 0; k < 3; ++k) {
      int a = k, b = (k + 1) % 3;
      std::int64_t dx = x[b] - x[a], dy = y[b] - y[a];
      // The triangle across a shared edge runs along it the other way, so exactly one of the two
      // finds it top-left. A centre right on the edge then stays at 0 for one and drops to -1 for
      // the other, and the pixel is not drawn twice.
      bool topLeft = dy < 0 || (dy == 0 && dx > 0);
      // The step per subpixel in x, the value at x = 0 on the centre of row yBegin, and the step
      // per row. All are integers, so stepping adds no rounding error.
      s.edges[k] = {-dy, dy * x[a] + dx * (rowCentre - y[a]) - (topLeft ? 0 : 1),
                    dx * kSubpixelOne};
    }

    const ScreenVertex& p0 = sv[id[0]];
    const ScreenVertex& p1 = sv[id[1]];
    const ScreenVertex& p2 = sv[id[2]];
    constexpr float kToPixels = 1.0f / static_cast<float>(kSubpixelOne);
    // Gradients are taken from the snapped corners, the same ones the edges use, and are relative
    // to this reference point.
    s.refX = static_cast<float>(x[0]) * kToPixels;
    s.refY = static_cast<float>(y[0]) * kToPixels;
    const float ex1 = static_cast<float>(x[1] - x[0]) * kToPixels;
    const float ey1 = static_cast<float>(y[1] - y[0]) * kToPixels;
    const float ex2 = static_cast<float>(x[2] - x[0]) * kToPixels;
    const float ey2 = static_cast<float>(y[2] - y[0]) * kToPixels;
    const double areaPixels = static_cast<double>(area) * kToPixels * kToPixels;
    const float invArea = static_cast<float>(1.0 / areaPixels);
    {
      // Depth stays in double, as a float's 24 significant bits would lose steps in a deeper
      // buffer.
      double d1 = p1.depth - p0.depth, d2 = p2.depth - p0.depth;
      s.depthAt = p0.depth;
      s.depthDx = (d1 * ey2 - d2 * ey1) / areaPixels;
      s.depthDy = (d2 * ex1 - d1 * ex2) / areaPixels;
    }
    auto plane = [&](float ScreenVertex::*f) {
      return planeOf(p0.*f, p1.*f, p2.*f, ex1, ey1, ex2, ey2, invArea);
    };
    s.flat = flat;
    constexpr Plane kNone{};
    s.q = s.r = s.g = s.b = s.a = s.u = s.v = kNone;
    s.texelsU = s.texelsV = 1;
    if (colorMode != ColorMode::Flat) {
      s.q = plane(&ScreenVertex::q);
      if (key.shade == static_cast<int>(Shade::Flat)) {
        // A constant colour times the plane of q, so that the later division by q returns it at
        // each pixel: 255 at q = 0.5 is carried as 127.5, and 127.5 / 0.5 is 255.
        auto scaled = [&](float c) { return Plane{c * s.q.at, c * s.q.dx, c * s.q.dy}; };
        s.r = scaled(flat.r), s.g = scaled(flat.g), s.b = scaled(flat.b), s.a = scaled(flat.a);
      } else {
        s.r = plane(&ScreenVertex::rq);
        s.g = plane(&ScreenVertex::gq);
        s.b = plane(&ScreenVertex::bq);
        s.a = plane(&ScreenVertex::aq);
      }
      if (isTextured(colorMode)) {
        s.u = plane(&ScreenVertex::uq);
        s.v = plane(&ScreenVertex::vq);
        s.texelsU = static_cast<float>(key.texelsU);
        s.texelsV = static_cast<float>(key.texelsV);
      }
    }
    // Columns whose centre lies in [minX, maxX].
    ++pieces;
    placed.xBegin = std::max(static_cast<int>(-floorDiv(kSubpixelHalf - minX, kSubpixelOne)), key.clipX0);
    placed.xEnd = std::min(static_cast<int>(floorDiv(maxX - kSubpixelHalf, kSubpixelOne) + 1), key.clipX1);
  }
  return pieces;
}

void Rasterizer::drawPoint(const Vertex& v) {
  // A point is either kept or dropped whole, so plain range checks stand in for clipping.
  if (!context_.color.pixels || !finite(v) || !(v.w > 0) || v.z < 0 || v.z > v.w) return;
  ScreenVertex s = toScreen(v, maxDepth(context_.depth.bitDepth));
  float fx = std::floor(s.x), fy = std::floor(s.y);
  // Compared as floats, because converting one outside the range of int is undefined; the casts
  // below run only after this test.
  if (!(fx >= float(context_.clipX0) && fx < float(context_.clipX1) &&
        fy >= float(context_.clipY0) && fy < float(context_.clipY1)))
    return;
  // A single pixel needs no interpolation, so the weighting by 1 / w is undone here.
  float w = 1.0f / s.q;
  const PointSetup point{int(fx), int(fy), s.depth, {s.rq * w, s.gq * w, s.bq * w, s.aq * w}, v.u, v.v};
  if (bins_) binWaiting(), bins_->addPoint(binnedState(), point);
  else drawPointSetup({context_, fill_, plot_, usesBilinear(state_.filter)}, context_, point);
}

void Rasterizer::drawLine(const Vertex& a, const Vertex& b) {
  if (!context_.color.pixels || !finite(a) || !finite(b)) return;
  const ClipBounds bounds{float(context_.clipX0), float(context_.clipY0), float(context_.clipX1),
                          float(context_.clipY1)};
  // Liang-Barsky in homogeneous space.
  float t0 = 0, t1 = 1;
  for (int p = 0; p < kPlaneCount; ++p) {
    float da = planeDistance(a, p, bounds), db = planeDistance(b, p, bounds);
    if (da < 0 && db < 0) return;
    // t0 is where the line has entered every plane so far and t1 where it first leaves one. With
    // da = -1 and db = 3, t0 rises to at least -1 / -4 = 0.25.
    if (da < 0) t0 = std::max(t0, da / (da - db));
    if (db < 0) t1 = std::min(t1, da / (da - db));
  }
  // The line leaves one plane before it enters another, so no part of it is visible.
  if (t0 > t1) return;
  const Vertex c0 = t0 > 0 ? lerp(a, b, t0) : a, c1 = t1 < 1 ? lerp(a, b, t1) : b;
  if (!(c0.w > 0) || !(c1.w > 0)) return;
  const double depthMax = maxDepth(context_.depth.bitDepth);
  LineSetup line{toScreen(c0, depthMax), toScreen(c1, depthMax)};
  ScreenVertex& s0 = line.from;
  ScreenVertex& s1 = line.to;
  if (state_.shade == Shade::Flat) {
    // Flat lines keep the first vertex's colour.
    float k0 = s0.q, k1 = s1.q;
    // Dividing by the start's q gives its plain colour; multiplying by the far end's q weights it
    // so that the division per pixel yields the same colour all along.
    s1.rq = s0.rq / k0 * k1, s1.gq = s0.gq / k0 * k1, s1.bq = s0.bq / k0 * k1;
    s1.aq = s0.aq / k0 * k1;
  }
  if (bins_) binWaiting(), bins_->addLine(binnedState(), line);
  else drawLineSetup({context_, fill_, plot_, usesBilinear(state_.filter)}, context_, line);
}

namespace {

void plotShaded(const DrawState& state, const FillContext& ctx, int x, int y, double depth, Rgba c,
                float u, float v) {
  // drawLineSetup narrows only the major axis, so the minor one is checked here.
  if (x < ctx.clipX0 || x >= ctx.clipX1 || y < ctx.clipY0 || y >= ctx.clipY1) return;
  if (ctx.texture) {
    const Texture::Level& l0 = ctx.texture->level(0);
    // Points and lines sample level 0 whatever the mip filter; only the choice between nearest and
    // bilinear carries over.
    Rgba t = state.bilinear ? sampleBilinear(l0, u, v) : sampleNearest(l0, u, v);
    constexpr float k = 1.0f / 255.0f;
    c = {c.r * t.r * k, c.g * t.g * k, c.b * t.b * k, c.a * t.a * k};
  }
  double depthMax = maxDepth(ctx.depth.bitDepth);
  // Clamped before the conversion, as a negative value cannot become unsigned; adding 0.5 rounds
  // to the nearest step.
  auto depthValue = static_cast<std::uint32_t>(std::clamp(depth, 0.0, depthMax) + 0.5);
  state.plot(ctx, x, y, depthValue, c);
}

}  // namespace

void drawPointSetup(const DrawState& state, const FillContext& clipped, const PointSetup& p) {
  plotShaded(state, clipped, p.x, p.y, p.depth, p.color, p.u, p.v);
}

// Pixel centres along the major axis from the start (inclusive) to the end (exclusive); the
// clip rectangle only narrows the range walked.
void drawLineSetup(const DrawState& state, const FillContext& clipped, const LineSetup& line) {
  const ScreenVertex& s0 = line.from;
  const ScreenVertex& s1 = line.to;
  const float dx = s1.x - s0.x, dy = s1.y - s0.y;
  // Walking the longer axis plots one pixel per column or row and leaves no gaps. Equal lengths
  // count as x-major.
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float major0 = xMajor ? s0.x : s0.y, major1 = xMajor ? s1.x : s1.y;
  const float minor0 = xMajor ? s0.y : s0.x, minorDelta = xMajor ? dy : dx;
  const float majorDelta = major1 - major0;
  // The major axis is the longer one, so zero here means both deltas are zero.
  if (majorDelta == 0) return;
  int first, last;  // inclusive
  if (majorDelta > 0) {
    // From 1.2 to 4.5 this gives pixels 1 to 3. The centre of pixel 4 is exactly the end and is
    // left to a line starting there.
    first = static_cast<int>(std::ceil(major0 - 0.5f));
    last = static_cast<int>(std::ceil(major1 - 0.5f)) - 1;
  } else {
    // Walked backwards the start is the high end: from 4.5 to 1.2 gives pixels 1 to 4, with the
    // centre at 4.5 now included.
    first = static_cast<int>(std::floor(major1 - 0.5f)) + 1;
    last = static_cast<int>(std::floor(major0 - 0.5f));
  }
  const int lo = xMajor ? clipped.clipX0 : clipped.clipY0;
  const int hi = xMajor ? clipped.clipX1 : clipped.clipY1;
  first = std::max(first, lo);
  last = std::min(last, hi - 1);
  for (int i = first; i <= last; ++i) {
    // Computed afresh from i instead of accumulated, so a narrower clip rectangle still yields the
    // same values for the pixels it keeps.
    float t = (static_cast<float>(i) + 0.5f - major0) / majorDelta;
    int j = static_cast<int>(std::floor(minor0 + t * minorDelta));
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    float q = mix(s0.q, s1.q);
    float w = 1.0f / q;
    Rgba c{mix(s0.rq, s1.rq) * w, mix(s0.gq, s1.gq) * w, mix(s0.bq, s1.bq) * w,
           mix(s0.aq, s1.aq) * w};
    // Depth is already z / w, which is linear on the screen, so unlike colour it needs no division
    // by q.
    double depth = s0.depth + (s1.depth - s0.depth) * t;
    float u = mix(s0.uq, s1.uq) * w, v = mix(s0.vq, s1.vq) * w;
    if (xMajor) plotShaded(state, clipped, i, j, depth, c, u, v);
    else plotShaded(state, clipped, j, i, depth, c, u, v);
  }
}

}  // namespace raster
