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

inline int largestChannelDifference(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int s : {0, 8, 16}) d = std::max(d, std::abs(channel(a, s) - channel(b, s)));
  return d;
}

inline std::vector<std::uint32_t> pixelsOf(const core::PixelBuffer& b) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) out.push_back(core::readPixel(b, x, y));
  return out;
}

// Failure pictures go beside the test binary's starting directory, even when a fixture
// has moved the working directory since.
inline const std::filesystem::path kLaunchDirectory = std::filesystem::current_path();

inline std::string failureDirectory() {
  std::filesystem::path dir = kLaunchDirectory / "raster-failures";
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

// Compares with tests/golden/<name>.png: a pixel differs when a channel is off by more
// than `maxChannel`; at most `maxShare` of the pixels may differ. LUMIVEX_UPDATE_GOLDEN=1
// rewrites the reference instead. On failure actual, expected and an amplified difference
// are written beside the test.
inline ::testing::AssertionResult matchesGolden(const std::string& name,
                                                const core::PixelBuffer& image, int maxChannel,
                                                double maxShare) {
  const std::string golden = std::string(LUMIVEX_SOURCE_DIR) + "/tests/golden/" + name + ".png";
  std::vector<std::uint32_t> actual = pixelsOf(image);
  if (const char* update = std::getenv("LUMIVEX_UPDATE_GOLDEN"); update && *update == '1') {
    if (!testsupport::writePng(golden, actual, image.width, image.height))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  std::vector<std::uint32_t> expected;
  int w = 0, h = 0;
  if (!testsupport::readPng(golden, expected, w, h))
    return ::testing::AssertionFailure() << "cannot read " << golden;
  if (w != image.width || h != image.height)
    return ::testing::AssertionFailure() << golden << " is " << w << "x" << h << ", picture is "
                                         << image.width << "x" << image.height;
  int differing = 0, largest = 0, firstX = -1, firstY = -1;
  std::vector<std::uint32_t> difference(actual.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    int d = largestChannelDifference(actual[i], expected[i]);
    largest = std::max(largest, d);
    std::uint32_t amplified = std::uint32_t(std::min(255, d * 16));
    difference[i] = (amplified << 16) | (amplified << 8) | amplified;
    if (d > maxChannel) {
      if (differing++ == 0) firstX = int(i) % w, firstY = int(i) / w;
    }
  }
  double share = double(differing) / double(actual.size());
  if (share <= maxShare) return ::testing::AssertionSuccess();
  const std::string dir = failureDirectory();
  testsupport::writePng(dir + name + "-actual.png", actual, w, h);
  testsupport::writePng(dir + name + "-expected.png", expected, w, h);
  testsupport::writePng(dir + name + "-difference.png", difference, w, h);
  std::ostringstream first;
  first << std::hex << "0x" << actual[std::size_t(firstY * w + firstX)] << " instead of 0x"
        << expected[std::size_t(firstY * w + firstX)];
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ (largest channel difference " << largest
         << "), first at (" << std::dec << firstX << ", " << firstY << "): " << first.str()
         << "; pictures in " << dir;
}

// Saves a picture of a failed probe for a look.
inline std::string saveForLook(const std::string& name, const core::PixelBuffer& image) {
  std::string path = failureDirectory() + name + ".png";
  testsupport::writePng(path, image);
  return path;
}

}  // namespace rastertest
