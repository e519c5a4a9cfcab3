// The retained-mode device: a back buffer (and its z-buffer) the viewports draw into, with
// the device's quality, texture quality, render mode, shades and dither.
//
//   Device* d = Device::from(viewport.device());
//   RenderTarget t;
//   if (d && d->target(&t)) ... t.color, t.depth   // fetched anew each frame: Flip moves memory
//   raster::TileBins& bins = d->drawInto(t);        // clears and primitives kept for later
//
// What the viewports draw is kept in the device's tile bins and drawn at Update, or as
// soon as anyone looks at the back buffer or its z-buffer through the surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3drm.h"
#include "platform/ddraw.h"
#include "platform/ddraw/surface.h"
#include "platform/gl/gl.h"
#include "platform/raster/raster.h"
#include "platform/raster/setup_batch.h"
#include "platform/raster/setup_memo.h"
#include "platform/raster/tiles.h"
#include "platform/retained/lit_meshes.h"
#include "platform/retained/objects.h"
#include "platform/retained/render_lists.h"

namespace retained {

struct RenderTarget {
  core::PixelBuffer color;
  core::DepthBuffer depth;  // bits null when there is none
  // The hardware device: the pictures on the card instead (depth null when there is none).
  const gl::Image* cardColor = nullptr;
  const gl::Image* cardDepth = nullptr;
};

class Device final : public IDirect3DRMDevice3,
                     public IDirect3DRMWinDevice,
                     public core::RefCounted,
                     private ddraw::PendingDrawing {
 public:
  Device(IDirectDrawSurface* backBuffer, bool ramp);
  // The hardware device: draws with `card` into surfaces already placed on the card.
  Device(IDirectDrawSurface* backBuffer, std::unique_ptr<gl::Renderer> card);
  ~Device() override;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED

  HRESULT GetDirect3DDevice2(IDirect3DDevice2** device) override;
  HRESULT SetQuality(D3DRMRENDERQUALITY quality) override;
  D3DRMRENDERQUALITY GetQuality() override { return quality_; }
  HRESULT SetTextureQuality(D3DRMTEXTUREQUALITY quality) override;
  D3DRMTEXTUREQUALITY GetTextureQuality() override { return textureQuality_; }
  HRESULT SetRenderMode(DWORD flags) override;
  DWORD GetRenderMode() override { return renderMode_; }
  HRESULT SetShades(DWORD shades) override;
  DWORD GetShades() override { return shades_; }
  HRESULT SetDither(BOOL dither) override;
  BOOL GetDither() override { return dither_ ? TRUE : FALSE; }
  DWORD GetWidth() override;
  DWORD GetHeight() override;
  D3DCOLORMODEL GetColorModel() override { return ramp_ ? D3DCOLOR_MONO : D3DCOLOR_RGB; }
  HRESULT Update() override;

  HRESULT HandlePaint(HDC dc) override;
  HRESULT HandleActivate(WORD state) override;

  bool ramp() const { return ramp_; }
  gl::Renderer* card() const { return card_.get(); }
  bool dither() const { return dither_; }
  // The back buffer's pixels and depth now; a private 16-bit depth buffer stands in when
  // the surface has none we can use. False when the surface has no pixels to draw into.
  bool target(RenderTarget* out);
  // The bins for `target`, the one target() gave.
  raster::TileBins& drawInto(const RenderTarget& target);
  // Keeps a texture alive while primitives that sample it wait in the bins.
  void keepUntilDrawn(Texture* texture);
  // The triangle set-ups of the last Render, for the next one to reuse.
  raster::SetupMemo& setupMemo() { return setupMemo_; }
  // Where a Render's new triangles wait to be set up together.
  raster::SetupBatch& setupBatch() { return setupBatch_; }
  // The meshes' lit corners of the last Render, and the view they were lit for.
  LitMeshes& litMeshes() { return litMeshes_; }
  std::vector<float>& viewKey() { return viewKey_; }
  // Storage for a Render's lists.
  RenderLists& renderLists() { return renderLists_; }

  static Device* from(IDirect3DRMDevice3* device);

 private:
  Ref<IDirectDrawSurface> backBuffer_;
  Ref<IDirect3DDevice2> immediate_;  // made on first request; released before the back buffer
  bool ramp_;
  std::unique_ptr<gl::Renderer> card_;  // the hardware device's; it draws at once, no bins
  D3DRMRENDERQUALITY quality_ = D3DRMRENDER_FLAT;
  D3DRMTEXTUREQUALITY textureQuality_ = D3DRMTEXTURE_NEAREST;
  DWORD renderMode_ = 0;
  DWORD shades_ = 32;
  bool dither_ = true;
  std::vector<std::uint8_t> privateDepth_;
  raster::TileBins bins_;
  raster::SetupMemo setupMemo_;
  raster::SetupBatch setupBatch_;
  LitMeshes litMeshes_;
  std::vector<float> viewKey_;  // storage for the next Render's view key
  RenderLists renderLists_;
  std::vector<Ref<Texture>> sampled_;  // the textures the bins' primitives point into

  void finishDrawing(Need need) override;
};

// Lower of two qualities, field by field (shade, light, fill).
D3DRMRENDERQUALITY lowerQuality(D3DRMRENDERQUALITY a, D3DRMRENDERQUALITY b);

}  // namespace retained
