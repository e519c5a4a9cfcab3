// Pictures on the card and their presentation on a window.
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "platform/core/instruments.h"
#include "platform/gl/context.h"
#include "platform/gl/gl.h"
#include "platform/host/host.h"

namespace gl {
namespace {

// The framebuffer pictures are read through when presented.
GLuint readFramebuffer() {
  // Made on first use, so a context must already be current. Download, clear and present share
  // this one object and attach their own picture to it.
  static GLuint name = 0;
  if (!name) glGenFramebuffers(1, &name);
  return name;
}

// The buffer only grows, so it may be longer than asked and still hold old bytes. The next call
// reuses it, so its contents must be consumed before then.
std::vector<std::uint8_t>& scratch(std::size_t bytes) {
  static std::vector<std::uint8_t> rows;
  if (rows.size() < bytes) rows.resize(bytes);
  return rows;
}

}  // namespace

void clearDepthToFar() {
  // OpenGL ES has only the float form of this call.
  host::glInfo().es ? glClearDepthf(1.0f) : glClearDepth(1.0);
}

bool makeCurrent() { return host::glMakeCurrent(0); }

// Success also leaves the context current, which Image::make relies on for its GL calls.
bool available() {
  if (core::injectedFault("host OpenGL context")) return false;
  return makeCurrent();
}

bool contextLost() {
  if (core::injectedFault("OpenGL context lost")) return true;
  // A context that cannot be made current counts as lost.
  if (!makeCurrent()) return true;
  // Asked once, after the context is current, because version and extensions belong to a context.
  // The reset query is core from OpenGL ES 3.2 (32) and OpenGL 4.5 (45); without it a reset goes
  // unnoticed and the answer is false.
  static const bool canTell = epoxy_gl_version() >= (host::glInfo().es ? 32 : 45) ||
                              epoxy_has_gl_extension("GL_KHR_robustness");
  return canTell && glGetGraphicsResetStatus() != GL_NO_ERROR;
}

std::uint64_t videoMemory() { return host::glInfo().videoMemoryBytes; }
const std::string& rendererName() { return host::glInfo().renderer; }

std::unique_ptr<Image> Image::make(Kind kind, int width, int height, int depthBits) {
  if (!available() || width <= 0 || height <= 0) return nullptr;
  GLint largest = 0;
  // Textures and renderbuffers have separate size limits, so the one for this kind is asked.
  glGetIntegerv(kind == Kind::Color ? GL_MAX_TEXTURE_SIZE : GL_MAX_RENDERBUFFER_SIZE, &largest);
  if (width > largest || height > largest) return nullptr;
  // Errors left by earlier calls must not be taken for this one's (a lost context may
  // report forever, hence the bound).
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLuint name = 0;
  if (kind == Kind::Color) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The null pointer reserves storage without filling it; clear() below gives it defined
    // contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  } else {
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    // Depths above 16 bits, 32 included, get 24 on the card.
    glRenderbufferStorage(GL_RENDERBUFFER, depthBits <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, width,
                          height);
  }
  // The driver reports a refused allocation only through the error flag, which is why it was
  // emptied beforehand.
  if (glGetError() != GL_NO_ERROR) {
    kind == Kind::Color ? glDeleteTextures(1, &name) : glDeleteRenderbuffers(1, &name);
    return nullptr;
  }
  std::unique_ptr<Image> image(new Image(kind, width, height, name));
  image->clear();
  return image;
}

// Without a current context there is nothing to delete the name in, so it is left alone.
Image::~Image() {
  if (!makeCurrent()) return;
  kind_ == Kind::Color ? glDeleteTextures(1, &name_) : glDeleteRenderbuffers(1, &name_);
}

