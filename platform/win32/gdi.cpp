// Device contexts, brushes, fonts and text output over window stores and plain pixels.
#include <algorithm>
#include <functional>
#include <deque>
#include <memory>

#include "platform/core/instruments.h"
#include "platform/cp1251.h"
#include "platform/host/host.h"
#include "platform/win32/bridge.h"
#include "platform/win32/windows_internal.h"

namespace win32 {
namespace {

// Carries out GDI calls in software on 32-bit window stores or on pixel buffers supplied by a
// caller. Handles are not pointers but a base number plus an index or system constant, so lookups
// check the range before use. A drawing call turns its DC into a Canvas (pixels, origin, clip),
// draws through fillRect or drawText, and marks the top-level window dirty; releasing the window
// DC then presents a dirty store. Pixel DCs skip windows and presenting, and record the area drawn
// instead. Contexts, solid brushes and fonts share one process-wide table; DC slots are reused,
// while brush and font records stay for good.
constexpr std::uintptr_t kFirstDC = 0x60000;
constexpr std::uintptr_t kStockBase = 0x70000;
constexpr std::uintptr_t kSolidBrushBase = 0x71000;
constexpr std::uintptr_t kSysBrushBase = 0x72000;
constexpr std::uintptr_t kFirstFont = 0x80000;
constexpr int kSysColors = 31;

// One of three kinds: a pixel DC over a caller's buffer, a window DC, or the screen DC, which has
// neither pixels nor a window. The window is kept as a handle and looked up at each use, so a
// context that outlives its window finds nothing instead of following a dead pointer.
struct DeviceContext {
  bool pixel = false;
  bool own = false;
  HWND window = nullptr;
  core::PixelBuffer pixels;
  bool hasPaintClip = false;
  RECT paintClip{};
  COLORREF background = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
  int backgroundMode = OPAQUE;
  HFONT font = nullptr;
  // WHITE_BRUSH is index 0, so the base is what keeps this handle from being null.
  HGDIOBJ brush = reinterpret_cast<HGDIOBJ>(kStockBase + WHITE_BRUSH);
  RECT drawn{};  // pixel DCs: what the drawing calls may have touched
  std::function<void(const RECT&)> beforeDrawing;  // pixel DCs: fetch what is about to be drawn over
};

// The first four fields are the request and serve as the key createFont searches by; the rest is
// what the host answered. A host of 0 means no font was opened: text is then measured with
// estimated metrics but not drawn.
struct FontRecord {
  std::string family;
  int height = 0;
  bool bold = false;
  bool antialias = false;
  int host = 0;
  TEXTMETRICA metrics{};
  std::string actualFamily;
};

struct Gdi {
  std::vector<std::unique_ptr<DeviceContext>> dcs;  // index = handle - kFirstDC; null = free
  std::vector<COLORREF> solidBrushes;
  std::deque<FontRecord> fonts;  // index = handle - kFirstFont; references stay valid
};

Gdi& gdi() {
  // Allocated once and not deleted, so handles still resolve while other static objects are being
  // destroyed at exit.
  static Gdi* g = new Gdi;
  return *g;
}

DeviceContext* dcOf(HDC dc) {
  auto v = reinterpret_cast<std::uintptr_t>(dc);
  Gdi& g = gdi();
  // The lower bound is tested first because the subtraction is unsigned and would wrap to a huge
  // index for small values. A freed slot passes both tests and yields its null pointer.
  if (v < kFirstDC || v - kFirstDC >= g.dcs.size()) return nullptr;
  return g.dcs[v - kFirstDC].get();
}

// Fills the first free slot before growing the table. A freed handle value can therefore come back
// for a different context, so callers must drop a handle once it is released.
HDC newDC(std::unique_ptr<DeviceContext> dc) {
  Gdi& g = gdi();
  for (size_t i = 0; i < g.dcs.size(); ++i)
    if (!g.dcs[i]) {
      g.dcs[i] = std::move(dc);
      return reinterpret_cast<HDC>(kFirstDC + i);
    }
  g.dcs.push_back(std::move(dc));
  return reinterpret_cast<HDC>(kFirstDC + g.dcs.size() - 1);
}

void freeDC(HDC dc) {
  auto v = reinterpret_cast<std::uintptr_t>(dc);
  Gdi& g = gdi();
  if (v >= kFirstDC && v - kFirstDC < g.dcs.size()) g.dcs[v - kFirstDC].reset();
}

const FontRecord* fontOf(HFONT font) {
  auto v = reinterpret_cast<std::uintptr_t>(font);
  Gdi& g = gdi();
  if (v < kFirstFont || v - kFirstFont >= g.fonts.size()) return nullptr;
  return &g.fonts[v - kFirstFont];
}

// The fallback cannot be null: createFont adds a record even when the host opens no font, and
// records are not removed.
const FontRecord& fontOrSystem(HFONT font) {
  const FontRecord* f = fontOf(font);
  return f ? *f : *fontOf(systemFont());
}

// COLORREF holds red in its low byte, pixels hold it in bits 16 to 23, so the outer channels swap.
// RGB(10, 36, 106) is 0x6A240A as a COLORREF and becomes 0x0A246A here.
std::uint32_t rgbOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Windows 2000 classic scheme.
constexpr COLORREF kSysColorTable[kSysColors] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(180, 180, 180), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(212, 208, 200),
};

// Mixes each 8-bit channel by coverage out of 255; adding 127 before the division rounds to
// nearest. Foreground 200 over 100 at coverage 128 gives (25600 + 12700 + 127) / 255 = 150. Full
// coverage skips reading the old pixel.
void blend(const core::PixelBuffer& b, int x, int y, std::uint32_t rgb, int coverage) {
  if (coverage >= 255) {
    core::writePixel(b, x, y, rgb);
    return;
  }
  std::uint32_t old = core::readPixel(b, x, y), out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int fg = (rgb >> shift) & 0xFF, bg = (old >> shift) & 0xFF;
    out |= static_cast<std::uint32_t>((fg * coverage + bg * (255 - coverage) + 127) / 255) << shift;
  }
  core::writePixel(b, x, y, out);
}

}  // namespace

