// Blt between memory surfaces (conversion, stretch, fill), Blt into the window through the
// clipper, and Flip.
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ddraw/surface.h"
#include "tests/platform/ddraw/ddraw_fixture.h"

namespace ddraw_test {
namespace {

// Raw pixel values, one row after another.
void writeRaw(IDirectDrawSurface* s, const std::vector<std::uint32_t>& values) {
  // surfacePixels gives direct access to the surface's memory. A failed ASSERT here leaves only
  // this helper, and the calling test runs on.
  core::PixelBuffer b;
  ASSERT_TRUE(ddraw::surfacePixels(s, &b));
  int bytes = core::bytesPerPixel(b.format);
  // One value per pixel, row by row. Padding that the pitch adds at the end of a row is not part
  // of the list.
  ASSERT_EQ(values.size(), static_cast<size_t>(b.width) * b.height);
  // Rows start b.pitch bytes apart, which may be more than width * bytes. Only the first `bytes`
  // bytes of each value are copied, so on a little-endian machine 0x123456 goes into a 24-bit
  // pixel as 56 34 12, and the top byte of the value is dropped.
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) std::memcpy(b.pixels + y * b.pitch + x * bytes, &values[y * b.width + x], bytes);
}

// The counterpart of writeRaw: the pixels come back unconverted and without row padding, so the
// result compares directly with a list of width * height values. It uses EXPECT because ASSERT
// cannot leave a function that returns a value.
std::vector<std::uint32_t> readRaw(IDirectDrawSurface* s) {
  core::PixelBuffer b;
  EXPECT_TRUE(ddraw::surfacePixels(s, &b));
  int bytes = core::bytesPerPixel(b.format);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      // Cleared for each pixel, since the copy fills only two or three of the four bytes at 16 and
      // 24 bits and the rest must read as zero.
      std::uint32_t v = 0;
      std::memcpy(&v, b.pixels + y * b.pitch + x * bytes, bytes);
      out.push_back(v);
    }
  return out;
}

using Blits = SurfaceTest;

// Each case writes raw source values, blits at the same size and compares raw destination values,
// so neither end goes through a second conversion that could hide an error.
TEST_F(Blits, ConversionBetweenFormatsIsExact) {
  // Narrowing worked through for 0x123456: red 0x12 >> 3 = 2, green 0x34 >> 2 = 13, blue 0x56 >> 3
  // = 10, and 2 << 11 | 13 << 5 | 10 = 0x11AA. From XRGB to packed RGB the unused top byte, 0xFF
  // in one case, simply disappears.
  struct Case {
    const char* name;
    int sourceBits, destBits;
    std::vector<std::uint32_t> source, expected;  // raw values of a 2x1 surface
  } cases[] = {
      // 565 widens by repeating its top bits: green 32 of 63 -> 0x82, blue 16 of 31 -> 0x84.
      {"565 to XRGB", 16, 32, {0xF800, 0x0410}, {0xFF0000, 0x008284}},
      {"565 to packed RGB", 16, 24, {0x001F, 0xFFFF}, {0x0000FF, 0xFFFFFF}},
      // Narrowing drops the low bits.
      {"XRGB to 565", 32, 16, {0x00123456, 0x00FFFFFF}, {0x11AA, 0xFFFF}},
      {"packed RGB to XRGB", 24, 32, {0xABCDEF, 0x010203}, {0xABCDEF, 0x010203}},
      {"XRGB to packed RGB", 32, 24, {0xFFABCDEF, 0x00010203}, {0xABCDEF, 0x010203}},
      {"same format", 16, 16, {0x1234, 0xFEDC}, {0x1234, 0xFEDC}},
  };
  Ref<IDirectDraw> dd;
  open(dd, false);
  for (const Case& c : cases) {
    Ref<IDirectDrawSurface> source, dest;
    plain(dd.get(), source, 2, 1, c.sourceBits);
    plain(dd.get(), dest, 2, 1, c.destBits);
    writeRaw(source.get(), c.source);
    // Null rectangles stand for the whole of each surface. Both are 2x1, so nothing is stretched.
    ASSERT_EQ(dest->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK) << c.name;
    EXPECT_EQ(readRaw(dest.get()), c.expected) << c.name;
  }
}

