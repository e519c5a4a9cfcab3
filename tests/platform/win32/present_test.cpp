// presentToWindow: exact format conversion, stretching and clipping into the client area.
#include <cstring>
#include <functional>

#include "platform/core/workers.h"
#include "platform/raster/raster.h"
#include "platform/win32/bridge.h"
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;
using core::PixelFormat;

struct Surface {
  std::vector<std::uint8_t> bytes;
  core::PixelBuffer buffer;
  Surface(int w, int h, PixelFormat f) {
    int pitch = w * core::bytesPerPixel(f) + 3;  // a pitch wider than the row
    bytes.assign(static_cast<size_t>(pitch) * h, 0xEE);
    buffer = core::PixelBuffer{bytes.data(), w, h, pitch, f};
  }
};

// Colours with every bit pattern of interest: extremes, single channels, odd low bits.
const std::uint32_t kColours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456,
                                  0x808080, 0x7F7F7F, 0x08040C, 0xF7FBF3, 0x010203, 0xABCDEF};

class PresentTest : public WindowSystemTest {};

TEST_F(PresentTest, EveryFormatConvertsExactly) {
  for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb888, PixelFormat::Xrgb8888}) {
    SCOPED_TRACE(core::bitsPerPixel(f));
    HWND w = shown(WS_POPUP, 4, 3);
    Surface s(4, 3, f);
    for (int i = 0; i < 12; ++i) core::writePixel(s.buffer, i % 4, i / 4, kColours[i]);
    RECT dest{0, 0, 4, 3};
    ASSERT_TRUE(win32::presentToWindow(w, s.buffer, nullptr, dest));
    auto shownPicture = platform::testing::presentedPicture(w);
    ASSERT_EQ(shownPicture.width, 4);
    for (int i = 0; i < 12; ++i) {
      std::uint32_t expected = core::readPixel(s.buffer, i % 4, i / 4);  // what the surface holds
      EXPECT_EQ(platform::testing::clientPicture(w).at(i % 4, i / 4), expected) << i;
      EXPECT_EQ(shownPicture.at(i % 4, i / 4), expected) << i;
    }
    DestroyWindow(w);
  }
}

// Rows packed without padding, the last pixel ending the memory: a 24-bit row read four
// bytes at a time must stop short of its end (the address sanitizer run sees an over-read),
// and no pixel may take a byte of its neighbour.
TEST_F(PresentTest, PackedRgb888RowsConvertExactlyToTheirLastPixel) {
  constexpr int kW = 67, kH = 5;
  HWND w = shown(WS_POPUP, kW, kH);
  std::vector<std::uint8_t> bytes(static_cast<size_t>(kW) * kH * 3);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const core::PixelBuffer packed{bytes.data(), kW, kH, kW * 3, PixelFormat::Rgb888};
  ASSERT_TRUE(win32::presentToWindow(w, packed, nullptr, RECT{0, 0, kW, kH}));
  auto p = platform::testing::clientPicture(w);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(p.at(x, y), core::readPixel(packed, x, y)) << x << ", " << y;
  DestroyWindow(w);
}

// The row conversions run in vectors as wide as the instruction set allows and finish a
// row cell by cell: rows shorter than, as long as and just past a vector or two of each set,
// packed so the last row ends the memory, convert exactly with every set.
TEST_F(PresentTest, NarrowRowsWidenExactlyOnEveryInstructionSet) {
  const int widths[] = {1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200};
  for (int simd = 0; simd < raster::simdCount(); ++simd) {
    raster::useSimdAt(simd);
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb888}) {
      for (int width : widths) {
        SCOPED_TRACE(testing::Message() << "set " << simd << ", " << core::bitsPerPixel(f) << " bits, " << width);
        constexpr int kRows = 3;
        HWND w = shown(WS_POPUP, width, kRows);
        const int pitch = width * core::bytesPerPixel(f);
        std::vector<std::uint8_t> bytes(static_cast<size_t>(pitch) * kRows);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + width);
        const core::PixelBuffer packed{bytes.data(), width, kRows, pitch, f};
        ASSERT_TRUE(win32::presentToWindow(w, packed, nullptr, RECT{0, 0, width, kRows}));
        auto p = platform::testing::clientPicture(w);
        for (int y = 0; y < kRows; ++y)
          for (int x = 0; x < width; ++x) ASSERT_EQ(p.at(x, y), core::readPixel(packed, x, y)) << x << ", " << y;
        DestroyWindow(w);
      }
    }
  }
  raster::useSimd(raster::Simd::Best);
}

