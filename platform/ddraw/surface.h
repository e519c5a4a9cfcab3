// Internal to platform/: what the 3D device needs from a surface it renders into.
//
//   core::PixelBuffer target;
//   if (ddraw::surfacePixels(backBuffer, &target)) ...   // 565, packed RGB or XRGB
//   core::DepthBuffer depth;
//   if (ddraw::attachedDepth(backBuffer, &depth)) ...     // the z-buffer attached to it
//
// Memory moves: a Flip swaps the memory of the front and back buffers, so fetch the views
// again for every frame and never keep them across a Flip, a Restore or a Release.
#pragma once

#include <cstdint>

#include "platform/core/pixels.h"
#include "platform/ddraw.h"

namespace gl {
class Image;
}

namespace ddraw {

// The colour pixels of one of our surfaces. False for a z-buffer, for the windowed primary
// (the screen has no memory of ours) and for anything that is not our surface.
bool surfacePixels(IDirectDrawSurface* surface, core::PixelBuffer* pixels);

// The z-buffer attached to `surface` with AddAttachedSurface; false when none is. Depth of 8,
// 16, 24 or 32 bits in cells of 1, 2, 4 and 4 bytes (24 bits in the low bits of four).
bool attachedDepth(IDirectDrawSurface* surface, core::DepthBuffer* depth);
// A z-buffer's own values; false when `surface` is not a z-buffer.
bool depthOf(IDirectDrawSurface* surface, core::DepthBuffer* depth);

// Drawing that a device keeps back until someone looks at the surface it draws into.
class PendingDrawing {
 public:
  // What the reader of a surface needs: the colour picture, or the depth as well.
  enum class Need { Picture, Everything };
  // Draws what is kept back; ends with dropPendingDrawing once nothing is (a depth not yet
  // written may stay kept for a Picture).
  virtual void finishDrawing(Need need) = 0;

 protected:
  ~PendingDrawing() = default;
};

// `drawing` has work for `surface` and its z-buffer: it is finished before anything reads
// or writes either through the surface (Lock, GetDC, Blt, Flip, Restore). Work another
// drawer holds for the surface is finished first.
void holdPendingDrawing(IDirectDrawSurface* surface, PendingDrawing* drawing);
void dropPendingDrawing(IDirectDrawSurface* surface, PendingDrawing* drawing);

// The hardware device's surfaces: `backBuffer`, the front buffer of its chain and its
// z-buffer move to the graphics card (DDERR_NO3D without a context,
// DDERR_OUTOFVIDEOMEMORY when the card refuses).
HRESULT placeOnCard(IDirectDrawSurface* backBuffer);
// The pictures on the card a device draws into; nulls for a surface in memory.
struct CardPicture {
  gl::Image* color = nullptr;
  gl::Image* depth = nullptr;
};
CardPicture cardPicture(IDirectDrawSurface* surface);
// Shows a card surface's picture over the window's client area (a repaint).
HRESULT showCard(IDirectDrawSurface* surface, HWND window);

// True when IsLost would answer DDERR_SURFACELOST: its memory must not be shown until Restore.
bool surfaceLost(IDirectDrawSurface* surface);

}  // namespace ddraw
