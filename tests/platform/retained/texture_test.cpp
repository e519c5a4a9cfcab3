// LoadTexture: where bitmaps are found, and which files are refused.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/retained/objects.h"
#include "tests/platform/retained/retained_test.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/unprivileged.h"

namespace retainedtest {
namespace {

// Builds small bitmap files in memory and checks where LoadTexture finds them, which ones are
// refused and which texels come out. A BmpLayout describes a file and makeBmp turns it into bytes;
// tests then patch single header fields with put16 and put32, or swap the pixels for a run-length
// stream. The bytes reach the decoder through a file in the scratch directory and LoadTexture, or
// directly through decodeBmp.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
// Writes the low byte first whatever the host's byte order, as bitmap headers need. It overwrites
// in place, so the string must already reach at + 4.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The defaults describe a plain 2 x 2 file at 24 bits. Masks and palette are written after the
// header in that order, and their lengths move the pixel data back.
struct BmpLayout {
  std::int32_t width = 2;
  std::int32_t height = 2;  // negative: top-down
  int bpp = 24;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> masks;    // bit fields after a 40-byte header
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
};

BmpLayout layout(std::int32_t width, std::int32_t height, int bpp, std::uint32_t compression = 0,
             std::vector<std::uint32_t> masks = {}, std::vector<std::uint32_t> palette = {}) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bpp = bpp;
  s.compression = compression;
  s.masks = std::move(masks);
  s.palette = std::move(palette);
  return s;
}

// A bitmap whose pixel (x, y) in file order is pixel(x, y): palette index or 0xAARRGGBB.
template <typename Pixel>
std::string makeBmp(const BmpLayout& s, Pixel pixel) {
  // The sign of the height only tells the row order, so the number of stored rows is its absolute
  // value.
  const std::size_t rows = static_cast<std::size_t>(s.height < 0 ? -s.height : s.height);
  // Rows are padded to whole 32-bit words: 2 pixels at 24 bits are 48 bits and take 8 bytes, 9
  // pixels at 1 bit take 4.
  const std::size_t stride = (static_cast<std::size_t>(s.width) * s.bpp + 31) / 32 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header; a two-colour palette puts the
  // pixels at 62.
  const std::size_t offset = 54 + s.masks.size() * 4 + s.palette.size() * 4;
  std::string b(offset + stride * rows, '\0');
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  put32(b, 10, static_cast<std::uint32_t>(offset));
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(s.width));
  put32(b, 22, static_cast<std::uint32_t>(s.height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<std::uint32_t>(s.bpp));
  put32(b, 30, s.compression);
  put32(b, 46, static_cast<std::uint32_t>(s.palette.size()));
  std::size_t at = 54;
  for (std::uint32_t m : s.masks) put32(b, at, m), at += 4;
  for (std::uint32_t c : s.palette) put32(b, at, c), at += 4;
  for (std::size_t y = 0; y < rows; ++y)
    for (int x = 0; x < s.width; ++x) {
      std::uint32_t p = pixel(x, static_cast<int>(y));
      std::size_t row = offset + y * stride;
      // Small indexes are packed from the high bits down: at 4 bits, x = 0 is shifted by 4 and x =
      // 1 by 0 within the same byte. The OR relies on the buffer starting as zeros and on p
      // fitting in bpp bits.
      if (s.bpp <= 8) {
        std::size_t bit = static_cast<std::size_t>(x) * s.bpp;
        b[row + bit / 8] = static_cast<char>(b[row + bit / 8] | p << (8 - s.bpp - bit % 8));
      } else {
        // Low byte first, so 0xRRGGBB is stored as blue, green, red; at 16 bits only the two low
        // bytes of p are written.
        for (int i = 0; i < s.bpp / 8; ++i) b[row + x * (s.bpp / 8) + i] = static_cast<char>(p >> (8 * i));
      }
    }
  return b;
}

std::string solidBmp(std::uint32_t rgb) {
  return makeBmp(BmpLayout{}, [&](int, int) { return rgb; });
}

class TextureTest : public RetainedTest {
 protected:
  // Returns what LoadTexture returned and releases the texture at once, so the object count stays
  // level. The texels are copied out before that release; when no texture comes back, the caller's
  // vector keeps its old contents.
  HRESULT load(const char* name, std::vector<std::uint32_t>* texels = nullptr) {
    IDirect3DRMTexture3* t = nullptr;
    HRESULT hr = rm->LoadTexture(name, &t);
    if (t) {
      if (texels) *texels = dynamic_cast<retained::Texture*>(t)->image().texels;
      t->Release();
    }
    return hr;
  }
  testsupport::ScratchDirectory dir;
};

TEST_F(TextureTest, WorkingDirectoryComesBeforeTheSearchPath) {
  std::filesystem::create_directories("data");
  std::filesystem::create_directories("more");
  // Each colour names the place a file was found: red for the working directory, blue for data,
  // green for more.
  dir.write("a.bmp", solidBmp(0xFF0000));
  dir.write("data/a.bmp", solidBmp(0x0000FF));
  dir.write("more/b.bmp", solidBmp(0x00FF00));
  dir.write("data/Tree0.BMP", solidBmp(0x123456));
  ASSERT_EQ(rm->AddSearchPath("data;more"), D3DRM_OK);
  std::vector<std::uint32_t> texels;
  ASSERT_EQ(load("a.bmp", &texels), D3DRM_OK);
  // A 24-bit file has no alpha, so its texels come out with alpha 0xFF.
  EXPECT_EQ(texels[0], 0xFFFF0000u);
  // With this copy gone the same name falls through to data, the first directory of the list.
  std::filesystem::remove("a.bmp");
  ASSERT_EQ(load("a.bmp", &texels), D3DRM_OK);
  EXPECT_EQ(texels[0], 0xFF0000FFu);
  ASSERT_EQ(load("b.bmp", &texels), D3DRM_OK);  // the second directory of the list
  EXPECT_EQ(texels[0], 0xFF00FF00u);
  ASSERT_EQ(load("tree0.bmp", &texels), D3DRM_OK);  // any case, after the exact name
  EXPECT_EQ(texels[0], 0xFF123456u);
  ASSERT_EQ(load("more/b.bmp"), D3DRM_OK);  // a directory part: opened where it says

  ASSERT_EQ(rm->SetSearchPath("more"), D3DRM_OK);
  // SetSearchPath replaces the list, so data/a.bmp is out of reach though it still exists.
  EXPECT_EQ(load("a.bmp"), D3DRMERR_FILENOTFOUND);
  EXPECT_EQ(load("data"), D3DRMERR_FILENOTFOUND);  // a directory is not a file
  EXPECT_EQ(load(nullptr), D3DRMERR_BADVALUE);
}

TEST_F(TextureTest, MissingFileIsFileNotFound) {
  // The raw number also pins the numeric value of the error, which a comparison with the named
  // constant alone would not.
  EXPECT_EQ(load("nowhere.bmp"), static_cast<HRESULT>(0x88760313u));
  EXPECT_EQ(load("sub/nowhere.bmp"), D3DRMERR_FILENOTFOUND);
}

TEST_F(TextureTest, MalformedFilesAreBadFile) {
  // Each patched copy differs from this good file in one respect, so a refusal can be traced to
  // that field.
  const std::string good = solidBmp(0x808080);
  std::string oversized = good;
  // At 24 bits a width of 5000 needs rows of 15000 bytes, while the file holds 16 bytes of pixels.
  put32(oversized, 18, 5000);  // wider than its pixels
  std::string huge = good;
  put32(huge, 18, 0x7FFFFFFF);
  put32(huge, 22, 0x7FFFFFFF);  // beyond the memory cap
  std::string badHeader = good;
  put32(badHeader, 14, 0xFFFFFFF0u);  // header size beyond the file
  std::string lowOffset = good;
  put32(lowOffset, 10, 20);  // pixels inside the header
  std::string compressed = good;
  put32(compressed, 30, 1);  // run-length: not read
  std::string zeroWidth = good;
  put32(zeroWidth, 18, 0);
  std::string planes = good;
  put16(planes, 26, 2);
  // With two palette colours the valid indexes are 0 and 1, so 2 is refused. The overlapping masks
  // 0xF800 and 0x0FE0 share bit 11; the mask 0x05E0 has a hole at bit 9.
  const std::pair<const char*, std::string> cases[] = {
      {"zero-size", ""},
      {"not a bitmap", "GIF89a and some more bytes to pass the length"},
      {"header only", good.substr(0, 30)},
      {"truncated pixels", good.substr(0, good.size() - 1)},
      {"wider than its pixels", oversized},
      {"huge", huge},
      {"header size", badHeader},
      {"data offset", lowOffset},
      {"compressed", compressed},
      {"zero width", zeroWidth},
      {"two planes", planes},
      {"index beyond palette", makeBmp(layout(2, 2, 8, 0, {}, {0xFF0000, 0x00FF00}), [](int, int) { return 2u; })},
      {"bit fields overlap", makeBmp(layout(2, 2, 16, 3, {0xF800, 0x0FE0, 0x001F}), [](int, int) { return 0u; })},
      {"bit fields gap", makeBmp(layout(2, 2, 16, 3, {0xF000, 0x05E0, 0x001F}), [](int, int) { return 0u; })},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // The same name is rewritten for each case, so each load has to read the file afresh.
    dir.write("bad.bmp", bytes);
    EXPECT_EQ(load("bad.bmp"), static_cast<HRESULT>(0x88760314u));
  }
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<std::uint32_t> texels;  // right side up
};

TEST_F(TextureTest, DecodesEachPixelFormatRightSideUp) {
  // File rows: bottom-up files list the bottom row first.
  auto rowColour = [](int, int y) { return y == 0 ? 0xFF0000u : 0x0000FFu; };
  // The first file row is red: bottom-up it becomes the bottom of the picture and blue comes
  // first, while a negative height keeps red on top. The 9-wide case sets pixels 0 and 8, so its
  // last one lies in a second byte. In the 5-6-5 case 0x07FF fills green and blue, and full 5- and
  // 6-bit channels must widen to 0xFF.
  const DecodeCase cases[] = {
      {"24 bpp bottom-up", makeBmp(layout(2, 2, 24), rowColour), {0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000}},
      {"24 bpp top-down", makeBmp(layout(2, -2, 24), rowColour), {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}},
      {"32 bpp ignores the fourth byte", makeBmp(layout(1, 1, 32), [](int, int) { return 0x00102030u; }), {0xFF102030}},
      {"8 bpp palette", makeBmp(layout(3, 1, 8, 0, {}, {0x111111, 0x222222, 0x333333}), [](int x, int) {
         return static_cast<std::uint32_t>(2 - x);
       }),
       {0xFF333333, 0xFF222222, 0xFF111111}},
      {"4 bpp", makeBmp(layout(3, 1, 4, 0, {}, {0, 0xFFFFFF}), [](int x, int) { return x == 1 ? 1u : 0u; }),
       {0xFF000000, 0xFFFFFFFF, 0xFF000000}},
      {"1 bpp, 9 wide", makeBmp(layout(9, 1, 1, 0, {}, {0x000000, 0xFF8000}), [](int x, int) { return x % 8 == 0 ? 1u : 0u; }),
       {0xFFFF8000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFF8000}},
      {"16 bpp 5-6-5 bit fields", makeBmp(layout(2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}), [](int x, int) {
         return x == 0 ? 0xF800u : 0x07FFu;
       }),
       {0xFFFF0000, 0xFF00FFFF}},
      {"16 bpp plain is 5-5-5", makeBmp(layout(1, 1, 16), [](int, int) { return 0x7C00u; }), {0xFFFF0000}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    retained::Image image;
    ASSERT_EQ(retained::decodeBmp(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), &image),
              D3DRM_OK);
    EXPECT_EQ(image.texels, c.texels);
  }
}