TEST_F(PresentTest, Rgb565ExpandsByBitReplication) {
  HWND w = shown(WS_POPUP, 2, 1);
  Surface s(2, 1, PixelFormat::Rgb565);
  const std::uint16_t raw[2] = {0xF800 | 0x0001, 0x07E0 | 0x0010};
  std::memcpy(s.bytes.data(), raw, 4);
  win32::presentToWindow(w, s.buffer, nullptr, RECT{0, 0, 2, 1});
  auto p = platform::testing::clientPicture(w);
  EXPECT_EQ(p.at(0, 0), 0xFF0008u);
  EXPECT_EQ(p.at(1, 0), 0x00FF84u);
}

// All 65536 codes, 256 to a row, so the wide conversion loop runs on every one.
TEST_F(PresentTest, Every565CodeExpandsByBitReplication) {
  HWND w = shown(WS_POPUP, 256, 256);
  Surface s(256, 256, PixelFormat::Rgb565);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      std::uint16_t code = static_cast<std::uint16_t>(y * 256 + x);
      std::memcpy(&s.bytes[static_cast<size_t>(y) * s.buffer.pitch + x * 2], &code, 2);
    }
  ASSERT_TRUE(win32::presentToWindow(w, s.buffer, nullptr, RECT{0, 0, 256, 256}));
  auto p = platform::testing::clientPicture(w);
  int wrong = 0;
  for (std::uint32_t code = 0; code < 65536; ++code) {
    std::uint32_t r = code >> 11, g = (code >> 5) & 63, b = code & 31;
    std::uint32_t expected = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    std::uint32_t shownColour = p.at(static_cast<int>(code % 256), static_cast<int>(code / 256));
    if (shownColour != expected && ++wrong <= 5)
      ADD_FAILURE() << std::hex << "code " << code << ": 0x" << shownColour << ", not 0x" << expected;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PresentTest, StretchesBySamplingPixelCentres) {
  HWND w = shown(WS_POPUP, 4, 4);
  Surface s(2, 2, PixelFormat::Xrgb8888);
  for (int i = 0; i < 4; ++i) core::writePixel(s.buffer, i % 2, i / 2, kColours[i + 2]);
  win32::presentToWindow(w, s.buffer, nullptr, RECT{0, 0, 4, 4});
  auto p = platform::testing::clientPicture(w);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.at(x, y), kColours[2 + (y / 2) * 2 + x / 2]) << x << "," << y;
}

TEST_F(PresentTest, SourceRectangleAndScreenDestinationOfAFramedWindow) {
  HWND w = shown(WS_OVERLAPPEDWINDOW, 8 + 4, 27 + 2);  // 4 x 2 client at screen 4, 23
  Surface s(3, 3, PixelFormat::Rgb888);
  for (int i = 0; i < 9; ++i) core::writePixel(s.buffer, i % 3, i / 3, kColours[i]);
  RECT source{1, 1, 3, 2};  // two pixels of the middle row
  win32::presentToWindow(w, s.buffer, &source, RECT{4 + 1, 23 + 1, 4 + 3, 23 + 2});
  auto p = platform::testing::clientPicture(w);
  EXPECT_EQ(p.at(1, 1), kColours[4]);
  EXPECT_EQ(p.at(2, 1), kColours[5]);
  EXPECT_EQ(p.at(0, 1), 0u);  // outside the destination: untouched
  EXPECT_EQ(p.at(3, 0), 0u);
}

TEST_F(PresentTest, DestinationIsClippedToTheClientArea) {
  HWND w = shown(WS_POPUP, 4, 4);
  Surface s(8, 8, PixelFormat::Xrgb8888);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) core::writePixel(s.buffer, x, y, static_cast<std::uint32_t>(y * 16 + x));
  ASSERT_TRUE(win32::presentToWindow(w, s.buffer, nullptr, RECT{-2, -3, 6, 5}));
  auto p = platform::testing::clientPicture(w);
  EXPECT_EQ(p.at(0, 0), static_cast<std::uint32_t>(3 * 16 + 2));
  EXPECT_EQ(p.at(3, 3), static_cast<std::uint32_t>(6 * 16 + 5));
  EXPECT_FALSE(win32::presentToWindow(reinterpret_cast<HWND>(0x12345), s.buffer, nullptr, RECT{0, 0, 4, 4}));
}

