// Faces into a picture on the card: the software device's triangles, drawn by shaders.
//
// Vertices arrive in homogeneous window coordinates (X, Y, Z, W) of the whole target, so
// the vertex shader only rescales them to the viewport's clip space: the card then clips
// against the same six planes, divides by W, interpolates colour and texture coordinates
// over W and tests depth Z/W "less or equal", as the software rasterizer does. Lighting
// is done per vertex before the hand-over, by the same code for both devices.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/core/instruments.h"
#include "platform/gl/context.h"
#include "platform/gl/gl.h"
#include "platform/host/host.h"

namespace gl {
namespace {

// Dividing by W afterwards gives 2 * (X/W - viewport.x) / width - 1. With a viewport at x 100, 200
// wide, a vertex of X 400 and W 2 lies on pixel 200: 2 * (400 - 200) / 200 - 2 = 0, the middle.
// The nudge is multiplied by W so that the same division leaves it a constant number of pixels.
// There is no version line here because compile() puts one in front.
constexpr const char* kVertexShader = R"(
in vec4 position;
in vec4 color;
in vec2 texel;
uniform vec4 viewport;  // x, y, width, height in target pixels
uniform float nudge;    // pixels added to x and y of lines and points
out vec4 shade;
out vec2 uv;
void main() {
  float w = position.w;
  vec2 pixel = position.xy + nudge * w;
  gl_Position = vec4(2.0 * (pixel.x - viewport.x * w) / viewport.z - w,
                     2.0 * (pixel.y - viewport.y * w) / viewport.w - w,
                     2.0 * position.z - w, w);
  gl_PointSize = 1.0;
  shade = color;
  uv = texel;
}
)";

// Textured faces: the lit colour times the texel, alpha times alpha.
constexpr const char* kFragmentShader = R"(
in vec4 shade;
in vec2 uv;
uniform sampler2D picture;
uniform bool textured;
out vec4 fragment;
void main() {
  vec4 c = shade;
  if (textured) c *= texture(picture, uv);
  fragment = clamp(c, 0.0, 1.0);
}
)";

// Our lines light the pixel row (or column) that holds them; the card's diamond rule may
// pick the one above for a line lying exactly on a pixel border. A nudge far below a
// pixel settles that tie our way and moves nothing else.
constexpr float kLineNudge = 1.0f / 64.0f;

// How long a texture no face used stays on the card, in finished renders.
constexpr unsigned kTextureKeep = 120;

// Returns 0 and fills *error when the source is refused. The header is a separate first part
// because the version line must come before all other GLSL, and it differs between desktop GL and
// ES.
GLuint compile(GLenum kind, const char* body, std::string* error) {
  const char* header = host::glInfo().es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
  const char* parts[] = {header, body};
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char log[512] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  *error = log;
  glDeleteShader(shader);
  return 0;
}

// The sampler of each texture quality: minification, magnification, whether mips are used.
struct Sampling {
  GLint min, mag;
};
// The minification value holds two choices, the filter within a level and the one between levels;
// magnification reads the largest level only, so its value has no mip part. MipLinear, for
// example, blends texels inside the single nearest level, while LinearMipNearest blends one texel
// from each of two levels.
Sampling samplingOf(raster::Filter filter) {
  switch (filter) {
    case raster::Filter::Nearest: return {GL_NEAREST, GL_NEAREST};
    case raster::Filter::Linear: return {GL_LINEAR, GL_LINEAR};
    case raster::Filter::MipNearest: return {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST};
    case raster::Filter::MipLinear: return {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR};
    case raster::Filter::LinearMipNearest: return {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST};
    case raster::Filter::LinearMipLinear: return {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR};
  }
  return {GL_NEAREST, GL_NEAREST};
}

}  // namespace

// Zero stands for an object not made yet. A uniform location of -1 is one that GL ignores when it
// is set.
struct Renderer::Objects {
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint framebuffer = 0;
  GLint viewport = -1;
  GLint nudge = -1;
  GLint textured = -1;
  GLint picture = -1;
};