// Destination pixel d takes source pixel floor((d + 0.5) * sourceWidth / destWidth), and rows work
// alike. From 4 to 2 the centres fall on 1.0 and 3.0, giving pixels 1 and 3, values 2 and 4. From
// 3 to 5 they fall on 0.3, 0.9, 1.5, 2.1 and 2.7, giving values 1, 1, 2, 3, 3.
TEST_F(Blits, StretchTakesTheSourcePixelUnderEachDestinationCentre) {
  struct Case {
    const char* name;
    int sourceWidth, sourceHeight;
    std::vector<std::uint32_t> source;
    RECT sourceRect;
    int destWidth, destHeight;
    RECT destRect;
    // Covers the whole destination, not just destRect, so a write outside the rectangle shows up.
    // This relies on a new surface reading as zeros and on no source value being 0.
    std::vector<std::uint32_t> expected;  // 0 = untouched
  } cases[] = {
      {"2x enlargement doubles every pixel", 2, 2, {1, 2, 3, 4}, {0, 0, 2, 2}, 4, 4, {0, 0, 4, 4},
       {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
      {"halving keeps the second of each pair", 4, 1, {1, 2, 3, 4}, {0, 0, 4, 1}, 2, 1, {0, 0, 2, 1}, {2, 4}},
      {"3 to 5", 3, 1, {1, 2, 3}, {0, 0, 3, 1}, 5, 1, {0, 0, 5, 1}, {1, 1, 2, 3, 3}},
      {"part onto part", 3, 2, {1, 2, 3, 4, 5, 6}, {1, 0, 3, 2}, 4, 3, {2, 1, 4, 3},
       {0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 5, 6}},
  };
  Ref<IDirectDraw> dd;
  open(dd, false);
  for (const Case& c : cases) {
    Ref<IDirectDrawSurface> source, dest;
    plain(dd.get(), source, c.sourceWidth, c.sourceHeight, 32);
    plain(dd.get(), dest, c.destWidth, c.destHeight, 32);
    writeRaw(source.get(), c.source);
    // Copies, because the case is const and Blt takes pointers to rectangles it could modify.
    RECT sourceRect = c.sourceRect, destRect = c.destRect;
    ASSERT_EQ(dest->Blt(&destRect, source.get(), &sourceRect, DDBLT_WAIT, nullptr), DD_OK) << c.name;
    EXPECT_EQ(readRaw(dest.get()), c.expected) << c.name;
  }
}

// Copying in place from left to right would smear the first pixel into 1, 1, 1, 1. The expected 1,
// 1, 2, 3 comes only from reading each source pixel before it is overwritten.
TEST_F(Blits, OverlappingBlitWithinOneSurfaceReadsTheOldPixels) {
  Ref<IDirectDraw> dd;
  open(dd, false);
  Ref<IDirectDrawSurface> s;
  plain(dd.get(), s, 4, 1, 16);
  writeRaw(s.get(), {1, 2, 3, 4});
  // Right and bottom edges are exclusive: columns 0 to 2 move to columns 1 to 3, sharing columns 1
  // and 2. Column 0 lies outside the destination and keeps its 1.
  RECT from{0, 0, 3, 1}, to{1, 0, 4, 1};
  ASSERT_EQ(s->Blt(&to, s.get(), &from, 0, nullptr), DD_OK);
  EXPECT_EQ(readRaw(s.get()), (std::vector<std::uint32_t>{1, 1, 2, 3}));
}

// The fill value is already in the surface's own format and is stored without conversion: 0x07E0
// stays 0x07E0 at 16 bits.
TEST_F(Blits, ColorFillWritesTheRawValueIntoTheRectangle) {
  Ref<IDirectDraw> dd;
  open(dd, false);
  struct Case {
    int bits;
    DWORD fill;
    std::uint32_t expected;
  } cases[] = {{16, 0x07E0, 0x07E0}, {24, 0x123456, 0x123456}, {32, 0x00ABCDEF, 0x00ABCDEF}};
  for (const Case& c : cases) {
    Ref<IDirectDrawSurface> s;
    plain(dd.get(), s, 3, 2, c.bits);
    DDBLTFX fx{sizeof(DDBLTFX), c.fill};
    // Columns 1 and 2 of row 0 on a 3x2 surface, hence the expected 0, e, e, 0, 0, 0. The zeros
    // check both the left edge and the row below.
    RECT r{1, 0, 3, 1};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK) << c.bits;
    std::uint32_t e = c.expected;
    EXPECT_EQ(readRaw(s.get()), (std::vector<std::uint32_t>{0, e, e, 0, 0, 0})) << c.bits;
  }
  Ref<IDirectDrawSurface> z;
  DDSURFACEDESC zd = depthDesc(2, 1, 24);
  ASSERT_EQ(dd->CreateSurface(&zd, z.out(), nullptr), DD_OK);
  // The largest 24-bit depth. The same fill flag serves a z-buffer, whose contents are then looked
  // at through depthOf instead of surfacePixels.
  DDBLTFX far{sizeof(DDBLTFX), 0xFFFFFF};
  ASSERT_EQ(z->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &far), DD_OK);
  core::DepthBuffer depth;
  ASSERT_TRUE(ddraw::depthOf(z.get(), &depth));
  std::uint32_t first;
  // All four bytes have to be ones, not just the three that the fill value spells out.
  std::memcpy(&first, depth.bits, 4);
  EXPECT_EQ(first, 0xFFFFFFu);
}