// The rows are shared out among the threads in bands: whatever the thread count and the
// picture's height, each window row shows the source row its centre falls in.
TEST_F(PresentTest, EveryRowLandsOnceOnAnyThreadCount) {
  struct Case {
    int sourceRows, windowRows;
  };
  const Case cases[] = {{1, 1}, {7, 7}, {59, 59}, {61, 61}, {200, 200}, {37, 121}, {121, 37}};
  for (int threads : {1, 3, 15}) {
    core::setWorkerThreads(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << c.sourceRows << " rows to " << c.windowRows);
      HWND w = shown(WS_POPUP, 3, c.windowRows);
      Surface s(3, c.sourceRows, PixelFormat::Rgb888);
      for (int y = 0; y < c.sourceRows; ++y)
        for (int x = 0; x < 3; ++x) core::writePixel(s.buffer, x, y, static_cast<std::uint32_t>(y << 8 | x));
      ASSERT_TRUE(win32::presentToWindow(w, s.buffer, nullptr, RECT{0, 0, 3, c.windowRows}));
      auto p = platform::testing::clientPicture(w);
      int wrong = 0;
      for (int y = 0; y < c.windowRows; ++y) {
        const int sourceRow = (2 * y + 1) * c.sourceRows / (2 * c.windowRows);
        for (int x = 0; x < 3; ++x) wrong += p.at(x, y) != static_cast<std::uint32_t>(sourceRow << 8 | x);
      }
      EXPECT_EQ(wrong, 0);
      DestroyWindow(w);
    }
  }
  core::setWorkerThreads(0);
}

// A frame over the whole client area is written once, into what the host shows; the
// window's own pixels must still hold it under whatever comes next.
TEST_F(PresentTest, AWholeFrameStaysUnderWhatComesAfterIt) {
  struct Case {
    const char* name;
    std::function<void(HWND)> after;  // changes pixel (1, 1) to kMark, or leaves it
    bool marks;
  };
  constexpr std::uint32_t kMark = 0x00FF00;
  const Case cases[] = {
      {"a smaller present", [](HWND w) {
         Surface one(1, 1, PixelFormat::Xrgb8888);
         core::writePixel(one.buffer, 0, 0, kMark);
         win32::presentToWindow(w, one.buffer, nullptr, RECT{1, 1, 2, 2});
       }, true},
      {"drawing on the window", [](HWND w) {
         HDC dc = GetDC(w);
         HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
         RECT r{1, 1, 2, 2};
         FillRect(dc, &r, green);
         DeleteObject(green);
         ReleaseDC(w, dc);
       }, true},
      {"a bigger window", [](HWND w) { SetWindowPos(w, nullptr, 0, 0, 6, 5, SWP_NOMOVE | SWP_NOZORDER); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = shown(WS_POPUP, 4, 3);
    Surface frame(4, 3, PixelFormat::Rgb565);
    for (int i = 0; i < 12; ++i) core::writePixel(frame.buffer, i % 4, i / 4, kColours[i]);
    ASSERT_TRUE(win32::presentToWindow(w, frame.buffer, nullptr, RECT{0, 0, 4, 3}));
    c.after(w);
    auto inWindow = platform::testing::clientPicture(w);
    auto onHost = platform::testing::presentedPicture(w);
    for (int i = 0; i < 12; ++i) {
      const int x = i % 4, y = i / 4;
      const std::uint32_t expected = c.marks && x == 1 && y == 1 ? kMark : core::readPixel(frame.buffer, x, y);
      EXPECT_EQ(inWindow.at(x, y), expected) << x << ", " << y;
      if (c.marks) {
        EXPECT_EQ(onHost.at(x, y), expected) << x << ", " << y;
      }
    }
    DestroyWindow(w);
  }
}

TEST_F(PresentTest, FullScreenGivesTheModeAsClientAndScalesToTheScreen) {
  HWND w = shown(WS_POPUP, 320, 240);
  ASSERT_TRUE(win32::enterFullScreen(w, 320, 240, 16));
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
  Surface s(320, 240, PixelFormat::Rgb565);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) core::writePixel(s.buffer, x, y, 0x00FF00);
  win32::presentToWindow(w, s.buffer, nullptr, RECT{0, 0, 320, 240});
  pump();
  auto p = platform::testing::presentedPicture(w);
  ASSERT_GT(p.width, 0);
  // The dummy display is 4:3 like the mode: green from edge to edge.
  EXPECT_EQ(p.at(p.width / 2, p.height / 2), 0x00FF00u);
  EXPECT_EQ(p.at(0, 0), 0x00FF00u);
  win32::leaveFullScreen();
}

TEST_F(PresentTest, AFramedWindowLosesItsFrameInFullScreenAndGetsItBack) {
  HWND w = shown(WS_OVERLAPPEDWINDOW, 208, 127);
  ASSERT_TRUE(win32::enterFullScreen(w, 320, 240, 32));
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  win32::leaveFullScreen();
  pump();
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 100);
  EXPECT_FALSE(win32::enterFullScreen(nullptr, 320, 240, 32));
}

}  // namespace