// ---- canvases ----------------------------------------------------------------------------

Canvas clientCanvas(Window* window) {
  Canvas c;
  Window* top = topLevelOf(window);
  if (!top || top->store.empty()) return c;
  // Must come before any drawing: presentToWindow may have put a picture straight into the host
  // window and left the store behind it. Drawing on the stale store would mix new output with old
  // pixels.
  catchUpStore(top);
  // The canvas points into the top-level window's vector, so it is good only until that store is
  // resized. A child draws into the same pixels, kept apart by its origin and clip alone.
  c.pixels = core::PixelBuffer{reinterpret_cast<std::uint8_t*>(top->store.data()), top->storeWidth, top->storeHeight,
                               top->storeWidth * 4, core::PixelFormat::Xrgb8888};
  c.origin = storeOrigin(window);
  c.clip = storeClip(window);
  c.window = top;
  return c;
}

bool emptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Pixel DCs keep the union of what was drawn, cut to their pixels. Before `r` is drawn,
// the parts of it not drawn yet are handed to beforeDrawing (at most four bands around
// the union), so pixels that live elsewhere can be fetched once, never over new drawing.
void aboutToDraw(DeviceContext* d, const RECT& r) {
  if (!d->pixel) return;
  RECT cut{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, d->pixels.width),
           std::min<LONG>(r.bottom, d->pixels.height)};
  if (emptyRect(cut)) return;
  RECT& u = d->drawn;
  // Nothing drawn yet, so the whole cut rectangle is fetched and becomes the union.
  if (emptyRect(u)) {
    if (d->beforeDrawing) d->beforeDrawing(cut);
    u = cut;
    return;
  }
  if (d->beforeDrawing) {
    // The bands above and below take the full width of the cut; the side bands cover only the rows
    // shared with the union, so no pixel is fetched twice. With a union of (10,10,20,20) and a cut
    // of (5,5,25,25) the bands are (5,5,25,10), (5,20,25,25), (5,10,10,20) and (20,10,25,20).
    // Bands that do not apply come out inverted and are skipped as empty.
    const LONG midTop = std::max(cut.top, u.top), midBottom = std::min(cut.bottom, u.bottom);
    const RECT bands[] = {{cut.left, cut.top, cut.right, std::min(cut.bottom, u.top)},
                          {cut.left, std::max(cut.top, u.bottom), cut.right, cut.bottom},
                          {cut.left, midTop, std::min(cut.right, u.left), midBottom},
                          {std::max(cut.left, u.right), midTop, cut.right, midBottom}};
    for (const RECT& band : bands)
      if (!emptyRect(band)) d->beforeDrawing(band);
  }
  // Grown only after the callbacks, which need the old union to tell new pixels from drawn ones.
  u = RECT{std::min(u.left, cut.left), std::min(u.top, cut.top), std::max(u.right, cut.right),
           std::max(u.bottom, cut.bottom)};
}

