/*
 * Keeps a DirectDraw surface's pixels in a memory block and, once moved to the card, in a
 * gl::Image as well, with the block then serving as a staging copy. Calls that touch pixels refuse
 * a lost or busy surface first, then have the kept-back drawing finished, and only then read or
 * write. Lock and GetDC bring card pixels down, and Unlock and ReleaseDC send them up again. Blt
 * writes into memory or straight to the clipper's window, while Flip swaps the storage of the
 * front and back buffers and presents the front. The free functions at the end give the 3D device
 * the same state through the plain interface pointer.
 */
#include "platform/ddraw/surface_object.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

#include "platform/core/instruments.h"
#include "platform/ddraw/blit.h"
#include "platform/ddraw/clipper.h"
#include "platform/win32/bridge.h"
#include "platform/winuser.h"

namespace ddraw {
namespace {

// Right and bottom are exclusive, so an empty or inverted rectangle fails: {5, 0, 5, 10} has no
// width.
bool validRect(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

// An empty rectangle is never inside, but one that touches the bounds is: {0, 0, 640, 480} fits a
// 640x480 surface exactly.
bool inside(const RECT& r, const RECT& bounds) {
  return validRect(r) && r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom;
}

// Gives null both for a null pointer and for an object of another implementation, so callers need
// only one test.
Surface* ours(IDirectDrawSurface* surface) { return dynamic_cast<Surface*>(surface); }

bool sameMode(const ModeInfo& a, const ModeInfo& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

}  // namespace

// Records the current loss generation, against which lost() compares later. Only the windowed
// primary gets its size here, from the display mode; the other roles stay 0x0 until one of the
// allocate calls succeeds.
Surface::Surface(std::shared_ptr<DisplayState> display, Role role, const char* detail, DWORD caps)
    : core::RefCounted("IDirectDrawSurface", detail),
      display_(std::move(display)),
      role_(role),
      caps_(caps),
      generation_(lossGeneration()),
      madeFor_(display_->currentMode()) {
  // Set for the two roles that stand for the screen and cleared again in the destructor, so the
  // shared display state follows this object's lifetime.
  if (role_ == Role::Primary || role_ == Role::FrontBuffer) display_->primaryAlive = true;
  if (role_ == Role::Primary) {
    width_ = madeFor_.width;
    height_ = madeFor_.height;
    format_ = formatForDepth(madeFor_.bitsPerPixel);
  }
}

Surface::~Surface() {
  assert(!pending_);  // a drawer holds a reference to its surface
  // A DC that was never released goes here, while the pixel memory it was created over still
  // exists.
  if (dc_) win32::destroyPixelDC(dc_);
  // Back buffer, z-buffer, clipper: the order the journal shows them going.
  if (chainBack_) chainBack_->chainFront_ = nullptr;
  // The back buffer can outlive this object through a reference from GetAttachedSurface, so its
  // plain pointer to the front is cleared before the reference is dropped. The z-buffer below
  // needs the same for attachedTo_.
  chainBack_.reset();
  if (depth_) depth_->attachedTo_ = nullptr;
  depth_.reset();
  clipper_.reset();
  if (role_ == Role::Primary || role_ == Role::FrontBuffer) display_->primaryAlive = false;
}

HRESULT Surface::allocate(int width, int height, core::PixelFormat format, bool videoMemory) {
  format_ = format;
  return allocateUnits(width, height, core::bytesPerPixel(format), videoMemory);
}

HRESULT Surface::allocateDepth(int width, int height, int depthBits, bool videoMemory) {
  depthBits_ = depthBits;
  // Depths of 24 and 32 bits both take cells of four bytes.
  return allocateUnits(width, height, depthBits == 8 ? 1 : depthBits == 16 ? 2 : 4, videoMemory);
}

// Size and pitch are set only after the memory is there, so a failed call leaves a new surface at
// 0x0 with hasPixels() false.
HRESULT Surface::allocateUnits(int width, int height, int bytesPerUnit, bool videoMemory) {
  bytesPerUnit_ = bytesPerUnit;
  // Widening the first factor keeps the product out of int range trouble: 65536 x 65536 x 4 would
  // overflow 32 bits and could slip under the limit below.
  unsigned long long bytes = static_cast<unsigned long long>(width) * height * bytesPerUnit_;
  if (bytes > kMaxSurfaceBytes) return videoMemory ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
  try {
    memory_.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return videoMemory ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
  }
  width_ = width;
  height_ = height;
  // Rows are packed without padding: 640 pixels of 2 bytes give a pitch of 1280, and 5 pixels of 3
  // bytes give 15.
  pitch_ = width * bytesPerUnit_;
  return DD_OK;
}

// Only the front holds a reference; the link back is a plain pointer, so the pair forms no
// reference cycle.
void Surface::chainBackBuffer(Surface* back) {
  chainBack_ = Ref<Surface>::adopt(back);
  back->chainFront_ = this;
}

// The view points into memory_. For a surface on the card that is the staging copy, current only
// where a download has just refreshed it.
core::PixelBuffer Surface::pixels() {
  if (!hasPixels()) return {};
  return {memory_.data(), width_, height_, pitch_, format_};
}

core::DepthBuffer Surface::depth() {
  if (role_ != Role::Depth) return {};
  return {memory_.data(), width_, height_, pitch_, depthBits_, bytesPerUnit_};
}

// There are two ways to be lost. A changed loss generation is cured by Restore; a lost context
// counts only for surfaces on the card, and Restore refuses those.
bool Surface::lost() const { return generation_ != lossGeneration() || (card_ && gl::contextLost()); }

// The drawer registers with the colour surface, so a z-buffer passes the request on to its holder,
// and asks for everything because the picture alone may leave depth unwritten. The recursion ends
// there, since a z-buffer cannot hold another one.
void Surface::finishPendingDrawing(PendingDrawing::Need need) {
  if (role_ == Role::Depth) need = PendingDrawing::Need::Everything;
  if (pending_) pending_->finishDrawing(need);
  // The drawer is expected to call dropPending from inside finishDrawing; only a Picture request
  // may leave it registered.
  assert(!pending_ || need == PendingDrawing::Need::Picture);
  if (role_ == Role::Depth && attachedTo_) attachedTo_->finishPendingDrawing(need);
}

// A surface remembers one drawer at a time, by a pointer it does not own. A second drawer makes
// the first finish completely, which keeps the two sets of drawing in order.
void Surface::holdPending(PendingDrawing* drawing) {
  if (pending_ == drawing) return;
  if (pending_) pending_->finishDrawing(PendingDrawing::Need::Everything);
  pending_ = drawing;
}

// The comparison keeps a late drop by an earlier drawer from erasing the one that has since taken
// its place.
void Surface::dropPending(PendingDrawing* drawing) {
  if (pending_ == drawing) pending_ = nullptr;
}

// Calling this again for a surface already on the card succeeds without doing anything.
HRESULT Surface::moveToCard() {
  if (card_) return DD_OK;
  if (role_ == Role::Primary || memory_.empty()) return DDERR_INVALIDPARAMS;
  if (!gl::available()) return DDERR_NO3D;
  card_ = gl::Image::make(role_ == Role::Depth ? gl::Image::Kind::Depth : gl::Image::Kind::Color, width_, height_,
                          depthBits_);
  if (!card_) return DDERR_OUTOFVIDEOMEMORY;
  // The present picture goes along. A z-buffer's values do not: Image transfers colour only, and
  // its depth starts at "far" from Image::make.
  if (role_ != Role::Depth) card_->upload(pixels(), {0, 0, width_, height_});
  caps_ = (caps_ & ~DDSCAPS_SYSTEMMEMORY) | DDSCAPS_VIDEOMEMORY;
  return DD_OK;
}

namespace {
// Turns corners into origin and size: {10, 20, 110, 70} becomes x 10, y 20, width 100, height 50.
raster::Rect rectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }
}  // namespace

// The picture of the card goes to the window by a buffer swap.
HRESULT Surface::presentCard(HWND window, const RECT* sourceRect, const RECT& destScreen) {
  win32::CardTarget target = win32::presentFromCard(window);
  if (!target.hostWindow) return DDERR_NOHWND;
  RECT dest = destScreen;
  // gl::present works in client coordinates. With the client area at (100, 50) on the screen, a
  // destination starting at (110, 60) becomes one starting at (10, 10).
  OffsetRect(&dest, -target.clientOrigin.x, -target.clientOrigin.y);
  if (!validRect(dest)) return DDERR_INVALIDRECT;
  const RECT source = sourceRect ? *sourceRect : whole();
  if (gl::present(*card_, rectOf(source), target.hostWindow, rectOf(dest), target.clientWidth, target.clientHeight))
    return DD_OK;
  // The card cannot show in this window: the picture comes down and goes the way of one
  // in memory, rather than leave the window dark.
  if (gl::contextLost()) return DDERR_SURFACELOST;
  // Only the source rectangle is refreshed in memory, which is enough because presentToWindow is
  // given that same rectangle. It also takes destScreen, not the shifted copy.
  card_->download(pixels(), rectOf(source));
  return win32::presentToWindow(window, pixels(), &source, destScreen) ? DD_OK : DDERR_NOHWND;
}

HRESULT Surface::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

// The primary and other z-buffers cannot hold a z-buffer. A z-buffer has one holder and a holder
// one z-buffer, and both must have the same size so that their cells match pixel for pixel.
HRESULT Surface::AddAttachedSurface(IDirectDrawSurface* attached) {
  if (HRESULT hr = core::injectedFault("IDirectDrawSurface::AddAttachedSurface")) return hr;
  Surface* z = ours(attached);
  if (!z) return DDERR_INVALIDPARAMS;
  if (z->role_ != Role::Depth || role_ == Role::Depth || role_ == Role::Primary) return DDERR_CANNOTATTACHSURFACE;
  if (depth_ || z->attachedTo_) return DDERR_SURFACEALREADYATTACHED;
  if (z->width_ != width_ || z->height_ != height_) return DDERR_CANNOTATTACHSURFACE;
  // The z-buffer's pointer back is plain; finishPendingDrawing uses it to reach the drawer
  // registered with the holder.
  z->attachedTo_ = this;
  depth_ = Ref<Surface>(z);
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** attached) {
  if (HRESULT hr = core::injectedFault("IDirectDrawSurface::GetAttachedSurface")) return hr;
  if (!caps || !attached) return DDERR_INVALIDPARAMS;
  *attached = nullptr;
  Surface* found = nullptr;
  // The z-buffer bit wins when several are set. A back buffer is found only from the front, the
  // one end of the chain that holds the other.
  if (caps->dwCaps & DDSCAPS_ZBUFFER) found = depth_.get();
  else if (caps->dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)) found = chainBack_.get();
  if (!found) return DDERR_NOTFOUND;
  // The caller receives a reference of its own and has to release it.
  found->AddRef();
  *attached = found;
  return DD_OK;
}

HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface* sourceInterface, RECT* sourceRect, DWORD flags,
                     DDBLTFX* fx) {
  if (HRESULT hr = core::injectedFault("IDirectDrawSurface::Blt")) return hr;
  core::journalEntry("Blt");
  // DDBLT_WAIT is accepted but changes nothing: a busy surface is reported at once.
  if (flags & ~(DDBLT_WAIT | DDBLT_COLORFILL)) return DDERR_UNSUPPORTED;
  bool fill = flags & DDBLT_COLORFILL;
  // The colour comes from fx, so a fill needs the structure, with its size field set.
  if (fill && (!fx || fx->dwSize != sizeof(DDBLTFX))) return DDERR_INVALIDPARAMS;
  Surface* source = nullptr;
  if (!fill) {
    source = ours(sourceInterface);
    if (!source) return DDERR_INVALIDPARAMS;
    // Turns away a z-buffer or the windowed primary as a source, as neither has colour pixels.
    if (!source->hasPixels()) return DDERR_UNSUPPORTED;
    if (sourceRect && !inside(*sourceRect, source->whole())) return DDERR_INVALIDRECT;
  }
  if (lost() || (source && source->lost())) return DDERR_SURFACELOST;
  if (busy() || (source && source->busy())) return DDERR_SURFACEBUSY;
  // Drawing kept back for either surface must land before the copy, or the copy would read an old
  // source, or the late drawing would cover the result.
  finishPendingDrawing();
  if (source) source->finishPendingDrawing();
  if (role_ == Role::Primary) return bltToScreen(destRect, source, sourceRect, flags, fx);

  RECT dest = destRect ? *destRect : whole();
  // Nothing is clipped here: a destination reaching even one pixel outside the surface is refused
  // as a whole.
  if (!inside(dest, whole())) return DDERR_INVALIDRECT;
  // Copies between the card and memory are not offered; Lock reaches a card's picture.
  if (card_ || (source && source->card_)) return DDERR_UNSUPPORTED;
  if (fill) {
    // The fill writes raw cells of bytesPerUnit_ bytes without colour conversion, so the same path
    // can set the values of a z-buffer.
    fillRaw(memory_.data(), pitch_, bytesPerUnit_, dest, fx->dwFillColor);
  } else {
    if (role_ == Role::Depth) return DDERR_UNSUPPORTED;
    stretchCopy(source->pixels(), sourceRect ? *sourceRect : source->whole(), pixels(), dest);
  }
  // The window shows the front buffer, so a change to it is presented at once instead of waiting
  // for a Flip.
  return role_ == Role::FrontBuffer ? present() : DD_OK;
}

