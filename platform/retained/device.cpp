// Devices: the RGB and ramp software devices and the hardware device over a back buffer.
#include "platform/retained/device.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/core/instruments.h"
#include "platform/ddraw/direct3d.h"
#include "platform/ddraw/surface.h"
#include "platform/win32/bridge.h"

namespace retained {

// The software device: card_ stays null, which is how target, HandlePaint and the viewport calls
// know to draw through bins_ rather than a renderer.
Device::Device(IDirectDrawSurface* backBuffer, bool ramp)
    : RefCounted("IDirect3DRMDevice3"), backBuffer_(backBuffer), ramp_(ramp) {}

Device::Device(IDirectDrawSurface* backBuffer, std::unique_ptr<gl::Renderer> card)
    : RefCounted("IDirect3DRMDevice3"), backBuffer_(backBuffer), ramp_(false), card_(std::move(card)) {}

// Primitives waiting in the bins point into privateDepth_ and the textures in sampled_, so they
// must be drawn before the members go away.
Device::~Device() { finishDrawing(Need::Everything); }

HRESULT Device::QueryInterface(REFIID riid, void** object) {
  // Both base interfaces derive from IUnknown. Answering it through IDirect3DRMDevice3 each time
  // gives the one stable identity pointer that COM requires.
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMDevice3)
    return core::answerInterface(static_cast<IDirect3DRMDevice3*>(this), object);
  if (riid == IID_IDirect3DRMWinDevice)
    return core::answerInterface(static_cast<IDirect3DRMWinDevice*>(this), object);
  return core::refuseInterface(object);
}

HRESULT Device::GetDirect3DDevice2(IDirect3DDevice2** device) {
  if (!device) return D3DRMERR_BADVALUE;
  *device = nullptr;
  if (!immediate_) immediate_ = Ref<IDirect3DDevice2>::adopt(ddraw::createDirect3DDevice2());
  if (!immediate_) return D3DRMERR_BADALLOC;
  // This reference belongs to the caller; immediate_ keeps its own, so later calls hand out the
  // same object.
  immediate_->AddRef();
  *device = immediate_.get();
  return D3DRM_OK;
}

HRESULT Device::SetQuality(D3DRMRENDERQUALITY quality) {
  // Each field is compared where it lies in the word, with the other fields masked off, and the
  // last test refuses stray bits. A refused value leaves the old quality in force.
  if ((quality & D3DRMSHADE_MASK) > D3DRMSHADE_PHONG || (quality & D3DRMLIGHT_MASK) > D3DRMLIGHT_ON ||
      (quality & D3DRMFILL_MASK) > D3DRMFILL_SOLID ||
      (quality & ~(D3DRMSHADE_MASK | D3DRMLIGHT_MASK | D3DRMFILL_MASK)))
    return D3DRMERR_BADVALUE;
  quality_ = quality;
  return D3DRM_OK;
}

HRESULT Device::SetTextureQuality(D3DRMTEXTUREQUALITY quality) {
  if (quality > D3DRMTEXTURE_LINEARMIPLINEAR) return D3DRMERR_BADVALUE;
  textureQuality_ = quality;
  return D3DRM_OK;
}

HRESULT Device::SetRenderMode(DWORD flags) {
  constexpr DWORD kKnown = D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_SORTEDTRANSPARENCY |
                           D3DRMRENDERMODE_LIGHTINMODELSPACE | D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR;
  if (flags & ~kKnown) return D3DRMERR_BADVALUE;
  renderMode_ = flags;
  return D3DRM_OK;
}

HRESULT Device::SetShades(DWORD shades) {
  if (shades < 1) return D3DRMERR_BADVALUE;
  shades_ = shades;
  return D3DRM_OK;
}

HRESULT Device::SetDither(BOOL dither) {
  dither_ = dither != FALSE;
  return D3DRM_OK;
}

DWORD Device::GetWidth() {
  core::PixelBuffer pixels;
  // Asked of the surface at each call rather than remembered; a surface that yields no pixels
  // reports 0.
  return ddraw::surfacePixels(backBuffer_.get(), &pixels) ? static_cast<DWORD>(pixels.width) : 0;
}

DWORD Device::GetHeight() {
  core::PixelBuffer pixels;
  return ddraw::surfacePixels(backBuffer_.get(), &pixels) ? static_cast<DWORD>(pixels.height) : 0;
}

// The frame's picture is finished in the back buffer; presenting it is the caller's Blt or
// Flip.
HRESULT Device::Update() {
  finishDrawing(Need::Picture);
  return D3DRM_OK;
}

// The picture stays in the back buffer; the next frame's Blt shows it again.
// The back buffer holds the last frame: it goes back into the window, so an uncovered
// window shows its picture also while no frame is being rendered.
HRESULT Device::HandlePaint(HDC dc) {
  // The card draws at once, so nothing waits in the bins on this path.
  if (card_)
    return dc && ddraw::showCard(backBuffer_.get(), win32::windowOfDC(dc)) == DD_OK ? D3DRM_OK : D3DRMERR_BADVALUE;
  // Waiting primitives must reach the back buffer before its pixels are copied to the window.
  finishDrawing(Need::Picture);
  core::PixelBuffer picture;
  if (!dc || !ddraw::surfacePixels(backBuffer_.get(), &picture) || !picture.pixels) return D3DRMERR_BADVALUE;
  return win32::paintPicture(dc, picture) ? D3DRM_OK : D3DRMERR_BADVALUE;
}
HRESULT Device::HandleActivate(WORD) { return D3DRM_OK; }

