// The hardware device's back end: pictures on the graphics card and drawing into them
// through OpenGL. Only the surface layer and the 3D device use it; this header names no
// OpenGL type.
//
//   if (!gl::available()) ...                         // no context: no hardware device
//   auto colour = gl::Image::make(gl::Image::Kind::Color, w, h);
//   gl::Renderer r;  r.setTarget(colour.get(), depth.get());  r.setState(s);
//   r.drawPolygon(vertices, indices, n);  r.finish();
//   gl::present(*colour, source, hostWindow, dest, clientW, clientH);   // a buffer swap
//
// Vertices, states and rectangles are the software rasterizer's (platform/raster/raster.h):
// both back ends take the same triangles. Pictures keep the surfaces' row order, top row
// first; presenting turns them the right way up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/pixels.h"
#include "platform/raster/raster.h"

namespace gl {

// True when the host made the context; a test can make it fail ("host OpenGL context").
bool available();
// True once the driver reports the context reset (where it can tell: a robust context),
// or when a test says so ("OpenGL context lost"): nothing drawn on the card shows any more.
bool contextLost();
// Video memory the driver reports (or the default the host assumes), in bytes.
std::uint64_t videoMemory();
const std::string& rendererName();

// A colour picture (RGBA, 8 bits a channel) or a depth buffer on the card.
class Image {
 public:
  enum class Kind { Color, Depth };
  // Null when the card refuses the size.
  static std::unique_ptr<Image> make(Kind kind, int width, int height, int depthBits = 0);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  Kind kind() const { return kind_; }
  int width() const { return width_; }
  int height() const { return height_; }
  unsigned name() const { return name_; }

  // Colour only: `rect` of the picture from the same rectangle of `pixels` (565, packed
  // RGB or XRGB, the surface's size) and back.
  void upload(const core::PixelBuffer& pixels, const raster::Rect& rect);
  void download(const core::PixelBuffer& pixels, const raster::Rect& rect) const;
  // Black, or "far" for depth.
  void clear();

 private:
  Image(Kind kind, int width, int height, unsigned name) : kind_(kind), width_(width), height_(height), name_(name) {}
  Kind kind_;
  int width_, height_;
  unsigned name_;  // a texture for colour, a renderbuffer for depth
};

// Shows `source` of `picture` at `dest` of a window's client area (clientWidth x
// clientHeight, scaled to the window with its aspect kept, black around), then swaps the
// window's buffers. False when the context cannot be made current there (or a test says
// so: "OpenGL present").
bool present(const Image& picture, const raster::Rect& source, int hostWindow, const raster::Rect& dest,
             int clientWidth, int clientHeight);

// Draws faces into a colour picture and its depth buffer. Faces of one state are batched
// and sent on a change of state, target or viewport, a clear, or finish().
class Renderer {
 public:
  // Null, with the driver's words in `error`, when the shaders do not build.
  static std::unique_ptr<Renderer> make(std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void setTarget(const Image* color, const Image* depth);
  void setViewport(const raster::Rect& viewport);
  void setState(const raster::State& state);
  // One face by the fill mode: its vertices, its own edges, or a fan (v0, vi, vi+1).
  void drawPolygon(const raster::Vertex* vertices, const std::uint32_t* indices, int count);
  void clearColor(const raster::Rect& rect, std::uint32_t rgb);
  void clearDepth(const raster::Rect& rect);
  // Sends what is batched; textures unused for a while leave the card.
  void finish();

 private:
  struct Objects;
  struct CachedTexture {
    unsigned name = 0;
    unsigned lastUse = 0;
    int filter = -1;
  };
  explicit Renderer(std::unique_ptr<Objects> objects);
  void flush();
  void bindTarget();
  void applyState();
  unsigned textureFor(const raster::Texture& texture);

  std::unique_ptr<Objects> objects_;
  const Image* color_ = nullptr;
  const Image* depth_ = nullptr;
  bool targetBound_ = false;
  raster::Rect viewport_{};
  raster::State state_;
  std::vector<raster::Vertex> batch_;
  int primitive_ = 0;  // the OpenGL primitive of the batch
  std::unordered_map<std::uint64_t, CachedTexture> textures_;
  unsigned frame_ = 0;
};

}  // namespace gl
