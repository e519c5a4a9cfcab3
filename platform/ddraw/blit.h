// Internal to platform/ddraw/: pixel copies between surface memories.
#pragma once

#include <cstdint>

#include "platform/core/pixels.h"
#include "platform/wintypes.h"

namespace ddraw {

// Copies sourceRect of `source` onto destRect of `dest`, converting the format and
// stretching by nearest sample: destination pixel centres map to source pixels, so equal
// sizes copy exactly and a 2x enlargement doubles every pixel. Both rectangles lie inside
// their buffers; the buffers may be the same memory.
void stretchCopy(const core::PixelBuffer& source, const RECT& sourceRect, const core::PixelBuffer& dest,
                 const RECT& destRect);

// Writes the raw value (in the memory's own format, bytesPerUnit bytes little-endian) to
// every unit of `rect`.
void fillRaw(std::uint8_t* memory, int pitch, int bytesPerUnit, const RECT& rect, std::uint32_t value);

// The part of `rect` inside `bounds`; false when nothing is left.
bool intersect(const RECT& rect, const RECT& bounds, RECT* out);

}  // namespace ddraw
