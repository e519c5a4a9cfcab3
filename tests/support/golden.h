// Reference pictures in tests/golden/, compared the one way every image test compares
// them: a pixel differs when a channel is off by more than `maxChannel`, and at most
// `maxShare` of the pixels may differ. LUMIVEX_UPDATE_GOLDEN=1 rewrites the reference
// instead. On failure the actual, the expected and an amplified difference picture go to
// `failures`, and the message names the first bad pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png.h"

namespace testsupport {

inline int largestChannelDifference(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return largest;
}

// Where failing image tests leave their pictures: `folder` in the tests' build directory,
// wherever the test program was started from; made with the first picture written.
inline std::filesystem::path failurePictures(const std::string& folder) {
  return std::filesystem::path(LUMIVEX_TEST_OUTPUT_DIR) / folder;
}

inline bool updatingGolden() {
  const char* update = std::getenv("LUMIVEX_UPDATE_GOLDEN");
  return update && std::strcmp(update, "1") == 0;
}

// `actual` is `width` x `height` XRGB, rows top to bottom.
inline ::testing::AssertionResult matchesGolden(const std::string& name, const std::vector<std::uint32_t>& actual,
                                                int width, int height, int maxChannel, double maxShare,
                                                const std::filesystem::path& failures) {
  const std::string golden = std::string(LUMIVEX_SOURCE_DIR) + "/tests/golden/" + name + ".png";
  if (updatingGolden()) {
    if (!writePng(golden, actual, width, height)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  std::vector<std::uint32_t> expected;
  int w = 0, h = 0;
  if (!readPng(golden, expected, w, h)) return ::testing::AssertionFailure() << "cannot read " << golden;
  if (w != width || h != height)
    return ::testing::AssertionFailure() << golden << " is " << w << "x" << h << ", picture is " << width << "x"
                                         << height;
  int differing = 0, largest = 0;
  std::size_t first = 0;
  std::vector<std::uint32_t> difference(actual.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    int d = largestChannelDifference(actual[i], expected[i]);
    largest = std::max(largest, d);
    std::uint32_t amplified = std::uint32_t(std::min(255, d * 16));
    difference[i] = amplified << 16 | amplified << 8 | amplified;
    if (d > maxChannel && differing++ == 0) first = i;
  }
  if (double(differing) / double(actual.size()) <= maxShare) return ::testing::AssertionSuccess();
  std::filesystem::create_directories(failures);
  const std::string stem = (failures / name).string();
  writePng(stem + "-actual.png", actual, w, h);
  writePng(stem + "-expected.png", expected, w, h);
  writePng(stem + "-difference.png", difference, w, h);
  std::ostringstream colours;
  colours << std::hex << std::setfill('0') << "0x" << std::setw(6) << actual[first] << " instead of 0x" << std::setw(6)
          << expected[first];
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ by more than " << maxChannel
                                       << " (largest channel difference " << largest << "), first at ("
                                       << first % std::size_t(w) << ", " << first / std::size_t(w)
                                       << "): " << colours.str() << "; pictures in " << failures.string();
}

}  // namespace testsupport
