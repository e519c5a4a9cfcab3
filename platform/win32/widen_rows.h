// Rows of 565 and 888 cells widened to the window's XRGB (top byte 0), 565 by bit
// replication (core::rgbOf565), with the widest vectors the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/pixels.h"

namespace win32 {

void widenRow565(std::uint32_t* out, const std::uint8_t* row, std::size_t count);
void widenRow888(std::uint32_t* out, const std::uint8_t* row, std::size_t count);

}  // namespace win32