// Each failure returns null with *error filled, and deletes the GL objects made up to that point.
std::unique_ptr<Renderer> Renderer::make(std::string* error) {
  if (!available()) {
    *error = "no OpenGL context";
    return nullptr;
  }
  if (core::injectedFault("OpenGL shader build")) {
    *error = "refused by a test";
    return nullptr;
  }
  auto objects = std::make_unique<Objects>();
  GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, error);
  // The fragment shader is tried only after the vertex shader compiled, so *error keeps the log of
  // the first failure.
  GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    return nullptr;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  // Locations take effect at the link, so they are bound before it. They must agree with the
  // indices given to glVertexAttribPointer below.
  glBindAttribLocation(program, 0, "position");
  glBindAttribLocation(program, 1, "color");
  glBindAttribLocation(program, 2, "texel");
  glLinkProgram(program);
  // The program keeps attached shaders alive; deleting them here only means they go when the
  // program goes.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[512] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    *error = log;
    glDeleteProgram(program);
    return nullptr;
  }
  objects->program = program;
  objects->viewport = glGetUniformLocation(program, "viewport");
  objects->nudge = glGetUniformLocation(program, "nudge");
  objects->textured = glGetUniformLocation(program, "textured");
  objects->picture = glGetUniformLocation(program, "picture");
  glGenVertexArrays(1, &objects->vertexArray);
  glGenBuffers(1, &objects->vertexBuffer);
  glGenFramebuffers(1, &objects->framebuffer);
  // The vertex array records the layout together with the buffer bound at each pointer call, so
  // both are bound first. flush() can then refill the buffer without describing the layout again.
  glBindVertexArray(objects->vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, objects->vertexBuffer);
  constexpr GLsizei stride = sizeof(raster::Vertex);
  // Four floats are read from x on, four from r on and two from u on, so those fields of
  // raster::Vertex must stay adjacent and in shader order.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(raster::Vertex, x)));
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(raster::Vertex, r)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(raster::Vertex, u)));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  return std::unique_ptr<Renderer>(new Renderer(std::move(objects)));
}

Renderer::Renderer(std::unique_ptr<Objects> objects) : objects_(std::move(objects)) {}

Renderer::~Renderer() {
  // GL calls need a current context; when none can be had, no name is deleted here.
  if (!makeCurrent()) return;
  for (auto& [serial, cached] : textures_) glDeleteTextures(1, &cached.name);
  glDeleteFramebuffers(1, &objects_->framebuffer);
  glDeleteBuffers(1, &objects_->vertexBuffer);
  glDeleteVertexArrays(1, &objects_->vertexArray);
  glDeleteProgram(objects_->program);
}

// Waiting faces belong to the old target, so they are drawn before the pointers change. Clearing
// targetBound_ makes the next bindTarget() attach the new images.
void Renderer::setTarget(const Image* color, const Image* depth) {
  if (color == color_ && depth == depth_) return;
  flush();
  color_ = color;
  depth_ = depth;
  targetBound_ = false;
}

// The batch holds vertices only and flush() reads viewport_ when it draws, so the old faces must
// go out first.
void Renderer::setViewport(const raster::Rect& viewport) {
  flush();
  viewport_ = viewport;
}

// An unchanged state keeps the batch growing, which saves draw calls. A field added to
// raster::State must join this comparison, or a change in it alone would be dropped.
void Renderer::setState(const raster::State& state) {
  const raster::State& s = state_;
  if (s.shade == state.shade && s.fill == state.fill && s.cullBack == state.cullBack && s.texture == state.texture &&
      s.filter == state.filter && s.blend == state.blend && s.depthTest == state.depthTest &&
      s.depthWrite == state.depthWrite && s.dither == state.dither)
    return;
  flush();
  state_ = state;
}

// Faces are only collected here; flush() draws them. One primitive_ serves the whole batch, which
// holds because a change of fill passes through setState() and flushes first.
void Renderer::drawPolygon(const raster::Vertex* vertices, const std::uint32_t* indices, int count) {
  if (count < 1) return;
  switch (state_.fill) {
    case raster::Fill::Points:
      primitive_ = GL_POINTS;
      for (int i = 0; i < count; ++i) batch_.push_back(vertices[indices[i]]);
      break;
    case raster::Fill::Wireframe:
      primitive_ = GL_LINES;
      // The modulo closes the outline: three vertices give the edges 0-1, 1-2 and 2-0. A single
      // vertex has no edge and adds nothing.
      for (int i = 0; i < count && count > 1; ++i) {
        batch_.push_back(vertices[indices[i]]);
        batch_.push_back(vertices[indices[(i + 1) % count]]);
      }
      break;
    case raster::Fill::Solid:
      primitive_ = GL_TRIANGLES;
      // A fan around the first vertex, right for convex faces: five vertices give (0,1,2), (0,2,3)
      // and (0,3,4), nine entries in the batch. Fewer than three give none.
      for (int i = 1; i + 1 < count; ++i) {
        batch_.push_back(vertices[indices[0]]);
        batch_.push_back(vertices[indices[i]]);
        batch_.push_back(vertices[indices[i + 1]]);
      }
      break;
  }
}

// The framebuffer object remembers its attachments, so they are set only after a change of target,
// but it is bound on each call because finish() unbinds it. Name 0 detaches an image the target
// lacks.
void Renderer::bindTarget() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, objects_->framebuffer);
  if (targetBound_) return;
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_ ? color_->name() : 0, 0);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_ ? depth_->name() : 0);
  targetBound_ = true;
}