// Uses EXPECT because a fatal assertion cannot return from a function with a result; after a
// failure the caller goes on with whatever the image holds.
retained::Image decoded(const std::string& bytes) {
  retained::Image image;
  EXPECT_EQ(retained::decodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &image), D3DRM_OK);
  return image;
}

// A file that cannot be opened gives an empty string, so callers check the size before they use
// the bytes.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(LUMIVEX_SOURCE_DIR) + "/tests/platform/retained/bitmaps/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(TextureTest, EveryKindDecodesAsItsTwentyFourBitTwin) {
  // A 13 x 6 picture of runs and single pixels, written by ImageMagick as 24-bit and as
  // 8-bit run-length, and by hand as 4-bit run-length (with moves over palette colour 0)
  // and with the OS/2 2.x header.
  const std::string reference = fixture("rgb24.bmp");
  ASSERT_FALSE(reference.empty());
  struct Case {
    const char* file;
    std::uint32_t headerSize, bpp, compression;
  } cases[] = {{"rle8.bmp", 40, 8, 1}, {"rle4.bmp", 40, 4, 2}, {"os2.bmp", 64, 4, 0}};
  // The header fields are checked first, to prove that each fixture really is of the kind it
  // stands for before its texels are compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = fixture(c.file);
    ASSERT_GE(bytes.size(), 54u);
    // Reads just the low 16 bits of a field, enough for the expected values, of which 64 is the
    // largest.
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                                        static_cast<std::uint8_t>(bytes[at + 1]) << 8); };
    EXPECT_EQ(u32(14), c.headerSize);
    EXPECT_EQ(u32(28), c.bpp);
    EXPECT_EQ(u32(30), c.compression);
    retained::Image image = decoded(bytes), expected = decoded(reference);
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    EXPECT_EQ(image.texels, expected.texels);
  }

  // Wider than the rasterizer's largest side: the file still decodes whole.
  const std::vector<std::uint32_t> palette = {0x102030, 0xF0E0D0, 0x00FF00};
  // Stays within the three palette entries and changes at each step in x, so a shift by a single
  // pixel would show.
  auto index = [](int x, int y) { return static_cast<std::uint32_t>((x * 7 + y) % 3); };
  retained::Image wide = decoded(makeBmp(layout(4097, 2, 8, 0, {}, palette), index));
  // The same picture with the palette already looked up, so both files must give equal texels. The
  // row sizes differ: 4100 bytes at 8 bits, 12292 here.
  retained::Image wideTwin = decoded(makeBmp(layout(4097, 2, 24), [&](int x, int y) { return palette[index(x, y)]; }));
  EXPECT_EQ(wide.width, 4097);
  EXPECT_EQ(wide.texels, wideTwin.texels);
}