// The refusals are told apart by their exact error codes. The surfaces are shared by all cases,
// and the lambdas hold them and the rectangles by reference, so these locals must stay alive until
// the loop below has run.
TEST_F(Blits, RefusedBlits) {
  Ref<IDirectDraw> dd;
  open(dd, false);
  Ref<IDirectDrawSurface> a, b, z;
  plain(dd.get(), a, 4, 4, 32);
  plain(dd.get(), b, 4, 4, 32);
  DDSURFACEDESC zd = depthDesc(4, 4, 16);
  ASSERT_EQ(dd->CreateSurface(&zd, z.out(), nullptr), DD_OK);
  // One column too far on a surface 4 wide (right = 5), and a rectangle of zero width (left =
  // right = 2). Between memory surfaces an overhang is an error, whereas on the windowed primary
  // it is cut off.
  RECT outside{2, 2, 5, 4}, empty{2, 2, 2, 4};
  DDBLTFX badSize{4, 0};
  struct Case {
    const char* name;
    std::function<HRESULT()> call;
    HRESULT expected;
  } cases[] = {
      {"destination outside", [&] { return a->Blt(&outside, b.get(), nullptr, 0, nullptr); }, DDERR_INVALIDRECT},
      {"source outside", [&] { return a->Blt(nullptr, b.get(), &outside, 0, nullptr); }, DDERR_INVALIDRECT},
      {"empty rectangle", [&] { return a->Blt(&empty, b.get(), nullptr, 0, nullptr); }, DDERR_INVALIDRECT},
      {"no source", [&] { return a->Blt(nullptr, nullptr, nullptr, 0, nullptr); }, DDERR_INVALIDPARAMS},
      {"fill without effects", [&] { return a->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr); }, DDERR_INVALIDPARAMS},
      {"fill with a wrong dwSize", [&] { return a->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &badSize); }, DDERR_INVALIDPARAMS},
      {"unknown flag", [&] { return a->Blt(nullptr, b.get(), nullptr, 0x2, nullptr); }, DDERR_UNSUPPORTED},
      {"z-buffer as source", [&] { return a->Blt(nullptr, z.get(), nullptr, 0, nullptr); }, DDERR_UNSUPPORTED},
      {"colour into a z-buffer", [&] { return z->Blt(nullptr, a.get(), nullptr, 0, nullptr); }, DDERR_UNSUPPORTED},
      {"flip of a plain surface", [&] { return a->Flip(nullptr, DDFLIP_WAIT); }, DDERR_NOTFLIPPABLE},
  };
  // EXPECT rather than ASSERT, so one wrong code does not hide the cases after it.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

// ---- into the window ----------------------------------------------------------------------