Canvas canvasOf(HDC dc) {
  DeviceContext* d = dcOf(dc);
  if (!d) return {};
  if (d->pixel) {
    Canvas c;
    c.pixels = d->pixels;
    c.clip = RECT{0, 0, d->pixels.width, d->pixels.height};
    return c;
  }
  Window* w = findWindow(d->window);
  if (!w) return {};
  Canvas c = clientCanvas(w);
  if (d->hasPaintClip) {
    RECT p = d->paintClip;
    // The paint clip is in client coordinates while the canvas clip is in store coordinates, so it
    // is shifted by the origin before the two are intersected.
    OffsetRect(&p, c.origin.x, c.origin.y);
    c.clip = RECT{std::max(c.clip.left, p.left), std::max(c.clip.top, p.top), std::min(c.clip.right, p.right),
                  std::min(c.clip.bottom, p.bottom)};
    // Rectangles that do not meet would give an inverted clip; it is collapsed to zero size so
    // that later code sees a plain empty range.
    if (c.clip.right < c.clip.left) c.clip.right = c.clip.left;
    if (c.clip.bottom < c.clip.top) c.clip.bottom = c.clip.top;
  }
  return c;
}

// Takes the rectangle in client coordinates, by value because it is shifted here. Right and bottom
// edges are exclusive; an inverted or fully clipped rectangle returns early and leaves the window
// unmarked.
void fillRect(const Canvas& canvas, RECT rect, COLORREF color) {
  OffsetRect(&rect, canvas.origin.x, canvas.origin.y);
  int x0 = std::max(rect.left, canvas.clip.left), x1 = std::min(rect.right, canvas.clip.right);
  int y0 = std::max(rect.top, canvas.clip.top), y1 = std::min(rect.bottom, canvas.clip.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  std::uint32_t rgb = rgbOf(color);
  const core::PixelBuffer& b = canvas.pixels;
  for (int y = y0; y < y1; ++y) {
    if (b.format == core::PixelFormat::Xrgb8888) {
      auto* row = reinterpret_cast<std::uint32_t*>(b.pixels + static_cast<std::ptrdiff_t>(y) * b.pitch);
      std::fill(row + x0, row + x1, rgb);
    } else {
      for (int x = x0; x < x1; ++x) core::writePixel(b, x, y, rgb);
    }
  }
  if (canvas.window) markDirty(canvas.window);
}

// ---- fonts -------------------------------------------------------------------------------

HFONT createFont(std::string_view family, int height, bool bold, bool antialias) {
  Gdi& g = gdi();
  // Equal requests share one record and so one handle, which lets GetStockObject ask for the same
  // font on every call without growing the table.
  for (size_t i = 0; i < g.fonts.size(); ++i) {
    const FontRecord& f = g.fonts[i];
    if (f.family == family && f.height == height && f.bold == bold && f.antialias == antialias)
      return reinterpret_cast<HFONT>(kFirstFont + i);
  }
  FontRecord f;
  f.family = family;
  f.height = height;
  f.bold = bold;
  f.antialias = antialias;
  f.host = host::openFont(f.family, height, bold, antialias);
  host::FontMetrics m = host::fontMetrics(f.host);
  // Without a host font the metrics are estimated so that layout still gets usable sizes. A
  // positive height is the cell height, a negative one the character height, enlarged by a
  // quarter. For -11 that gives height 13, descent 2, ascent 11, average width 5.
  if (!f.host) {
    m.height = height > 0 ? height : -height * 5 / 4;
    m.descent = m.height / 5;
    m.ascent = m.height - m.descent;
    m.averageWidth = m.height * 7 / 16;
    m.maxWidth = m.height;
  }
  TEXTMETRICA& tm = f.metrics;
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  // Only a negative request names a character height, so only then is there a difference to
  // report: a 13 pixel cell for -11 leaves 2.
  tm.tmInternalLeading = height < 0 ? std::max(0, m.height + height) : 0;
  tm.tmAveCharWidth = m.averageWidth;
  tm.tmMaxCharWidth = m.maxWidth;
  tm.tmWeight = bold ? 700 : 400;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = '?';
  tm.tmBreakChar = ' ';
  tm.tmPitchAndFamily = 0x06 | 0x20;  // variable pitch, outline, swiss
  tm.tmCharSet = 204;                 // the Cyrillic character set
  f.actualFamily = m.family;
  g.fonts.push_back(std::move(f));
  return reinterpret_cast<HFONT>(kFirstFont + g.fonts.size() - 1);
}

HFONT systemFont() {
  static HFONT font = createFont("sans-serif", 16, true, false);
  return font;
}

TEXTMETRICA fontMetrics(HFONT font) { return fontOrSystem(font).metrics; }
std::string fontFamily(HFONT font) { return fontOrSystem(font).actualFamily; }

// Sums the glyph advances; the height is the font's even for an empty string. With no host font
// each character counts as the average width, so three characters at an estimated 16 pixels
// measure 3 * 7 = 21 wide.
SIZE textExtent(HFONT font, std::string_view text1251) {
  const FontRecord& f = fontOrSystem(font);
  LONG width = 0;
  for (char ch : text1251) {
    char32_t cp = cp1251::toUnicode(static_cast<unsigned char>(ch));
    width += f.host ? host::glyph(f.host, cp).advance : f.metrics.tmAveCharWidth;
  }
  return SIZE{width, f.metrics.tmHeight};
}

int drawText(const Canvas& canvas, HFONT font, int x, int y, std::string_view text1251, COLORREF color,
             const COLORREF* background) {
  const FontRecord& f = fontOrSystem(font);
  SIZE extent = textExtent(font, text1251);
  // The background goes down first, since glyph edges blend with whatever is already in the
  // buffer.
  if (background) fillRect(canvas, RECT{x, y, x + extent.cx, y + extent.cy}, *background);
  // The width is returned even when nothing can be drawn, so the result does not depend on
  // clipping or on the host font.
  if (canvas.empty() || !f.host) return extent.cx;
  std::uint32_t rgb = rgbOf(color);
  int pen = canvas.origin.x + x;
  // The y argument is the top of the text cell, while glyphs hang from the baseline. At origin 0
  // with y 10 and ascent 13 the baseline is 23, and a glyph whose top is 9 starts on row 14.
  int baseline = canvas.origin.y + y + f.metrics.tmAscent;
  for (char ch : text1251) {
    const host::Glyph& g = host::glyph(f.host, cp1251::toUnicode(static_cast<unsigned char>(ch)));
    for (int gy = 0; gy < g.height; ++gy) {
      int py = baseline - g.top + gy;
      if (py < canvas.clip.top || py >= canvas.clip.bottom) continue;
      for (int gx = 0; gx < g.width; ++gx) {
        int c = g.coverage[static_cast<size_t>(gy) * g.width + gx];
        int px = pen + g.left + gx;
        if (c == 0 || px < canvas.clip.left || px >= canvas.clip.right) continue;
        blend(canvas.pixels, px, py, rgb, c);
      }
    }
    pen += g.advance;
  }
  if (canvas.window) markDirty(canvas.window);
  return extent.cx;
}

// ---- brushes -----------------------------------------------------------------------------

COLORREF brushColor(HBRUSH brush, bool* hollow) {
  auto v = reinterpret_cast<std::uintptr_t>(brush);
  *hollow = false;
  // Small values are the system colour index plus one, a form Windows accepts in place of a brush;
  // 6 picks entry 5, white. They are tested before the handle ranges.
  if (v >= 1 && v <= static_cast<std::uintptr_t>(kSysColors)) return kSysColorTable[v - 1];  // COLOR_x + 1
  if (v >= kSysBrushBase && v < kSysBrushBase + kSysColors) return kSysColorTable[v - kSysBrushBase];
  if (v >= kSolidBrushBase && v - kSolidBrushBase < gdi().solidBrushes.size())
    return gdi().solidBrushes[v - kSolidBrushBase];
  // Whatever matched no range ends here, including a null brush, and the default reports it as
  // hollow so the caller paints nothing.
  switch (static_cast<int>(v - kStockBase)) {
    case WHITE_BRUSH: return RGB(255, 255, 255);
    case LTGRAY_BRUSH: return RGB(192, 192, 192);
    case GRAY_BRUSH: return RGB(128, 128, 128);
    case DKGRAY_BRUSH: return RGB(64, 64, 64);
    case BLACK_BRUSH: return RGB(0, 0, 0);
    default: *hollow = true; return 0;
  }
}

// ---- window DCs --------------------------------------------------------------------------

HDC acquireWindowDC(Window* w) {
  bool own = (w->windowClass->style & CS_OWNDC) != 0;
  // A CS_OWNDC window gets the same context back each time, so its font, colours and background
  // mode survive between uses. Other windows get a fresh context with default settings.
  if (own && dcOf(w->ownDC)) return w->ownDC;
  auto d = std::make_unique<DeviceContext>();
  d->window = w->handle;
  d->own = own;
  HDC dc = newDC(std::move(d));
  if (own) w->ownDC = dc;
  return dc;
}

void releaseWindowDC(HDC dc) {
  DeviceContext* d = dcOf(dc);
  if (!d || d->pixel) return;
  if (Window* w = findWindow(d->window)) {
    Window* top = topLevelOf(w);
    // Drawing only changes the store; this is where it reaches the screen. If nothing marked the
    // store dirty, there is nothing to present.
    if (top && top->storeDirty) presentNow(top);
  }
  // This comes last because the window lookup above still reads the context, which freeDC
  // destroys.
  if (!d->own) freeDC(dc);
}

void setPaintClip(HDC dc, const RECT* rect) {
  DeviceContext* d = dcOf(dc);
  if (!d) return;
  d->hasPaintClip = rect != nullptr;
  if (rect) d->paintClip = *rect;
}

// Compares by handle, so it must run while the window still has the handle its contexts were made
// with. Clearing ownDC makes a later acquire build a new context.
void releaseDeviceContexts(Window* window) {
  Gdi& g = gdi();
  for (auto& d : g.dcs)
    if (d && !d->pixel && d->window == window->handle) d.reset();
  window->ownDC = nullptr;
}

// Drops window contexts whose window no longer exists. Pixel DCs belong to their creators and
// stay; fonts and brushes stay too, so handles already given out keep their meaning.
void resetGdi() {
  for (auto& d : gdi().dcs)
    if (d && !d->pixel && !findWindow(d->window)) d.reset();
}

// Only the description of the buffer is stored, so the caller's pixels must outlive the DC. The
// callback receives rectangles already cut to the buffer, before they are drawn over.
HDC createPixelDC(const core::PixelBuffer& target, std::function<void(const RECT&)> beforeDrawing) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return nullptr;
  auto d = std::make_unique<DeviceContext>();
  d->pixel = true;
  d->pixels = target;
  d->beforeDrawing = std::move(beforeDrawing);
  return newDC(std::move(d));
}