// The windowed primary has no memory: the picture goes straight into the clipper's window,
// stretched to the destination (screen coordinates) and cut to the client area.
HRESULT Surface::bltToScreen(const RECT* destRect, Surface* source, const RECT* sourceRect, DWORD flags,
                             const DDBLTFX* fx) {
  if (!clipper_) return DDERR_NOCLIPPERATTACHED;
  if (!clipper_->window()) return DDERR_NOHWND;
  // Without a rectangle the destination is the whole screen in the primary's mode. Unlike for
  // surfaces in memory, it may reach beyond the target, so only an empty one is refused.
  RECT dest = destRect ? *destRect : whole();
  if (!validRect(dest)) return DDERR_INVALIDRECT;
  if (source && source->card_) return source->presentCard(clipper_->window(), sourceRect, dest);
  bool shown;
  if (flags & DDBLT_COLORFILL) {
    // A fill is a picture of one pixel stretched over the destination. Four bytes hold the pixel
    // in the widest format, and fillRaw stores the fill colour in the primary's own format.
    std::uint8_t unit[4] = {};
    core::PixelBuffer one{unit, 1, 1, 4, format_};
    fillRaw(unit, 4, core::bytesPerPixel(format_), {0, 0, 1, 1}, fx->dwFillColor);
    shown = win32::presentToWindow(clipper_->window(), one, nullptr, dest);
  } else {
    shown = win32::presentToWindow(clipper_->window(), source->pixels(), sourceRect, dest);
  }
  return shown ? DD_OK : DDERR_NOHWND;
}