// A run-length bitmap of `width` x `height` with a two-colour palette and `stream` as its pixels.
std::string runLengthBmp(std::int32_t width, std::int32_t height, int bpp, std::uint32_t compression,
                         const std::string& stream) {
  // Borrows makeBmp for the headers and palette only; its uncompressed pixels are cut off next.
  std::string b = makeBmp(layout(width, height, bpp, compression, {}, {0x000000, 0xFFFFFF}), [](int, int) { return 0u; });
  // Keeps 54 bytes of headers and two palette entries of 4 bytes, which is also the pixel offset
  // already in the header.
  b.resize(54 + 8);
  b += stream;
  // The length changed with the stream, so the size field has to be written again.
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

TEST_F(TextureTest, RunLengthDropsWhatFallsOutsideThePicture) {
  // 3 x 2, rows listed bottom first in the stream; B black (colour 0, also where nothing
  // is drawn), W white. Texels come out top row first.
  constexpr std::uint32_t B = 0xFF000000, W = 0xFFFFFFFF;
  // Streams carry explicit lengths because they contain zero bytes. The first one draws two white
  // pixels, ends the row, moves one to the right, draws one white pixel and ends: bottom row W W
  // B, top row B W B. The copy of three has a padding byte to keep the stream even. The run of
  // five fills three pixels and loses two instead of wrapping into the next row. Pixels drawn
  // after a move outside the picture vanish without an error.
  const struct {
    const char* name;
    int bpp;
    std::uint32_t compression;
    std::string stream;
    std::vector<std::uint32_t> texels;
  } cases[] = {
      {"runs, line end, move", 8, 1, std::string("\x02\x01\x00\x00\x00\x02\x01\x00\x01\x01\x00\x01", 12),
       {B, W, B, W, W, B}},
      {"copy of three", 8, 1, std::string("\x00\x03\x01\x00\x01\x00\x00\x01", 8), {B, B, B, W, B, W}},
      {"4-bit run and copy", 4, 2, std::string("\x03\x10\x00\x00\x00\x03\x01\x10\x00\x01", 10),
       {B, W, W, W, B, W}},
      {"run past the row", 8, 1, std::string("\x05\x01\x00\x01", 4), {B, B, B, W, W, W}},
      {"copy past the row", 8, 1, std::string("\x00\x04\x00\x01\x00\x01\x00\x01", 8), {B, B, B, B, W, B}},
      {"move past the right", 8, 1, std::string("\x00\x02\x09\x00\x01\x01\x00\x01", 8), {B, B, B, B, B, B}},
      {"move past the top", 8, 1, std::string("\x00\x02\x00\x09\x03\x01\x00\x01", 8), {B, B, B, B, B, B}},
      {"rows above the last", 8, 1, std::string("\x00\x00\x00\x00\x00\x00\x03\x01\x00\x01", 10),
       {B, B, B, B, B, B}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(runLengthBmp(3, 2, c.bpp, c.compression, c.stream)).texels, c.texels);
  }
}

TEST_F(TextureTest, RunLengthMustEndAndStayInThePalette) {
  // Unlike pixels outside the picture, these make the whole file bad. Palette indexes must be 0 or
  // 1: 0x13 repeats the nibbles 1 and 3, and the copy 0x10 0x20 reaches a 2 at its third pixel.
  // Compression 1 goes only with 8 bits and 2 only with 4, and a run-length file may not be
  // top-down.
  const struct {
    const char* name;
    std::int32_t height;
    int bpp;
    std::uint32_t compression;
    std::string stream;
  } cases[] = {
      {"no end mark", 1, 8, 1, std::string("\x03\x01", 2)},
      {"nothing at all", 1, 8, 1, std::string()},
      {"stream ends inside a move", 1, 8, 1, std::string("\x00\x02\x01", 3)},
      {"copy past the file", 1, 8, 1, std::string("\x00\x03\x01", 3)},
      {"index beyond the palette", 1, 8, 1, std::string("\x02\x05\x00\x01", 4)},
      {"nibble beyond the palette", 1, 4, 2, std::string("\x02\x13\x00\x01", 4)},
      {"copied nibble beyond the palette", 1, 4, 2, std::string("\x00\x03\x10\x20\x00\x01", 6)},
      {"top-down", -1, 8, 1, std::string("\x03\x01\x00\x01", 4)},
      {"8-bit runs at 4 bits", 1, 4, 1, std::string("\x03\x01\x00\x01", 4)},
      {"4-bit runs at 8 bits", 1, 8, 2, std::string("\x03\x01\x00\x01", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = runLengthBmp(3, c.height, c.bpp, c.compression, c.stream);
    retained::Image image;
    EXPECT_EQ(retained::decodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &image),
              D3DRMERR_BADFILE);
  }
}

TEST_F(TextureTest, SidesBeyondTheRasterizersAreShrunkByAveraging) {
  // 4097 x 1: all black but the last texel, white; the last of 4096 covers both of the last two.
  dir.write("wide.bmp", makeBmp(layout(4097, 1, 24), [](int x, int) { return x == 4096 ? 0xFFFFFFu : 0u; }));
  IDirect3DRMTexture3* t = nullptr;
  ASSERT_EQ(rm->LoadTexture("wide.bmp", &t), D3DRM_OK);
  auto* texture = dynamic_cast<retained::Texture*>(t);
  // The decoded image keeps the full width of the file; only the mip chain is shrunk.
  EXPECT_EQ(texture->image().width, 4097);
  // A reference into the texture, so t must not be released until the last check on it.
  const raster::Texture& chain = texture->mipChain();
  ASSERT_EQ(chain.width(), raster::Texture::kMaxSide);
  ASSERT_EQ(chain.height(), 1);
  const raster::Texture::Level& top = chain.level(0);
  EXPECT_EQ(top.at(0, 0), 0xFF000000u);
  // This texel still covers a single black one, which shows that the averaging reaches no further
  // than it must.
  EXPECT_EQ(top.at(4094, 0), 0xFF000000u);
  // Black and white average to 127.5, rounded up to 128, which is 0x80.
  EXPECT_EQ(top.at(4095, 0), 0xFF808080u);
  t->Release();
}

TEST_F(TextureTest, UnreadableBitmapIsFileNotFound) {
  dir.write("locked.bmp", solidBmp(0x808080));
  ASSERT_EQ(chmod("locked.bmp", 0), 0);
  // Other users must be able to enter the directory, or the refusal would come from the directory
  // and not from the file.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // A privileged user could read the file in spite of its mode, so the load runs without
  // privileges. The outcome comes back as a number, 0 standing for the expected error.
  EXPECT_EQ(testsupport::runUnprivileged([&] { return load("locked.bmp") == D3DRMERR_FILENOTFOUND ? 0 : 1; }), 0);
}

TEST_F(TextureTest, TextureTakesTheDefaultsOfItsTime) {
  dir.write("t.bmp", solidBmp(0));
  // Set before loading, since the texture takes its values from the defaults in force at that
  // moment.
  rm->SetDefaultTextureShades(32);
  rm->SetDefaultTextureColors(64);
  IDirect3DRMTexture3* t = nullptr;
  ASSERT_EQ(rm->LoadTexture("t.bmp", &t), D3DRM_OK);
  auto* texture = dynamic_cast<retained::Texture*>(t);
  EXPECT_EQ(texture->shades(), 32u);
  EXPECT_EQ(texture->colors(), 64u);
  // A side within the limit is left as it is.
  EXPECT_EQ(texture->mipChain().width(), 2);
  EXPECT_EQ(rm->SetDefaultTextureShades(0), D3DRMERR_BADVALUE);
  t->Release();
}

}  // namespace
}  // namespace retainedtest
