// A small self-contained PNG writer and reader for image tests.
//
// writePng stores 8-bit RGB, deflate-compressed (fixed Huffman codes, LZ77), which keeps
// flat test pictures at a few KB. readPng reads 8-bit RGB and RGBA, non-interlaced, any
// filter and any deflate block type, so references edited by other tools still load.
// Pixels travel as 0x00RRGGBB, rows top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/pixels.h"

namespace testsupport {

bool writePng(const std::string& path, const core::PixelBuffer& image);
bool writePng(const std::string& path, const std::vector<std::uint32_t>& xrgb, int width,
              int height);
bool readPng(const std::string& path, std::vector<std::uint32_t>& xrgb, int& width, int& height);

}  // namespace testsupport
