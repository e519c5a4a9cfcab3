// TextOutA on window and pixel DCs: the OPAQUE box, colours without anti-aliasing, DC
// defaults and attributes, the default font's metrics.
#include <algorithm>
#include <set>

#include "platform/win32/bridge.h"
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;

// Draws text through device contexts and reads the pixels back to check the box behind the glyphs,
// the exact colours, clipping and the font's metrics. Window tests first flood the client area
// with a sentinel colour, so a pixel that still holds it was not touched by the text. Other tests
// draw into plain memory in each pixel format, or read a context's attributes through the previous
// value that each setter returns. Two tests also write their picture to a PNG in the temporary
// directory for viewing.
constexpr std::uint32_t kSentinel = 0x2040A0;
constexpr char kFps[] = "FPS: 123.45";

class TextTest : public WindowSystemTest {
 protected:
  // A window whose client area is filled with the sentinel colour.
  HWND canvas(int w, int h) {
    HWND window = shown(WS_POPUP, w, h);
    HDC dc = GetDC(window);
    RECT all{0, 0, w, h};
    // RGB() keeps red in the low byte while pictures are read as 0xRRGGBB, so the sentinel is
    // spelled out by channel here.
    FillRect(dc, &all, CreateSolidBrush(RGB(0x20, 0x40, 0xA0)));
    ReleaseDC(window, dc);
    return window;
  }
};

TEST_F(TextTest, OpaqueTextStandsOnABoxOfAdvanceByCellHeight) {
  HWND w = canvas(160, 24);
  HDC dc = GetDC(w);
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextColor(dc, RGB(0, 255, 0));
  // The size less one leaves out the terminating null: 11 characters are drawn and measured.
  ASSERT_TRUE(TextOutA(dc, 0, 0, kFps, static_cast<int>(sizeof kFps - 1)));
  SIZE extent;
  GetTextExtentPoint32A(dc, kFps, static_cast<int>(sizeof kFps - 1), &extent);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  ReleaseDC(w, dc);

  auto p = platform::testing::presentedPicture(w);
  platform::testing::writePng(::testing::TempDir() + "text_opaque.png", p);
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(extent.cy, 16);
  // The box must end inside the 160-pixel canvas, so that the loop below also sees untouched
  // pixels to its right.
  ASSERT_GT(extent.cx, 50);
  ASSERT_LT(extent.cx, 160);
  std::set<std::uint32_t> inBox;
  int green = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 160; ++x) {
      std::uint32_t v = p.at(x, y);
      if (x < extent.cx && y < 16) {
        inBox.insert(v);
        green += v == 0x00FF00;
      } else {
        ASSERT_EQ(v, kSentinel) << x << "," << y;
      }
    }
  // Equality of the sets demands both colours and forbids a third, so a single blended edge pixel
  // would fail.
  EXPECT_EQ(inBox, (std::set<std::uint32_t>{0x000000, 0x00FF00}));  // no anti-aliasing
  EXPECT_GT(green, 60);
  // Probes of the first glyph: the F's stem fills the cap height from row 3 to the
  // baseline at row 13, its top bar runs right from the stem.
  for (int y = 3; y < 13; ++y) EXPECT_EQ(p.at(1, y), 0x00FF00u) << "stem row " << y;
  // Just above and just below the stem, then on the top bar, then in the gap under that bar.
  EXPECT_EQ(p.at(1, 2), 0x000000u);
  EXPECT_EQ(p.at(1, 13), 0x000000u);
  EXPECT_EQ(p.at(5, 3), 0x00FF00u);
  EXPECT_EQ(p.at(5, 5), 0x000000u);
}

TEST_F(TextTest, DcsOfOtherClassesStartWithTheDefaultsEveryTime) {
  WNDCLASSA wc{};
  // This class has no CS_OWNDC, so attributes set on one DC must not survive into the next GetDC.
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Plain";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, "Plain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(w);
  SetBkColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, TRANSPARENT);
  ReleaseDC(w, dc);
  dc = GetDC(w);
  // Each setter returns the value it replaces, which reveals the defaults: white background,
  // opaque mode, black text.
  EXPECT_EQ(SetBkColor(dc, 0), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, OPAQUE), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, 0), RGB(0, 0, 0));
  ReleaseDC(w, dc);
}