// The full-screen window shows the front buffer over its whole client area.
HRESULT Surface::present() {
  HWND window = display_->window;
  RECT client;
  if (!window || !GetClientRect(window, &client)) return DDERR_NOHWND;
  if (card_) return showCardIn(window);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // GetClientRect answers with a rectangle starting at (0, 0); presentToWindow expects screen
  // coordinates.
  OffsetRect(&client, origin.x, origin.y);
  return win32::presentToWindow(window, pixels(), nullptr, client) ? DD_OK : DDERR_NOHWND;
}

// Also reached from outside through showCard with a window of the caller's choice, hence its own
// checks. The client area is moved to screen coordinates because presentCard subtracts the client
// origin again.
HRESULT Surface::showCardIn(HWND window) {
  RECT client;
  if (!card_ || !window || !GetClientRect(window, &client)) return DDERR_NOHWND;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return presentCard(window, nullptr, client);
}

// Called on the front buffer only; the one override accepted is the chain's own back buffer.
HRESULT Surface::Flip(IDirectDrawSurface* override, DWORD flags) {
  if (HRESULT hr = core::injectedFault("IDirectDrawSurface::Flip")) return hr;
  core::journalEntry("Flip");
  if (role_ != Role::FrontBuffer || !chainBack_) return DDERR_NOTFLIPPABLE;
  if (override && ours(override) != chainBack_.get()) return DDERR_INVALIDPARAMS;
  if (flags & ~DDFLIP_WAIT) return DDERR_INVALIDPARAMS;
  if (lost() || chainBack_->lost()) return DDERR_SURFACELOST;
  if (busy() || chainBack_->busy()) return DDERR_SURFACEBUSY;
  finishPendingDrawing();
  chainBack_->finishPendingDrawing();
  // Only the storage changes hands; both objects keep their roles and links. The card images move
  // together with the memory, so each staging block stays paired with its picture. Pointers
  // obtained earlier from either surface now belong to the other.
  std::swap(memory_, chainBack_->memory_);
  std::swap(card_, chainBack_->card_);
  return present();
}

