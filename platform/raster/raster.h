// The software rasterizer the retained-mode devices draw with.
//
// Usage:
//   raster::Rasterizer r;
//   r.setTarget(backBuffer, &depth);             // colour 565/888/XRGB, depth 16/24/32 or none
//   r.setViewport({x0, y0, width, height});
//   r.setState(state);                           // picks the fill routine once
//   r.drawPolygon(vertices, indices, n);         // a face: points, edges or a filled fan
//
// Vertices come in homogeneous window coordinates (X, Y, Z, W): visible where W > 0,
// 0 <= Z/W <= 1 and X/W, Y/W inside the viewport. Polygons are clipped against those six
// planes before the divide. Pixel (i, j) covers [i, i+1) x [j, j+1) and is sampled at its
// centre; edges follow the top-left rule, so triangles sharing an edge touch each pixel
// once. Front faces run clockwise on screen (y down):
//   (x1 - x0)(y2 - y0) - (y1 - y0)(x2 - x0) > 0.
// Colour and texture coordinates are interpolated perspective-correctly (over W); depth
// Z/W linearly in screen space. Larger depth values are farther; the test is "less or equal".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/core/pixels.h"

namespace raster {

// Depth is core's plain view beside the colour one, 16, 24 or 32 bits here; with a null `bits`
// nothing is tested or written.
using core::DepthBuffer;

constexpr std::uint32_t maxDepth(int bitDepth) {
  return bitDepth >= 32 ? 0xFFFFFFFFu : (1u << bitDepth) - 1u;
}
std::uint32_t readDepth(const DepthBuffer& depth, int x, int y);
void writeDepth(const DepthBuffer& depth, int x, int y, std::uint32_t value);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Fill a rectangle (clipped to the buffer) with 0x00RRGGBB, or depth with "far".
void clearColor(const core::PixelBuffer& target, const Rect& rect, std::uint32_t rgb);
void clearDepth(const DepthBuffer& depth, const Rect& rect);

// An RGBA image with its box-filtered mip chain, built once. Texels are 0xAARRGGBB, rows
// top-down (row 0 is v = 0). Any size from 1x1; a side longer than kMaxSide is shrunk to
// it first (each texel the average of the ones it covers). Addressing repeats.
class Texture {
 public:
  static constexpr int kMaxSide = 4096;
  // A level keeps its texels row by row, each row followed by a copy of its first texel
  // and the last row by a copy of the first: the two texels of a bilinear row are side by
  // side wherever they are, across the repeating edges too, and one load fetches both.
  struct Level {
    const std::uint32_t* texels;  // texel (x, y) at index(x, y); x == width, y == height repeat 0
    int width;
    int height;
    int stride;  // from one row to the next: width + 1
    float tapWidth, tapHeight;  // width and height * 256: a bilinear tap's scale, in 1/256 texel
    // For y < height, texel (x, y) and the one below it side by side at 2 * index(x, y): the
    // four texels of a bilinear tap in one 16-byte load, its left column then its right.
    const std::uint32_t* stacked;
    int index(int x, int y) const { return y * stride + x; }
    std::uint32_t at(int x, int y) const { return texels[index(x, y)]; }
  };

  Texture(const std::uint32_t* argb, int width, int height);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  Texture(Texture&&) = default;  // the levels point into the storage, which moves with them
  Texture& operator=(Texture&&) = default;

  int width() const { return levels_[0].width; }
  int height() const { return levels_[0].height; }
  int levelCount() const { return static_cast<int>(levels_.size()); }
  const Level& level(int i) const { return levels_[static_cast<std::size_t>(i)]; }
  // Per level, where its texels start counted from level 0's.
  const std::int32_t* levelOffsets() const { return levelOffsets_.data(); }
  // Unique for the run: a copy kept elsewhere (on the graphics card) is found by it.
  std::uint64_t serial() const { return serial_; }

 private:
  void stack();

