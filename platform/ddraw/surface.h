// Internal to platform/: what the 3D device needs from a surface it renders into.
//
//   core::PixelBuffer target;
//   if (ddraw::surfacePixels(backBuffer, &target)) ...   // 565, packed RGB or XRGB
//   ddraw::DepthBuffer depth;
//   if (ddraw::attachedDepth(backBuffer, &depth)) ...     // the z-buffer attached to it
//
// Memory moves: a Flip swaps the memory of the front and back buffers, so fetch the views
// again for every frame and never keep them across a Flip, a Restore or a Release.
#pragma once

#include <cstdint>

#include "platform/core/pixels.h"
#include "platform/ddraw.h"

namespace ddraw {

// The colour pixels of one of our surfaces. False for a z-buffer, for the windowed primary
// (the screen has no memory of ours) and for anything that is not our surface.
bool surfacePixels(IDirectDrawSurface* surface, core::PixelBuffer* pixels);

// Depth values: depthBits of 8, 16, 24 or 32 in units of bytesPerDepth (1, 2, 4, 4; a
// 24-bit value sits in the low bits of 4 bytes). Rows are pitch bytes apart.
struct DepthBuffer {
  std::uint8_t* memory = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int depthBits = 0;
  int bytesPerDepth = 0;
};

// The z-buffer attached to `surface` with AddAttachedSurface; false when none is.
bool attachedDepth(IDirectDrawSurface* surface, DepthBuffer* depth);
// A z-buffer's own values; false when `surface` is not a z-buffer.
bool depthOf(IDirectDrawSurface* surface, DepthBuffer* depth);

// True when IsLost would answer DDERR_SURFACELOST: its memory must not be shown until Restore.
bool surfaceLost(IDirectDrawSurface* surface);

}  // namespace ddraw