HRESULT Surface::GetDC(HDC* dc) {
  if (HRESULT hr = core::injectedFault("IDirectDrawSurface::GetDC")) return hr;
  if (!dc) return DDERR_INVALIDPARAMS;
  *dc = nullptr;
  if (!hasPixels()) return DDERR_CANTCREATEDC;
  if (lost()) return DDERR_SURFACELOST;
  if (busy()) return DDERR_SURFACEBUSY;
  finishPendingDrawing();
  std::function<void(const RECT&)> fetch;
  // The memory may be behind the card's picture, so the DC gets a callback that downloads a
  // rectangle when it is needed, not the whole picture up front. It captures this, and the
  // destructor destroys a DC still open.
  if (card_) fetch = [this](const RECT& r) { card_->download(pixels(), rectOf(r)); };
  dc_ = win32::createPixelDC(pixels(), std::move(fetch));
  if (!dc_) return DDERR_CANTCREATEDC;
  *dc = dc_;
  return DD_OK;
}

// Until this succeeds dc_ keeps the surface busy, which blocks Lock, Blt, Flip and a second GetDC.
HRESULT Surface::ReleaseDC(HDC dc) {
  if (!dc_) return DDERR_NODC;
  if (dc != dc_) return DDERR_INVALIDPARAMS;
  // On the card only what was drawn comes down (before drawing) and goes up again.
  if (card_) card_->upload(pixels(), rectOf(win32::pixelDCDrawn(dc_)));
  // The DC goes last, because the drawn rectangle has just been asked of it.
  win32::destroyPixelDC(dc_);
  dc_ = nullptr;
  return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC* desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  *desc = DDSURFACEDESC{};
  // The assignment above wiped the size the caller had filled in, so it is written again.
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc->dwWidth = width_;
  desc->dwHeight = height_;
  if (role_ == Role::Depth) {
    desc->dwFlags |= DDSD_ZBUFFERBITDEPTH | DDSD_PITCH;
    desc->dwZBufferBitDepth = depthBits_;
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = depthFormatOf(depthBits_);
  } else {
    desc->ddpfPixelFormat = pixelFormatOf(format_);
    // The windowed primary has no memory and so reports no pitch.
    if (hasPixels()) {
      desc->dwFlags |= DDSD_PITCH;
      desc->lPitch = pitch_;
    }
  }
  if (chainBack_) {
    desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc->dwBackBufferCount = 1;
  }
  desc->ddsCaps.dwCaps = caps_;
  return DD_OK;
}