// The rectangle addresses the same place in the surface and in the texture and is not clipped
// here, so it must lie within both.
void Image::upload(const core::PixelBuffer& pixels, const raster::Rect& rect) {
  if (kind_ != Kind::Color || rect.width <= 0 || rect.height <= 0 || !makeCurrent()) return;
  std::vector<std::uint8_t>& rgba = scratch(static_cast<std::size_t>(rect.width) * rect.height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x, out += 4) {
      const std::uint32_t rgb = core::readPixel(pixels, x, y);
      // Red goes first, as GL_RGBA expects: 0xFF8000 becomes the bytes 255, 128, 0, and alpha is
      // opaque.
      out[0] = static_cast<std::uint8_t>(rgb >> 16);
      out[1] = static_cast<std::uint8_t>(rgb >> 8);
      out[2] = static_cast<std::uint8_t>(rgb);
      out[3] = 255;
    }
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void Image::download(const core::PixelBuffer& pixels, const raster::Rect& rect) const {
  if (kind_ != Kind::Color || rect.width <= 0 || rect.height <= 0 || !makeCurrent()) return;
  std::vector<std::uint8_t>& rgba = scratch(static_cast<std::size_t>(rect.width) * rect.height * 4);
  GLint drawn = 0;
  // The read binding is saved and put back, so a download in the middle of other drawing does not
  // disturb it.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawn);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Upload stored the top row at y 0, so rows come back in surface order and need no turning over.
  glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
  const std::uint8_t* in = rgba.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x, in += 4)
      core::writePixel(pixels, x, y, (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2]);
}

void Image::clear() {
  if (!makeCurrent()) return;
  GLuint framebuffer = readFramebuffer();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  if (kind_ == Kind::Color) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
    // The framebuffer is shared, so the attachment of the other kind is removed; only this picture
    // may take part in the clear.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  } else {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name_);
  }
  // Scissor and write masks also limit glClear, so leftovers from earlier drawing could leave
  // parts uncleared. These settings are not put back afterwards.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  clearDepthToFar();
  glClear(kind_ == Kind::Color ? GL_COLOR_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
  // Detaching keeps the shared framebuffer from holding on to a picture that is deleted later.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

bool present(const Image& picture, const raster::Rect& source, int hostWindow, const raster::Rect& dest,
             int clientWidth, int clientHeight) {
  // The client size is a divisor in the scaling below, so zero must be stopped here.
  if (picture.kind() != Image::Kind::Color || clientWidth <= 0 || clientHeight <= 0) return false;
  if (core::injectedFault("OpenGL present")) return false;
  if (!host::glMakeCurrent(hostWindow)) return false;
  int drawableWidth = 0, drawableHeight = 0;
  host::glDrawableSize(hostWindow, &drawableWidth, &drawableHeight);
  if (drawableWidth <= 0 || drawableHeight <= 0) return false;
  // The client area scaled into the window: the largest rectangle of its aspect, centred.
  long long sw = drawableWidth, sh = drawableHeight, cw = clientWidth, ch = clientHeight;
  // Cross-multiplying compares the aspects without fractions. For a 1920x1080 window and a 640x480
  // client, 1920 * 480 exceeds 1080 * 640, so the height stays 1080, the width becomes 1440 and
  // offsetX is 240.
  long long fitW = sw, fitH = sh;
  if (sw * ch <= sh * cw) fitH = sw * ch / cw;
  else fitW = sh * cw / ch;
  const long long offsetX = (sw - fitW) / 2, offsetY = (sh - fitH) / 2;
  // Maps edges rather than sizes, so neighbouring rectangles meet without a gap. In the example
  // above x 320 gives 240 + 320 * 1440 / 640 = 960, the middle of the window.
  auto mapX = [&](long long x) { return static_cast<GLint>(offsetX + x * fitW / cw); };
  auto mapY = [&](long long y) { return static_cast<GLint>(offsetY + y * fitH / ch); };

  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.name(), 0);
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  // Clears the whole window, so the borders and whatever lies outside the destination turn black.
  glClear(GL_COLOR_BUFFER_BIT);
  // Picture rows run top down, the window's bottom up: the blit turns them over.
  const GLint x0 = mapX(dest.x), x1 = mapX(dest.x + dest.width);
  // Window y counts from the bottom: in the same example y 0 to 480 gives top 1080 and bottom 0,
  // so source row 0 lands on the upper edge.
  const GLint top = drawableHeight - mapY(dest.y), bottom = drawableHeight - mapY(dest.y + dest.height);
  glBlitFramebuffer(source.x, source.y, source.x + source.width, source.y + source.height, x0, top, x1, bottom,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  host::glSwap(hostWindow);
  return true;
}

}  // namespace gl