HWND windowOfDC(HDC dc) {
  DeviceContext* d = dcOf(dc);
  return d && !d->pixel ? d->window : nullptr;
}

// Read this before destroyPixelDC: once the handle is freed the result is an empty rectangle, the
// same as for a DC that was not drawn on.
RECT pixelDCDrawn(HDC dc) {
  DeviceContext* d = dcOf(dc);
  return d && d->pixel ? d->drawn : RECT{};
}

void destroyPixelDC(HDC dc) {
  if (DeviceContext* d = dcOf(dc); d && d->pixel) freeDC(dc);
}

}  // namespace win32

using namespace win32;

HDC WINAPI GetDC(HWND window) {
  if (!window) {
    // The screen: it answers GetDeviceCaps; drawing on it shows nothing.
    auto d = std::make_unique<DeviceContext>();
    return newDC(std::move(d));
  }
  Window* w = findWindow(window);
  if (!w || core::injectedFault("GetDC")) return nullptr;
  HDC dc = acquireWindowDC(w);
  // An own DC may still carry the clip of an earlier paint; without this, drawing outside paint
  // handling would stay confined to it.
  setPaintClip(dc, nullptr);
  return dc;
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  DeviceContext* d = dcOf(dc);
  // Pixel DCs are refused here and end only through destroyPixelDC, so a stray release cannot pull
  // one from under its creator.
  if (!d || d->pixel) return 0;
  releaseWindowDC(dc);
  return 1;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  DeviceContext* d = dcOf(dc);
  if (!d) return 0;
  DisplayMode desk = desktopMode(0);
  int width = d->pixel ? d->pixels.width : desk.width;
  int height = d->pixel ? d->pixels.height : desk.height;
  switch (index) {
    case BITSPIXEL: return d->pixel ? core::bitsPerPixel(d->pixels.format) : desk.bitsPerPixel;
    case PLANES: return 1;
    case HORZRES: return width;
    case VERTRES: return height;
    // Millimetres at 96 dots per inch, that is width * 25.4 / 96 in whole numbers, rounded down:
    // 1024 pixels give 270.
    case HORZSIZE: return width * 254 / 960;
    case VERTSIZE: return height * 254 / 960;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case NUMCOLORS: return -1;
    case VREFRESH: return d->pixel ? 0 : desk.refreshRate;
    case TECHNOLOGY: return 1;  // raster display
    default: return 0;
  }
}