class WindowBlits : public SurfaceTest {
 protected:
  // The base set-up must come first, since it creates the display and window that the primary and
  // its clipper need. Painting the client area green gives the tests a known background: a pixel
  // still green was not touched by the blit under test.
  void SetUp() override {
    SurfaceTest::SetUp();
    open(dd, false);
    windowedPrimary(dd.get(), primary);
    // The window is a frameless popup, so its client area is the window rectangle itself: (100,
    // 50) to (260, 170).
    client = {kWindowX, kWindowY, kWindowX + kWindowWidth, kWindowY + kWindowHeight};
    DDBLTFX green{sizeof(DDBLTFX), 0x0000FF00};
    ASSERT_EQ(primary->Blt(&client, nullptr, nullptr, DDBLT_COLORFILL, &green), DD_OK);
  }
  // Members are destroyed only after TearDown, so both references are dropped by hand here, before
  // the base class resets the window system beneath them.
  void TearDown() override {
    primary.reset();
    dd.reset();
    SurfaceTest::TearDown();
  }
  Ref<IDirectDraw> dd;
  Ref<IDirectDrawSurface> primary;
  RECT client{};  // in screen coordinates
};

// Pixel (x, y) of the source carries the colour x * 0x010000 + y.
void fillCoordinates(IDirectDrawSurface* s) {
  core::PixelBuffer b;
  ASSERT_TRUE(ddraw::surfacePixels(s, &b));
  // Every pixel gets a different colour, so one sample tells exactly which source pixel landed
  // there. The scheme needs x and y below 256, and 160x120 fits.
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) core::writePixel(b, x, y, static_cast<std::uint32_t>(x) << 16 | y);
}

TEST_F(WindowBlits, DestinationIsInScreenCoordinatesAndCutToTheClientArea) {
  Ref<IDirectDrawSurface> back;
  plain(dd.get(), back, kWindowWidth, kWindowHeight, 32);
  fillCoordinates(back.get());
  // After the shift the picture covers (60, 20) to (220, 140) on the screen, so client pixel (0,
  // 0) shows source pixel (40, 30) and the picture ends at client (120, 90).
  RECT dest = client;
  OffsetRect(&dest, -40, -30);  // the picture hangs over the top-left of the client area
  // Source and destination are the same size, so the copy is one to one. Cutting the destination
  // has to cut the source by the same amount; squeezing the whole picture into the visible part
  // would fail the samples below.
  ASSERT_EQ(primary->Blt(&dest, back.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  pt::Picture shown = pt::presentedPicture(window);
  ASSERT_EQ(shown.width, kWindowWidth);
  ASSERT_EQ(shown.height, kWindowHeight);
  EXPECT_EQ(shown.at(0, 0), (40u << 16) | 30);
  EXPECT_EQ(shown.at(119, 89), (159u << 16) | 119);
  EXPECT_EQ(shown.at(120, 0), 0x00FF00u);  // beyond the picture's right edge
  // The first row below the picture's bottom edge, still the background.
  EXPECT_EQ(shown.at(0, 90), 0x00FF00u);
}

TEST_F(WindowBlits, SmallerBackBufferIsStretchedAndConverted) {
  Ref<IDirectDrawSurface> back;
  plain(dd.get(), back, kWindowWidth / 2, kWindowHeight / 2, 16);
  writeRaw(back.get(), std::vector<std::uint32_t>(kWindowWidth / 2 * kWindowHeight / 2, 0x0410));
  core::PixelBuffer b;
  ASSERT_TRUE(ddraw::surfacePixels(back.get(), &b));
  // writePixel takes a colour, not a raw value, and converts it: red is stored as 0xF800 and
  // widens back to 0xFF0000 on the way to the window.
  core::writePixel(b, 0, 0, 0xFF0000);
  ASSERT_EQ(primary->Blt(&client, back.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  pt::Picture shown = pt::presentedPicture(window);
  ASSERT_EQ(shown.width, kWindowWidth);
  // At twice the size source pixel (0, 0) covers client pixels (0, 0) to (1, 1). The samples at
  // (2, 0) and (0, 2) in the next check are the first beyond it, and show 0x0410 widened to
  // 0x008284.
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}}) EXPECT_EQ(shown.at(x, y), 0xFF0000u) << x << "," << y;
  for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {159, 119}}) EXPECT_EQ(shown.at(x, y), 0x008284u) << x << "," << y;
}

