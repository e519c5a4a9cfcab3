// Targets, vertices and picture comparison for the rasterizer tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/raster/raster.h"
#include "tests/support/golden.h"
#include "tests/support/png.h"

namespace rastertest {

// A colour target and a depth buffer in memory of their own.
struct Canvas {
  Canvas(int width, int height, core::PixelFormat format = core::PixelFormat::Xrgb8888,
         int depthBits = 16, std::uint8_t fill = 0)
      : colorBytes(std::size_t(height) * std::size_t(width * core::bytesPerPixel(format)), fill),
        depthBytes(std::size_t(height) * std::size_t(width * ((depthBits + 7) / 8)), fill) {
    color = {colorBytes.data(), width, height, width * core::bytesPerPixel(format), format};
    depth = {depthBytes.data(), width, height, width * ((depthBits + 7) / 8), depthBits};
  }
  std::uint32_t at(int x, int y) const { return core::readPixel(color, x, y); }
  void clear(std::uint32_t rgb) {
    raster::clearColor(color, {0, 0, color.width, color.height}, rgb);
    raster::clearDepth(depth, {0, 0, color.width, color.height});
  }
  // A rasterizer aimed at this canvas, whole-target viewport.
  raster::Rasterizer rasterizer(const raster::State& state = {}) {
    raster::Rasterizer r;
    r.setTarget(color, &depth);
    r.setState(state);
    return r;
  }

  std::vector<std::uint8_t> colorBytes, depthBytes;
  core::PixelBuffer color;
  core::DepthBuffer depth;
};

// A vertex at screen position (x, y) and depth z, scaled by w into homogeneous form.
inline raster::Vertex at(float x, float y, float z, std::uint32_t argb, float w = 1.0f,
                         float u = 0, float v = 0) {
  auto ch = [&](int shift) { return float((argb >> shift) & 255) / 255.0f; };
  return {x * w, y * w, z * w, w, ch(16), ch(8), ch(0), ch(24), u, v};
}

inline int channel(std::uint32_t rgb, int shift) { return int((rgb >> shift) & 255); }

using testsupport::largestChannelDifference;

inline std::vector<std::uint32_t> pixelsOf(const core::PixelBuffer& b) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) out.push_back(core::readPixel(b, x, y));
  return out;
}

inline const std::filesystem::path kFailurePictures = testsupport::failurePictures("raster-failures");

// The folder for failure pictures, made: call it only when a test has failed.
inline std::filesystem::path failureDirectory() {
  std::filesystem::create_directories(kFailurePictures);
  return kFailurePictures;
}

// Compares with tests/golden/<name>.png as tests/support/golden.h does; failure pictures
// go to raster-failures/ in the tests' build directory.
inline ::testing::AssertionResult matchesGolden(const std::string& name, const core::PixelBuffer& image,
                                                int maxChannel, double maxShare) {
  return testsupport::matchesGolden(name, pixelsOf(image), image.width, image.height, maxChannel, maxShare,
                                    kFailurePictures);
}

// Saves a picture of a failed probe for a look.
inline std::string saveForLook(const std::string& name, const core::PixelBuffer& image) {
  std::string path = (failureDirectory() / (name + ".png")).string();
  testsupport::writePng(path, image);
  return path;
}

}  // namespace rastertest