// Waiting faces are drawn first, so that the clear covers them and not the reverse. glClear heeds
// the scissor and the colour mask but not the viewport, hence the scissor set to rect. An rgb of
// 0xFF8000 becomes 1.0, 0.502, 0.0, with alpha 1.
void Renderer::clearColor(const raster::Rect& rect, std::uint32_t rgb) {
  flush();
  if (!color_ || !makeCurrent()) return;
  bindTarget();
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
               static_cast<float>(rgb & 255) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::clearDepth(const raster::Rect& rect) {
  flush();
  if (!depth_ || !makeCurrent()) return;
  bindTarget();
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  // glClear leaves depth untouched while the mask is off, and applyState() may have left it off.
  glDepthMask(GL_TRUE);
  clearDepthToFar();
  glClear(GL_DEPTH_BUFFER_BIT);
}

// Leaves the texture bound to the active unit, with the filter of the current state. Pixels are
// uploaded once per serial; later calls reuse the copy until finish() drops it.
unsigned Renderer::textureFor(const raster::Texture& texture) {
  CachedTexture& cached = textures_[texture.serial()];
  cached.lastUse = frame_;
  if (!cached.name) {
    glGenTextures(1, &cached.name);
    glBindTexture(GL_TEXTURE_2D, cached.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    std::vector<std::uint8_t> rgba;
    // The software chain, level by level: both devices sample the same mip pictures.
    for (int i = 0; i < texture.levelCount(); ++i) {
      const raster::Texture::Level& level = texture.level(i);
      rgba.resize(static_cast<std::size_t>(level.width) * level.height * 4);
      std::uint8_t* out = rgba.data();
      for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x, out += 4) {
          const std::uint32_t argb = level.at(x, y);
          // GL wants the bytes in the order R, G, B, A whatever the machine's byte order:
          // 0x80FF4020 is stored as FF 40 20 80.
          out[0] = static_cast<std::uint8_t>(argb >> 16);
          out[1] = static_cast<std::uint8_t>(argb >> 8);
          out[2] = static_cast<std::uint8_t>(argb);
          out[3] = static_cast<std::uint8_t>(argb >> 24);
        }
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // Without this limit GL expects a chain down to 1x1 and treats a shorter one as incomplete
    // under the mip filters. Four levels give a maximum of 3.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture.levelCount() - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  } else {
    glBindTexture(GL_TEXTURE_2D, cached.name);
  }
  const int filter = static_cast<int>(state_.filter);
  // Filters are stored in the texture object itself, so the last one set is remembered per texture
  // and sent again only when it differs.
  if (cached.filter != filter) {
    const Sampling sampling = samplingOf(state_.filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling.min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling.mag);
    cached.filter = filter;
  }
  return cached.name;
}

// Sets everything a draw depends on each time, since the clears change the scissor and the depth
// mask in between. The context must already be current.
void Renderer::applyState() {
  bindTarget();
  glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  glUseProgram(objects_->program);
  glUniform4f(objects_->viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
              static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
  glUniform1f(objects_->nudge, state_.fill == raster::Fill::Solid ? 0.0f : kLineNudge);
  // Screen y runs down in both the vertices and the picture's rows, so a clockwise front
  // face has a positive area in the card's own (y up) reckoning: counter-clockwise.
  glFrontFace(GL_CCW);
  if (state_.cullBack && state_.fill == raster::Fill::Solid) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (depth_ && state_.depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(depth_ && state_.depthWrite ? GL_TRUE : GL_FALSE);
  if (state_.blend) {
    glEnable(GL_BLEND);
    // Source 0.8 with alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  // textureFor() binds to whichever unit is active, so unit 0 is chosen first, the one the sampler
  // uniform names.
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(objects_->picture, 0);
  glUniform1i(objects_->textured, state_.texture ? 1 : 0);
  if (state_.texture) textureFor(*state_.texture);
}

// Draws the batch with the state, viewport and target still in force, which is why the setters
// call it before they change anything.
void Renderer::flush() {
  if (batch_.empty()) return;
  if (color_ && makeCurrent()) {
    applyState();
    glBindVertexArray(objects_->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, objects_->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(raster::Vertex)), batch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(static_cast<GLenum>(primitive_), 0, static_cast<GLsizei>(batch_.size()));
  }
  // Emptied even when nothing could be drawn, so faces sent without a target or context do not
  // turn up in a later one.
  batch_.clear();
}

void Renderer::finish() {
  flush();
  if (!makeCurrent()) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  ++frame_;
  for (auto it = textures_.begin(); it != textures_.end();) {
    // frame_ has just been advanced: a texture last used in frame 10 survives up to frame 130 and
    // goes at 131.
    if (frame_ - it->second.lastUse > kTextureKeep) {
      glDeleteTextures(1, &it->second.name);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace gl
