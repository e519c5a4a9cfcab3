// GDI drawing into surface memory through GetDC / ReleaseDC.
#include <string>

#include "platform/ddraw/surface.h"
#include "tests/platform/ddraw/ddraw_fixture.h"

namespace ddraw_test {
namespace {

using SurfaceDC = SurfaceTest;

// Fills the surface with a sentinel colour, lets GDI write text over it, then sorts each pixel by
// position and colour. Running at 16 and 32 bits shows that GDI follows the surface's own format.
TEST_F(SurfaceDC, TextOutDrawsIntoTheSurfaceInItsFormat) {
  Ref<IDirectDraw> dd;
  open(dd, false);
  constexpr std::uint32_t kBlue = 0x0000FF;  // sentinel, exact in 565 and XRGB
  for (int bits : {16, 32}) {
    Ref<IDirectDrawSurface> s;
    plain(dd.get(), s, 160, 40, bits);
    core::PixelBuffer pixels;
    // This view points at the surface's memory, so the same buffer serves for the fill before
    // GetDC and for the check after ReleaseDC.
    ASSERT_TRUE(ddraw::surfacePixels(s.get(), &pixels));
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) core::writePixel(pixels, x, y, kBlue);

    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_TRUE(dc);
    // A new device context has an opaque background mode, so TextOutA paints the whole text cell
    // black as well as the glyphs.
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(0, 255, 0));
    const char text[] = "FPS: 12.34";
    // The length is 10, since sizeof also counts the terminating zero.
    ASSERT_TRUE(TextOutA(dc, 4, 2, text, static_cast<int>(sizeof text - 1)));
    SIZE box{};
    // Measured before the release, while the context still has the font that drew the text.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(sizeof text - 1), &box));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);

    std::string png = ::testing::TempDir() + "surface_text_" + std::to_string(bits) + ".png";
    // Written ahead of the checks so that the picture exists even when an assertion ends the test.
    pt::writePng(png, pt::pictureOf(pixels));
    RecordProperty("picture" + std::to_string(bits), png);

    // The opaque box is black with green glyphs; nothing outside it changes.
    int green = 0, other = 0;
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) {
        std::uint32_t c = core::readPixel(pixels, x, y);
        // The right and bottom edges are exclusive: a box 70 wide at x = 4 covers columns 4 to 73.
        bool inBox = x >= 4 && x < 4 + box.cx && y >= 2 && y < 2 + box.cy;
        if (!inBox) {
          // An assertion here stops at the first stray pixel instead of reporting up to 6400 of
          // them.
          ASSERT_EQ(c, kBlue) << bits << " bits, outside the box at " << x << "," << y;
        } else if (c == 0x00FF00) {
          ++green;
        } else if (c != 0) {
          ++other;
        }
      }
    // The box's first pixel would still be blue if the background had not been painted.
    EXPECT_EQ(core::readPixel(pixels, 4, 2), 0u) << bits;
    EXPECT_GT(green, 40) << bits;
    EXPECT_EQ(other, 0) << bits << " bits: glyphs are drawn without blending";
    EXPECT_GT(box.cx, 50) << bits;
  }
}

TEST_F(SurfaceDC, OneDeviceContextAtATime) {
  Ref<IDirectDraw> dd;
  open(dd, false);
  Ref<IDirectDrawSurface> s, z, primary;
  plain(dd.get(), s, 16, 16, 32);
  HDC dc = nullptr, second = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  // A second request is refused while the first context is out, and the caller's handle stays
  // null.
  EXPECT_EQ(s->GetDC(&second), DDERR_SURFACEBUSY);
  EXPECT_EQ(second, nullptr);
  // The address of a local stands in for a foreign handle. Refusing it must leave the real context
  // out, which the next release confirms.
  EXPECT_EQ(s->ReleaseDC(reinterpret_cast<HDC>(&second)), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);
  ASSERT_EQ(s->GetDC(&dc), DD_OK);  // free again
  EXPECT_EQ(s->ReleaseDC(dc), DD_OK);

  DDSURFACEDESC zd = depthDesc(16, 16, 16);
  ASSERT_EQ(dd->CreateSurface(&zd, z.out(), nullptr), DD_OK);
  // Neither a z-buffer nor the windowed primary can supply a context, and both report the same
  // code.
  EXPECT_EQ(z->GetDC(&dc), DDERR_CANTCREATEDC);
  windowedPrimary(dd.get(), primary);
  EXPECT_EQ(primary->GetDC(&dc), DDERR_CANTCREATEDC);
}

TEST_F(SurfaceDC, SurfaceReleasedWithItsDCOutLeavesNothingBehind) {
  Ref<IDirectDraw> dd;
  open(dd, false);
  Ref<IDirectDrawSurface> s;
  plain(dd.get(), s, 16, 16, 16);
  HDC dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  int before = pt::liveObjects("IDirectDrawSurface");
  // The context is deliberately not released first; the count must still drop by one, so an
  // outstanding context does not keep its surface alive.
  s.reset();
  EXPECT_EQ(pt::liveObjects("IDirectDrawSurface"), before - 1);
}

}  // namespace
}  // namespace ddraw_test