TEST_F(WindowBlits, PictureEntirelyOutsideTheWindowChangesNothing) {
  Ref<IDirectDrawSurface> back;
  plain(dd.get(), back, 16, 16, 32);
  // On the 800x600 desktop but clear of the window, which ends at (260, 170). A blit with nothing
  // left after clipping still counts as a success.
  RECT away{400, 400, 416, 416};
  ASSERT_EQ(primary->Blt(&away, back.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  pt::Picture shown = pt::presentedPicture(window);
  // Without this an empty picture would pass, as the loop would have nothing to check.
  ASSERT_FALSE(shown.pixels.empty());
  for (size_t i = 0; i < shown.pixels.size(); ++i) ASSERT_EQ(shown.pixels[i] & 0xFFFFFF, 0x00FF00u) << i;
}

TEST_F(WindowBlits, PrimaryWithoutAWindowToDrawIn) {
  Ref<IDirectDrawSurface> back;
  plain(dd.get(), back, 16, 16, 32);
  Ref<IDirectDrawClipper> empty;
  ASSERT_EQ(dd->CreateClipper(0, empty.out(), nullptr), DD_OK);
  // Takes the place of the clipper from SetUp, which had a window. A clipper without one and no
  // clipper at all are reported as different errors.
  ASSERT_EQ(primary->SetClipper(empty.get()), DD_OK);
  EXPECT_EQ(primary->Blt(nullptr, back.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_NOHWND);
  ASSERT_EQ(primary->SetClipper(nullptr), DD_OK);
  EXPECT_EQ(primary->Blt(nullptr, back.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_NOCLIPPERATTACHED);
}

// ---- flipping ---------------------------------------------------------------------------------

TEST_F(Blits, FlipShowsTheBackBufferOnTheFullScreenWindow) {
  Ref<IDirectDraw> dd;
  open(dd, true);
  // Sets the size and depth the primary is created with, so the fill values below are raw 565
  // pixels.
  ASSERT_EQ(dd->SetDisplayMode(320, 240, 16), DD_OK);
  DDSURFACEDESC p = fullScreenPrimaryDesc();
  Ref<IDirectDrawSurface> primary, back;
  ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  // The back buffer is not created separately; it belongs to the primary's chain, from the back
  // buffer count in the description.
  ASSERT_EQ(primary->GetAttachedSurface(&caps, back.out()), DD_OK);

  // Red, then blue. The references keep their roles across a flip while the pictures change
  // places: after round one the front is red, and round two paints the other picture blue and
  // shows it, which leaves red in the back.
  for (DWORD colour : {0xF800u, 0x001Fu}) {
    DDBLTFX fx{sizeof(DDBLTFX), colour};
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The client area at the mode's size; the host scales it to its screen.
    pt::Picture shown = pt::clientPicture(window);
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 240);
    std::uint32_t expected = colour == 0xF800 ? 0xFF0000 : 0x0000FF;
    EXPECT_EQ(shown.at(0, 0), expected);
    EXPECT_EQ(shown.at(319, 239), expected);
  }
  // The back buffer now holds what the front showed before: the red picture.
  EXPECT_EQ(readRaw(back.get())[0], 0xF800u);

  // Same size and format as the back buffer, so only its not belonging to the primary's chain can
  // be the reason for the refusal.
  Ref<IDirectDrawSurface> stranger;
  plain(dd.get(), stranger, 320, 240, 16);
  EXPECT_EQ(primary->Flip(stranger.get(), DDFLIP_WAIT), DDERR_INVALIDPARAMS);
  HDC dc = nullptr;
  // While a device context is out on the back buffer the chain cannot flip. It is handed back
  // before the surfaces are released.
  ASSERT_EQ(back->GetDC(&dc), DD_OK);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
  EXPECT_EQ(back->ReleaseDC(dc), DD_OK);
}

}  // namespace
}  // namespace ddraw_test
