// Fonts: fontconfig finds the face, FreeType draws the glyphs, a cache keeps them.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/host/host.h"

namespace host {
namespace {

// One face at one size. Glyphs are rendered on first request and kept, so the face's pixel size
// must not change once openFont() has set it.
struct Font {
  FT_Face face = nullptr;
  bool antialias = true;
  FontMetrics metrics;
  std::unordered_map<char32_t, Glyph> glyphs;
};

using FontKey = std::tuple<std::string, int, bool, bool>;

// Fonts are only ever appended, so an id stays valid for the whole run; 0 is left over to mean no
// font.
struct Fonts {
  bool started = false;
  FT_Library library = nullptr;
  std::vector<std::unique_ptr<Font>> fonts;  // id = index + 1
  std::vector<std::pair<FontKey, int>> opened;
};

Fonts& fonts() {
  static Fonts* f = new Fonts;
  return *f;
}

bool startFonts() {
  Fonts& f = fonts();
  if (!f.started) {
    // Set before the attempt, so a failed start is not repeated; later calls just report the
    // missing library.
    f.started = true;
    if (FT_Init_FreeType(&f.library) != 0) f.library = nullptr;
    FcInit();
    std::atexit([] { FcFini(); });  // fontconfig's caches would otherwise outlive the process's checks
  }
  return f.library != nullptr;
}

// The file fontconfig offers for a family at a weight.
bool matchFace(const std::string& family, bool bold, std::string* path, int* index, std::string* actual) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must run before the match: they apply the user's configuration and fill in
  // what the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // This gives the nearest font, not necessarily the family asked for, which is why the name found
  // is handed back in *actual.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int i = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    *path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &i) != FcResultMatch) i = 0;
    *index = i;
    *actual = FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch
                  ? reinterpret_cast<const char*>(name)
                  : family;
  }
  // The file and family strings belong to the match, so they are copied out before it is
  // destroyed.
  FcPatternDestroy(match);
  return ok;
}

// Ascent and descent at `ppem`, from the Windows metrics of the face when it has them,
// each rounded to whole pixels as the platform's GDI does.
void verticalMetrics(FT_Face face, int ppem, int* ascent, int* descent) {
  double units = face->units_per_EM ? face->units_per_EM : 2048;
  // FreeType's descender is negative below the baseline; it is turned round to count downwards as
  // a positive number, like usWinDescent.
  double up = face->ascender, down = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
    up = os2->usWinAscent;
    down = os2->usWinDescent;
  }
  *ascent = static_cast<int>(std::lround(up * ppem / units));
  *descent = static_cast<int>(std::lround(down * ppem / units));
}

// Renders at the size currently set on the face. A character the face lacks has index 0 and draws
// the face's missing-glyph shape; a failed load gives an empty Glyph.
Glyph render(Font& font, char32_t codePoint) {
  Glyph g;
  FT_Int32 flags = FT_LOAD_RENDER | (font.antialias ? FT_LOAD_TARGET_NORMAL : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME));
  FT_UInt index = FT_Get_Char_Index(font.face, codePoint);
  if (FT_Load_Glyph(font.face, index, flags) != 0) return g;
  FT_GlyphSlot slot = font.face->glyph;
  // Advances come in 1/64 pixel and are rounded to the nearest whole one: 544 (8.5 pixels) gives
  // 576 >> 6 = 9.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(slot->bitmap.width);
  g.height = static_cast<int>(slot->bitmap.rows);
  g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
  const FT_Bitmap& bm = slot->bitmap;
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* row = bm.buffer + y * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      // Mono bitmaps pack eight pixels a byte, leftmost in the highest bit: x = 10 reads bit 5 of
      // byte 1. Both kinds end up as one coverage byte per pixel, 0 or 255 for mono.
      std::uint8_t c = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
      g.coverage[static_cast<size_t>(y) * g.width + x] = c;
    }
  }
  return g;
}

}  // namespace

// A negative height sets the em size in pixels, a positive one the height of the whole cell.
// Returns 0 on failure. Asking again with the same four values returns the same id, compared by
// the requested family rather than the one found.
int openFont(const std::string& family, int cellHeight, bool bold, bool antialias) {
  if (cellHeight == 0 || !startFonts()) return 0;
  Fonts& f = fonts();
  FontKey key{family, cellHeight, bold, antialias};
  for (auto& [k, id] : f.opened)
    if (k == key) return id;

  std::string path, actual;
  int faceIndex = 0;
  if (!matchFace(family, bold, &path, &faceIndex, &actual)) return 0;
  auto font = std::make_unique<Font>();
  if (FT_New_Face(f.library, path.c_str(), faceIndex, &font->face) != 0) return 0;
  font->antialias = antialias;

  int ppem = 0, ascent = 0, descent = 0;
  if (cellHeight < 0) {
    ppem = -cellHeight;
    verticalMetrics(font->face, ppem, &ascent, &descent);
  } else {
    // The largest size whose glyphs fit the cell; the cell keeps the asked height.
    for (int p = 1; p <= cellHeight; ++p) {
      int a = 0, d = 0;
      verticalMetrics(font->face, p, &a, &d);
      // With 2048 units, ascent 1854 and descent 434, a cell of 16 takes size 14 (13 + 3 = 16) and
      // stops at 15 (14 + 3 = 17).
      if (a + d > cellHeight) break;
      ppem = p;
      descent = d;
    }
    if (ppem == 0) ppem = 1;
    // The ascent takes up whatever rounding left over, so ascent plus descent equals the asked
    // height exactly.
    ascent = cellHeight - descent;
  }
  // Must come before render() below, which measures the x at this size.
  FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(ppem));
  FontMetrics& m = font->metrics;
  m.ascent = ascent;
  m.descent = descent;
  m.height = ascent + descent;
  m.family = actual;
  m.averageWidth = render(*font, U'x').advance;
  FT_BBox box = font->face->bbox;
  m.maxWidth = static_cast<int>(std::lround(static_cast<double>(box.xMax - box.xMin) * ppem /
                                            (font->face->units_per_EM ? font->face->units_per_EM : 2048)));
  f.fonts.push_back(std::move(font));
  int id = static_cast<int>(f.fonts.size());
  f.opened.emplace_back(key, id);
  return id;
}

FontMetrics fontMetrics(int font) {
  Fonts& f = fonts();
  if (font <= 0 || font > static_cast<int>(f.fonts.size())) return {};
  return f.fonts[font - 1]->metrics;
}

// The reference stays good after later calls: map entries do not move when the table grows, and
// each Font sits behind its own pointer. An unknown id gives a shared empty glyph.
const Glyph& glyph(int font, char32_t codePoint) {
  static const Glyph none;
  Fonts& f = fonts();
  if (font <= 0 || font > static_cast<int>(f.fonts.size())) return none;
  Font& ft = *f.fonts[font - 1];
  auto it = ft.glyphs.find(codePoint);
  if (it == ft.glyphs.end()) it = ft.glyphs.emplace(codePoint, render(ft, codePoint)).first;
  return it->second;
}

}  // namespace host