HGDIOBJ WINAPI GetStockObject(int index) {
  if (index >= WHITE_BRUSH && index <= NULL_PEN) return reinterpret_cast<HGDIOBJ>(kStockBase + index);
  if (index == SYSTEM_FONT) return systemFont();
  if (index == DEFAULT_GUI_FONT) return createFont("sans-serif", -11, false, true);
  return nullptr;
}

// Sorts the object by its handle range: fonts first, then stock pens; anything else is stored as
// the brush. The return value is what the caller selects again to restore the DC, so a DC with no
// font chosen reports the system font instead of null.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = dcOf(dc);
  if (!d || !object) return nullptr;
  if (fontOf(static_cast<HFONT>(object))) {
    HFONT old = d->font ? d->font : systemFont();
    d->font = static_cast<HFONT>(object);
    return old;
  }
  // Pens draw nothing here; brushes are kept for FillRect-like use by the caller.
  auto v = reinterpret_cast<std::uintptr_t>(object);
  if (v >= kStockBase + WHITE_PEN && v <= kStockBase + NULL_PEN) return reinterpret_cast<HGDIOBJ>(kStockBase + BLACK_PEN);
  HGDIOBJ old = d->brush;
  d->brush = object;
  return old;
}

// Frees nothing, because equal fonts and equal solid brushes share a handle and another holder may
// still be using it.
BOOL WINAPI DeleteObject(HGDIOBJ object) { return object ? TRUE : FALSE; }

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Gdi& g = gdi();
  for (size_t i = 0; i < g.solidBrushes.size(); ++i)
    if (g.solidBrushes[i] == color) return reinterpret_cast<HBRUSH>(kSolidBrushBase + i);
  g.solidBrushes.push_back(color);
  return reinterpret_cast<HBRUSH>(kSolidBrushBase + g.solidBrushes.size() - 1);
}