  std::uint64_t serial_;
  std::vector<std::uint32_t> storage_, stacked_;
  std::vector<Level> levels_;
  std::vector<std::int32_t> levelOffsets_;
};

enum class Shade { Flat, Gouraud };  // flat: each triangle takes its first vertex's colour
enum class Fill { Points, Wireframe, Solid };
// Point, bilinear, nearest level point, nearest level bilinear, two levels point blended,
// two levels bilinear blended.
enum class Filter { Nearest, Linear, MipNearest, MipLinear, LinearMipNearest, LinearMipLinear };

struct State {
  Shade shade = Shade::Gouraud;
  Fill fill = Fill::Solid;
  bool cullBack = true;  // solid fill only; points and wireframe never cull
  const Texture* texture = nullptr;
  Filter filter = Filter::Nearest;
  bool blend = false;  // dst = src * a + dst * (1 - a)
  bool depthTest = true;
  bool depthWrite = true;
  bool dither = false;  // 565 targets only

  bool operator==(const State&) const = default;
};

struct Vertex {
  float x, y, z, w;  // homogeneous window coordinates
  float r, g, b, a;  // 0..1
  float u, v;        // texture coordinates, 1 = one picture width or height
};

// Colour inside the pixel paths: 0..255 per channel.
struct Rgba {
  float r, g, b, a;
};

// The fill routines' view of the target and of the per-pixel state.
struct FillContext {
  core::PixelBuffer color;
  DepthBuffer depth;
  // The target pixel that cell (0, 0) of `color`, and of `depth`, holds: not the target's
  // corner when a tile is drawn in a copy of its own.
  struct Origin {
    int x = 0, y = 0;
  };
  Origin colorOrigin, depthOrigin;
  // The viewport inside the target, half-open: [clipX0, clipX1) x [clipY0, clipY1).
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
  const Texture* texture = nullptr;
  bool depthTest = true;
  bool depthWrite = true;
  bool dither = false;
};

// The instruction set the fill routines use: the best the processor offers, or the scalar
// one. LUMIVEX_SIMD=scalar in the environment, read once, starts with the scalar one; both
// draw the same pictures.
enum class Simd { Best, Scalar };
// For tests and benchmarks: routines chosen from now on (by setState, setTarget) use `simd`.
void useSimd(Simd simd);
// The name of the instruction set chosen, such as "AVX2", "SSE4" or "SCALAR".
const char* vectorTarget();
// For tests: the instruction sets the processor runs that the routines are built for, from
// the best (0) to the scalar one (the last); routines chosen from now on use the one at
// `index`.
int simdCount();
void useSimdAt(int index);

struct TriangleSetup;
struct PlacedTriangle;
class TileBins;
enum class ColorMode : std::uint8_t;  // fill.h
class SetupMemo;
class SetupBatch;
using FillRoutine = void (*)(const FillContext&, const TriangleSetup&);
using PlotRoutine = void (*)(const FillContext&, int x, int y, std::uint32_t depth, Rgba color);

// What a triangle's set-up reads besides its vertices.
struct SetupKey {
  int clipX0, clipY0, clipX1, clipY1;
  int depthBits;
  int colorMode;
  int shade;
  int cullBack;
  int texelsU, texelsV;
  bool operator==(const SetupKey&) const = default;
};

class Rasterizer {
 public:
  // With bins, primitives are set up and kept there until the bins are finished; without,
  // each is drawn at once. The bins' target is the rasterizer's. With a memo too, triangles
  // the last pass set up from the same input are binned from what it kept. With a batch,
  // triangles not looked up in a memo wait there and are set up together on all workers
  // before anything else goes to the bins, and when the rasterizer ends at the latest.
  explicit Rasterizer(TileBins* bins = nullptr, SetupMemo* memo = nullptr, SetupBatch* batch = nullptr);
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = default;
  Rasterizer& operator=(const Rasterizer&) = default;

