// Internal to platform/ddraw/: the surface object behind IDirectDrawSurface.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw/direct_draw.h"
#include "platform/ddraw/surface.h"
#include "platform/gl/gl.h"

namespace ddraw {

class Clipper;
using core::Ref;

enum class Role {
  Primary,      // windowed: the screen seen through the clipper's window; no memory
  FrontBuffer,  // full screen: the shown buffer of a flipping chain
  BackBuffer,   // full screen: the drawn buffer of the chain, owned by the front buffer
  Plain,        // off-screen memory
  Depth,        // z-buffer
};

class Surface final : public IDirectDrawSurface, public core::RefCounted {
 public:
  Surface(std::shared_ptr<DisplayState> display, Role role, const char* detail, DWORD caps);
  ~Surface() override;
  LUMIVEX_REFCOUNTED

  // Memory for width x height of `format`, or of depthBits for a z-buffer; cleared to 0.
  HRESULT allocate(int width, int height, core::PixelFormat format, bool videoMemory);
  HRESULT allocateDepth(int width, int height, int depthBits, bool videoMemory);
  // The front buffer takes the back buffer of its chain.
  void chainBackBuffer(Surface* back);

  Role role() const { return role_; }
  bool hasPixels() const { return role_ != Role::Depth && !memory_.empty(); }
  core::PixelBuffer pixels();
  core::DepthBuffer depth();
  Surface* attachedDepthSurface() const { return depth_.get(); }
  bool lost() const;
  // The work a device keeps back for this surface, or for the one this z-buffer belongs to.
  // A z-buffer's readers need everything drawn, the others the picture.
  void finishPendingDrawing(PendingDrawing::Need need = PendingDrawing::Need::Picture);
  void holdPending(PendingDrawing* drawing);
  void dropPending(PendingDrawing* drawing);
  // The hardware device draws here: the picture (a z-buffer's values) moves to the card,
  // and the memory stays as the staging area of Lock and GetDC.
  HRESULT moveToCard();
  gl::Image* card() const { return card_.get(); }
  Surface* chainFront() const { return chainFront_; }
  // The card's picture shown over the window's whole client area.
  HRESULT showCardIn(HWND window);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT AddAttachedSurface(IDirectDrawSurface* attached) override;
  HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
  HRESULT Flip(IDirectDrawSurface* override, DWORD flags) override;
  HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** attached) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override;
  HRESULT IsLost() override;
  HRESULT Restore() override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void** memory) override;
  HRESULT Unlock(void* memory) override;

 private:
  HRESULT allocateUnits(int width, int height, int bytesPerUnit, bool videoMemory);
  bool busy() const { return locked_ || dc_; }
  RECT whole() const { return {0, 0, width_, height_}; }
  HRESULT bltToScreen(const RECT* destRect, Surface* source, const RECT* sourceRect, DWORD flags, const DDBLTFX* fx);
  HRESULT present();
  HRESULT presentCard(HWND window, const RECT* sourceRect, const RECT& destScreen);
  void revalidate();

  std::shared_ptr<DisplayState> display_;
  Role role_;
  DWORD caps_;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  int bytesPerUnit_ = 0;
  core::PixelFormat format_ = core::PixelFormat::Xrgb8888;
  int depthBits_ = 0;
  std::vector<std::uint8_t> memory_;
  std::unique_ptr<gl::Image> card_;
  RECT lockedRect_{};
  unsigned generation_;
  ModeInfo madeFor_;                // the display mode at creation
  Ref<Surface> chainBack_;          // held by the front buffer
  Surface* chainFront_ = nullptr;   // not held: the front buffer outlives its back buffer
  Ref<Surface> depth_;              // the attached z-buffer
  Surface* attachedTo_ = nullptr;   // not held: the z-buffer's holder
  Ref<Clipper> clipper_;
  HDC dc_ = nullptr;
  bool locked_ = false;
  PendingDrawing* pending_ = nullptr;
};

}  // namespace ddraw