DWORD WINAPI GetSysColor(int index) { return index >= 0 && index < kSysColors ? kSysColorTable[index] : 0; }

HBRUSH WINAPI GetSysColorBrush(int index) {
  return index >= 0 && index < kSysColors ? reinterpret_cast<HBRUSH>(kSysBrushBase + index) : nullptr;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = dcOf(dc);
  if (!d || !rect) return 0;
  bool hollow = false;
  COLORREF color = brushColor(brush, &hollow);
  if (hollow) return 1;
  // Must precede the fill: beforeDrawing has to bring in the old pixels first, or they would
  // overwrite the new ones. A hollow brush has already returned, so it does not widen the drawn
  // area.
  aboutToDraw(d, *rect);
  fillRect(canvasOf(dc), *rect, color);
  return 1;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* d = dcOf(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->background;
  d->background = color;
  return old;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* d = dcOf(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->text;
  d->text = color;
  return old;
}

int WINAPI SetBkMode(HDC dc, int mode) {
  DeviceContext* d = dcOf(dc);
  // Zero can signal failure because neither accepted mode has that value.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->backgroundMode;
  d->backgroundMode = mode;
  return old;
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  DeviceContext* d = dcOf(dc);
  // Null text is accepted only with length 0, which draws nothing and still succeeds.
  if (!d || length < 0 || (!text && length > 0)) return FALSE;
  std::string_view s(text ? text : "", static_cast<size_t>(length));
  // The text's cell, as GDI's bounds accumulation counts it.
  const SIZE extent = textExtent(d->font, s);
  aboutToDraw(d, RECT{x, y, x + extent.cx, y + extent.cy});
  drawText(canvasOf(dc), d->font, x, y, s, d->text, d->backgroundMode == OPAQUE ? &d->background : nullptr);
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  DeviceContext* d = dcOf(dc);
  if (!d || !size || length < 0 || (!text && length > 0)) return FALSE;
  *size = textExtent(d->font, std::string_view(text ? text : "", static_cast<size_t>(length)));
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  DeviceContext* d = dcOf(dc);
  if (!d || !metrics) return FALSE;
  *metrics = fontMetrics(d->font);
  return TRUE;
}

// Stretches the picture over the client size; the clip only limits which pixels are written and
// does not change the scale. Pixel DCs have no window and are refused.
bool win32::paintPicture(HDC dc, const core::PixelBuffer& picture) {
  Canvas canvas = canvasOf(dc);
  if (!canvas.window || canvas.empty() || !picture.pixels || picture.width <= 0 || picture.height <= 0) return false;
  const int clientWidth = canvas.window->clientWidth(), clientHeight = canvas.window->clientHeight();
  if (clientWidth <= 0 || clientHeight <= 0) return false;
  // Each target pixel takes the source pixel under its centre.
  for (int y = canvas.clip.top; y < canvas.clip.bottom; ++y) {
    const int clientY = y - canvas.origin.y;
    if (clientY < 0 || clientY >= clientHeight) continue;
    const int sourceY = static_cast<int>((static_cast<long long>(clientY) * 2 + 1) * picture.height / (2LL * clientHeight));
    for (int x = canvas.clip.left; x < canvas.clip.right; ++x) {
      const int clientX = x - canvas.origin.x;
      if (clientX < 0 || clientX >= clientWidth) continue;
      // Doubling and adding one samples at the pixel centre and keeps the index in range. For a
      // picture 100 wide over 200 pixels, position 3 reads 7 * 100 / 400 = 1 and the last, 199,
      // reads 99. The 64-bit product avoids overflow with large sizes.
      const int sourceX = static_cast<int>((static_cast<long long>(clientX) * 2 + 1) * picture.width / (2LL * clientWidth));
      core::writePixel(canvas.pixels, x, y, core::readPixel(picture, sourceX, sourceY));
    }
  }
  markDirty(canvas.window);
  return true;
}