HRESULT Surface::IsLost() { return lost() ? DDERR_SURFACELOST : DD_OK; }

// Kept-back drawing is finished first, so that it cannot land on the cleared picture afterwards.
// Taking over the current generation is what makes lost() answer false again.
void Surface::revalidate() {
  finishPendingDrawing();
  std::fill(memory_.begin(), memory_.end(), 0);
  if (card_) card_->clear();
  generation_ = lossGeneration();
}

// A flipping chain comes back only in the mode it was made for; every other surface comes
// back cleared.
HRESULT Surface::Restore() {
  if (!lost()) return DD_OK;
  // A context the driver reset takes the card's pictures with it for good.
  if (card_ && gl::contextLost()) return DDERR_NO3D;
  if (role_ == Role::FrontBuffer || role_ == Role::BackBuffer) {
    if (!sameMode(display_->currentMode(), madeFor_)) return DDERR_WRONGMODE;
    // Restoring either end brings back both, so a chain is not left half lost. A back buffer whose
    // front is gone is restored alone.
    Surface* front = role_ == Role::FrontBuffer ? this : chainFront_;
    if (front) {
      front->revalidate();
      if (front->chainBack_) front->chainBack_->revalidate();
    } else {
      revalidate();
    }
    return DD_OK;
  }
  if (role_ == Role::Primary) {
    // The windowed primary follows the new mode instead of failing: after a change from 640x480 to
    // 800x600 its size and format become those of the new mode.
    ModeInfo now = display_->currentMode();
    width_ = now.width;
    height_ = now.height;
    format_ = formatForDepth(now.bitsPerPixel);
  }
  revalidate();
  return DD_OK;
}

// A null clipper detaches the present one; an object that is not our Clipper is refused and the
// old one stays.
HRESULT Surface::SetClipper(IDirectDrawClipper* clipperInterface) {
  if (HRESULT hr = core::injectedFault("IDirectDrawSurface::SetClipper")) return hr;
  Clipper* clipper = dynamic_cast<Clipper*>(clipperInterface);
  if (clipperInterface && !clipper) return DDERR_INVALIDPARAMS;
  clipper_ = Ref<Clipper>(clipper);
  return DD_OK;
}