bool Device::target(RenderTarget* out) {
  if (card_) {
    const ddraw::CardPicture picture = ddraw::cardPicture(backBuffer_.get());
    out->cardColor = picture.color;
    out->cardDepth = picture.depth;
    // Only the colour picture is required; a null depth still counts as success.
    return picture.color != nullptr;
  }
  if (!ddraw::surfacePixels(backBuffer_.get(), &out->color) || !out->color.pixels) return false;
  core::DepthBuffer& depth = out->depth;
  // The surface's own z-buffer serves only if it covers the whole picture: a 320x240 one behind a
  // 640x480 back buffer is passed over for the private buffer.
  if (ddraw::attachedDepth(backBuffer_.get(), &depth) && depth.bits &&
      (depth.bitDepth == 16 || depth.bitDepth == 24 || depth.bitDepth == 32) &&
      depth.width >= out->color.width && depth.height >= out->color.height)
    return true;
  const std::size_t cells = static_cast<std::size_t>(out->color.width) * static_cast<std::size_t>(out->color.height);
  // Two bytes per cell: 640x480 needs 614400. While the size holds, the contents stay, so depth
  // cleared or drawn through one call is still there for the next.
  if (privateDepth_.size() != cells * 2) {
    finishDrawing(Need::Everything);  // the bins may point into the old memory
    // Bytes of 0xFF make every cell 0xFFFF, the largest 16-bit depth.
    privateDepth_.assign(cells * 2, 0xFF);
  }
  out->depth = {privateDepth_.data(), out->color.width, out->color.height, out->color.width * 2, 16, 2};
  return true;
}

raster::TileBins& Device::drawInto(const RenderTarget& target) {
  bins_.setTarget(target.color, target.depth.bits ? &target.depth : nullptr);
  // Registers this device with the surface, so that finishDrawing can be called when the waiting
  // drawing is needed.
  ddraw::holdPendingDrawing(backBuffer_.get(), this);
  return bins_;
}

void Device::keepUntilDrawn(Texture* texture) {
  // Only the last entry is compared, which is enough to fold a run of groups sharing a texture.
  // The sequence A, A, B, A stores A, B, A; the repeat merely holds one more reference.
  if (sampled_.empty() || sampled_.back().get() != texture) sampled_.emplace_back(texture);
}

// The depth of a frame that cleared it may stay unwritten until a reader of the z-buffer,
// another drawer or a later frame needs it: nothing else reads it.
void Device::finishDrawing(Need need) {
  bins_.finish(need == Need::Picture ? raster::TileBins::Depth::Later : raster::TileBins::Depth::Now);
  // Released only after finish, since the bins sample these textures until then.
  sampled_.clear();
  // While depth is still owed, the device stays registered with the surface, so a later z-buffer
  // reader can have it written.
  if (!bins_.owesDepth()) ddraw::dropPendingDrawing(backBuffer_.get(), this);
}

// Gives null for a null pointer or another implementation of the interface; clearViewport and
// renderViewport answer that with D3DRMERR_BADDEVICE.
Device* Device::from(IDirect3DRMDevice3* device) { return dynamic_cast<Device*>(device); }

D3DRMRENDERQUALITY lowerQuality(D3DRMRENDERQUALITY a, D3DRMRENDERQUALITY b) {
  // The minimum is taken per field because comparing whole words would let the highest field
  // decide alone. Gouraud, unlit, solid against flat, lit, solid gives flat, unlit, solid.
  auto low = [&](DWORD mask) { return std::min(a & mask, b & mask); };
  return low(D3DRMSHADE_MASK) | low(D3DRMLIGHT_MASK) | low(D3DRMFILL_MASK);
}

namespace {

HRESULT createHardwareDevice(IDirectDrawSurface* backBuffer, IDirect3DRMDevice3** device) {
  if (!gl::available()) return DDERR_NO3D;
  // Any nonzero result, not only a failure code, ends creation here and is passed on.
  if (HRESULT hr = ddraw::placeOnCard(backBuffer)) return hr;
  std::string error;
  std::unique_ptr<gl::Renderer> card = gl::Renderer::make(&error);
  if (!card) {
    std::fprintf(stderr, "hardware device: shaders not built: %s\n", error.c_str());
    return D3DRMERR_BADDEVICE;
  }
  Device* d = new (std::nothrow) Device(backBuffer, std::move(card));
  if (!d) return D3DRMERR_BADALLOC;
  *device = d;
  return D3DRM_OK;
}

}  // namespace

HRESULT createDevice(GUID* guid, IDirectDraw*, IDirectDrawSurface* backBuffer, DWORD, IDirect3DRMDevice3** device) {
  // A null guid skips this test and both below, and so gets the RGB software device.
  if (guid && *guid == IID_IDirect3DHALDevice) return createHardwareDevice(backBuffer, device);
  bool ramp = false;
  if (guid && *guid == IID_IDirect3DRampDevice) ramp = true;
  else if (guid && *guid != IID_IDirect3DRGBDevice) return D3DRMERR_BADDEVICE;
  core::PixelBuffer pixels;
  // Only proves that the surface can give pixels; the result is dropped because target fetches
  // them afresh.
  if (!ddraw::surfacePixels(backBuffer, &pixels)) return D3DRMERR_BADVALUE;
  Device* d = new (std::nothrow) Device(backBuffer, ramp);
  if (!d) return D3DRMERR_BADALLOC;
  *device = d;
  return D3DRM_OK;
}

}  // namespace retained