TEST_F(TextTest, TransparentTextLeavesTheBackground) {
  HWND w = canvas(100, 20);
  HDC dc = GetDC(w);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);  // the default mode
  EXPECT_EQ(SetTextColor(dc, RGB(255, 255, 255)), RGB(0, 0, 0));
  TextOutA(dc, 2, 2, "Wg", 2);
  ReleaseDC(w, dc);
  auto p = platform::testing::clientPicture(w);
  std::set<std::uint32_t> seen(p.pixels.begin(), p.pixels.end());
  EXPECT_EQ(seen, (std::set<std::uint32_t>{kSentinel, 0xFFFFFF}));
}

TEST_F(TextTest, OwnDcKeepsItsAttributesAndTextIsClippedToTheClientArea) {
  HWND w = canvas(20, 10);
  HDC dc = GetDC(w);
  SetBkColor(dc, RGB(9, 9, 9));
  ReleaseDC(w, dc);
  dc = GetDC(w);
  EXPECT_EQ(SetBkColor(dc, RGB(0, 0, 0)), RGB(9, 9, 9));  // CS_OWNDC
  // The text starts at 10,4 in a 20 x 10 client area and runs past its right and bottom edges.
  // Text and background are both black, so the corner pixel is black whether a glyph covers it or
  // not.
  TextOutA(dc, 10, 4, "MMMMMMMM", 8);
  ReleaseDC(w, dc);
  auto p = platform::testing::clientPicture(w);
  EXPECT_EQ(p.width, 20);
  EXPECT_EQ(p.at(19, 9), 0x000000u);
  EXPECT_EQ(p.at(9, 9), kSentinel);
}

TEST_F(TextTest, PixelDcsDrawInTheSurfaceFormat) {
  for (core::PixelFormat f : {core::PixelFormat::Rgb565, core::PixelFormat::Rgb888, core::PixelFormat::Xrgb8888}) {
    SCOPED_TRACE(core::bitsPerPixel(f));
    // The pitch of four bytes per pixel suits the widest format; the narrower ones leave the end
    // of each row unused.
    std::vector<std::uint8_t> bytes(static_cast<size_t>(64) * 4 * 20, 0x55);
    core::PixelBuffer surface{bytes.data(), 64, 20, 64 * 4, f};
    HDC dc = win32::createPixelDC(surface);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), core::bitsPerPixel(f));
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 64);
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(0, 255, 0));
    TextOutA(dc, 0, 0, "88", 2);
    win32::destroyPixelDC(dc);
    std::set<std::uint32_t> inBox;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) inBox.insert(core::readPixel(surface, x, y));
    EXPECT_EQ(inBox, (std::set<std::uint32_t>{0x000000, 0x00FF00}));
    // The 0x55 fill reads as a different colour in each format, so two pixels below the box are
    // compared with each other, and then with black to rule out the box colour.
    EXPECT_EQ(core::readPixel(surface, 0, 17), core::readPixel(surface, 63, 19));  // below the box: untouched
    EXPECT_NE(core::readPixel(surface, 0, 17), 0u);
  }
}

TEST_F(TextTest, InvalidDcsFail) {
  HDC bogus = reinterpret_cast<HDC>(0x99);
  EXPECT_EQ(SetBkColor(bogus, 0), CLR_INVALID);
  EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
  EXPECT_FALSE(TextOutA(bogus, 0, 0, "x", 1));
  HDC screen = GetDC(nullptr);
  // Here the DC is valid but 7 is not a background mode, so the call fails with 0.
  EXPECT_EQ(SetBkMode(screen, 7), 0);
  ReleaseDC(nullptr, screen);
}

TEST_F(TextTest, CyrillicTextIsDrawnFromItsBytes) {
  HWND w = canvas(200, 20);
  HDC dc = GetDC(w);
  SIZE latin, cyrillic;
  // Question marks give the width that four replacement characters would have; a different width
  // for the Cyrillic word shows that its bytes found glyphs of their own.
  GetTextExtentPoint32A(dc, "????", 4, &latin);
  GetTextExtentPoint32A(dc, CP1251("Ждём"), 4, &cyrillic);
  EXPECT_NE(latin.cx, cyrillic.cx);  // real glyphs, not the replacement
  TextOutA(dc, 0, 0, CP1251("Ждём"), 4);
  ReleaseDC(w, dc);
  platform::testing::writePng(::testing::TempDir() + "text_cyrillic.png", platform::testing::clientPicture(w));
}

}  // namespace