// A surface takes one lock at a time: a second call finds it busy. The refusals come before any
// state changes, so a failed call needs no Unlock.
HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, void** memory) {
  if (!memory) return DDERR_INVALIDPARAMS;
  *memory = nullptr;
  if (desc && desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (memory_.empty()) return DDERR_UNSUPPORTED;
  if (rect && !inside(*rect, whole())) return DDERR_INVALIDRECT;
  if (lost()) return DDERR_SURFACELOST;
  if (busy()) return DDERR_SURFACEBUSY;
  // A z-buffer's values cannot be fetched from the card, since Image::download handles colour
  // only.
  if (card_ && role_ == Role::Depth) return DDERR_UNSUPPORTED;
  finishPendingDrawing();
  if (desc) GetSurfaceDesc(desc);
  RECT r = rect ? *rect : whole();
  if (card_) card_->download(pixels(), rectOf(r));
  // Unlock sends this same rectangle up again. The pointer below addresses its first cell: with
  // 2-byte pixels and a pitch of 1280, left 10 and top 3 give offset 3 * 1280 + 10 * 2 = 3860.
  lockedRect_ = r;
  *memory = memory_.data() + static_cast<size_t>(r.top) * pitch_ + static_cast<size_t>(r.left) * bytesPerUnit_;
  locked_ = true;
  return DD_OK;
}

// The pointer argument is ignored; the rectangle remembered by Lock decides what goes to the card.
HRESULT Surface::Unlock(void*) {
  if (!locked_) return DDERR_NOTLOCKED;
  if (card_) card_->upload(pixels(), rectOf(lockedRect_));
  locked_ = false;
  return DD_OK;
}

// Hands out the memory as it stands: nothing kept back is finished and loss is not checked here.
bool surfacePixels(IDirectDrawSurface* surface, core::PixelBuffer* pixels) {
  Surface* s = ours(surface);
  if (!s || !s->hasPixels() || !pixels) return false;
  *pixels = s->pixels();
  return true;
}

bool depthOf(IDirectDrawSurface* surface, core::DepthBuffer* depth) {
  Surface* s = ours(surface);
  if (!s || s->role() != Role::Depth || !depth) return false;
  *depth = s->depth();
  return true;
}

bool attachedDepth(IDirectDrawSurface* surface, core::DepthBuffer* depth) {
  Surface* s = ours(surface);
  return s && s->attachedDepthSurface() && depthOf(s->attachedDepthSurface(), depth);
}

void holdPendingDrawing(IDirectDrawSurface* surface, PendingDrawing* drawing) {
  if (Surface* s = ours(surface)) s->holdPending(drawing);
}

void dropPendingDrawing(IDirectDrawSurface* surface, PendingDrawing* drawing) {
  if (Surface* s = ours(surface)) s->dropPending(drawing);
}

HRESULT placeOnCard(IDirectDrawSurface* backBuffer) {
  Surface* s = ours(backBuffer);
  if (!s || !s->hasPixels()) return DDERR_INVALIDPARAMS;
  // The front buffer has to move too, since Flip exchanges the card images of the pair. If one
  // part fails, those already moved stay on the card and a later call passes over them.
  Surface* chain[] = {s, s->chainFront(), s->attachedDepthSurface()};
  for (Surface* part : chain)
    if (part)
      if (HRESULT hr = part->moveToCard()) return hr;
  return DD_OK;
}

// The pointers stay owned by the surfaces. After a Flip the colour image is a different one, so
// ask again.
CardPicture cardPicture(IDirectDrawSurface* surface) {
  Surface* s = ours(surface);
  if (!s || !s->card()) return {};
  Surface* z = s->attachedDepthSurface();
  return {s->card(), z ? z->card() : nullptr};
}

HRESULT showCard(IDirectDrawSurface* surface, HWND window) {
  Surface* s = ours(surface);
  if (!s || !s->card()) return DDERR_INVALIDPARAMS;
  return s->showCardIn(window);
}

bool surfaceLost(IDirectDrawSurface* surface) {
  Surface* s = ours(surface);
  return s && s->lost();
}

}  // namespace ddraw