  // Fetch the views anew whenever the memory may have moved (a flip). The viewport is kept
  // across targets; until one is set it is the whole target.
  void setTarget(const core::PixelBuffer& color, const DepthBuffer* depth);
  // Clipped to the colour target (and the depth buffer).
  void setViewport(const Rect& viewport);
  void setState(const State& state);
  const State& state() const { return state_; }
  // While set, the faces drawn are known to differ from the last pass's (they moved): the
  // memo is neither searched nor filled for them.
  void setFacesNew(bool facesNew) { facesNew_ = facesNew; }
  // While set, the vertices drawn stay where they are, unchanged, until the triangles
  // waiting in the batch are binned: the batch keeps where they are instead of copies.
  // Clearing it bins them.
  void setVerticesStay(bool stay);
  // Sets up and bins the triangles waiting in the batch: before the bins take anything
  // (a clear) from elsewhere while this rasterizer lives.
  void binWaiting();
  // The faces drawn from here to endKeptFaces are, byte for byte and in order, those drawn
  // after the same token in the last pass, with one state (0: nothing known). True when
  // they were binned from what that pass kept: the caller then leaves them out. A change of
  // state, viewport or target amid them makes the next pass set them up anew.
  bool drawKeptFaces(std::uint64_t token);
  void endKeptFaces();

  // The current state, kept for faces filled later in runs (drawFaceRuns); `fills` is false
  // unless the fill is solid and there is a target and bins.
  struct RunState {
    std::uint32_t binned;
    SetupKey key;
    bool fills;
  };
  RunState runState();
  // Faces filled on all workers in runs: run r's corners are written by write(r) on the
  // thread that then sets them up and bins them, each face a fan of `faceCounts[i]` corners
  // one after the other from `corners`, in `state`. The runs go to the bins in their order,
  // after everything drawn before, as if each face were drawn as a new polygon (without
  // memo or batch). A run whose state does not fill is only written. A `held` run is set up
  // with the others but goes to the bins only at drawHeldRuns, as if drawn there.
  struct FaceRun {
    const RunState* state;
    const Vertex* corners;
    const std::uint32_t* faceCounts;
    std::uint32_t faces;
    bool held = false;
  };
  // The held runs of one drawFaceRuns.
  struct HeldRuns {
    std::uint32_t span;
    std::size_t triangles;  // those of the runs that fill
  };
  template <class Write>
  HeldRuns drawFaceRuns(const FaceRun* runs, int count, Write&& write) {
    using W = std::remove_reference_t<Write>;
    return drawFaceRuns(runs, count, [](void* w, int r) { (*static_cast<W*>(w))(r); }, &write);
  }
  HeldRuns drawFaceRuns(const FaceRun* runs, int count, void (*write)(void* context, int run), void* context);
  void drawHeldRuns(const HeldRuns& held);

  // One face, drawn by the fill mode: its vertices, its own edges, or a fan (v0, vi, vi+1).
  void drawPolygon(const Vertex* vertices, const std::uint32_t* indices, int count);
  // Independent triangles (3 indices each), each drawn as a polygon.
  void drawTriangles(const Vertex* vertices, const std::uint32_t* indices, int triangleCount);
  void drawLine(const Vertex& a, const Vertex& b);
  void drawPoint(const Vertex& v);

 private:
  void chooseRoutines();
  void fillTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2);
  // Sets the triangle up here and now and bins it; with `keep`, the memo keeps it too.
  void setUpAndBin(const Vertex& v0, const Vertex& v1, const Vertex& v2, bool keep);
  void binSetUps(std::span<const PlacedTriangle> setUps);
  // After a change of state, viewport or target.
  void refreshSetupKey();
  // The current state among the bins' states, added on first use after a change.
  std::uint32_t binnedState();

  FillContext context_;
  Rect viewport_;
  State state_;
  ColorMode colorMode_{};  // set by the constructor
  FillRoutine fill_ = nullptr;
  PlotRoutine plot_ = nullptr;
  TileBins* bins_;
  SetupMemo* memo_;
  SetupBatch* batch_;
  SetupKey setupKey_{};  // refreshed with the state and the viewport
  bool facesNew_ = false;
  bool verticesStay_ = false;
  // Between drawKeptFaces and endKeptFaces: faces being kept, or left out as binned already.
  enum class KeptFaces { None, Keeping, Binned } keptFaces_ = KeptFaces::None;
  std::uint32_t binnedState_ = 0;
  bool binnedStateKnown_ = false;
};

}  // namespace raster
