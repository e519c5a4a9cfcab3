/*
 * Draws the pieces of classic controls, nearly all of them built from filled rectangles, with text
 * passed on to the window system's own text drawing. Colours are looked up by system index at each
 * call, so nothing is cached between paints and no state is kept here. A painter usually takes a
 * canvas from a DC, draws a bevel, and goes on inside the rectangle the bevel returns, narrowing
 * the clip first where text could run over an edge. Later drawing covers earlier drawing, so the
 * order of calls decides what shows.
 */
#include "platform/win32/dialogs/control_paint.h"

#include <algorithm>

namespace win32::paint {

COLORREF sys(int index) { return GetSysColor(index); }

Canvas clipped(const Canvas& canvas, RECT rect) {
  Canvas c = canvas;
  // The clip is kept in the pixels' coordinates, so the DC rectangle is moved by the origin before
  // the two are intersected.
  OffsetRect(&rect, canvas.origin.x, canvas.origin.y);
  c.clip.left = std::max(c.clip.left, rect.left);
  c.clip.top = std::max(c.clip.top, rect.top);
  // Never less than the left edge, so disjoint areas give an empty clip: clip 0..100 with rect
  // 120..130 becomes 120..120.
  c.clip.right = std::max(c.clip.left, std::min(c.clip.right, rect.right));
  c.clip.bottom = std::max(c.clip.top, std::min(c.clip.bottom, rect.bottom));
  return c;
}

void fill(const Canvas& canvas, RECT rect, COLORREF color) { fillRect(canvas, rect, color); }

void pixel(const Canvas& canvas, int x, int y, COLORREF color) { fillRect(canvas, RECT{x, y, x + 1, y + 1}, color); }

void ring(const Canvas& canvas, RECT r, COLORREF topLeft, COLORREF bottomRight) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
  // corners to the second colour.
  fill(canvas, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  fill(canvas, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  fill(canvas, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  fill(canvas, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT raisedBevel(const Canvas& canvas, RECT r) {
  ring(canvas, r, sys(COLOR_BTNHIGHLIGHT), sys(COLOR_3DDKSHADOW));
  InflateRect(&r, -1, -1);
  ring(canvas, r, sys(COLOR_3DLIGHT), sys(COLOR_BTNSHADOW));
  InflateRect(&r, -1, -1);
  return r;
}

RECT sunkenBevel(const Canvas& canvas, RECT r) {
  ring(canvas, r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
  InflateRect(&r, -1, -1);
  ring(canvas, r, sys(COLOR_3DDKSHADOW), sys(COLOR_3DLIGHT));
  InflateRect(&r, -1, -1);
  return r;
}

void etchedFrame(const Canvas& canvas, RECT r) {
  COLORREF shadow = sys(COLOR_BTNSHADOW), light = sys(COLOR_BTNHIGHLIGHT);
  RECT outer{r.left, r.top, r.right - 1, r.bottom - 1};
  RECT inner{r.left + 1, r.top + 1, r.right, r.bottom};
  // The light ring goes first because the shadow ring overlaps it and must stay on top.
  ring(canvas, inner, light, light);
  ring(canvas, outer, shadow, shadow);
  // The highlight shows inside the shadow along the top and left edges.
  fill(canvas, RECT{outer.left + 1, outer.top + 1, outer.right - 1, outer.top + 2}, light);
  fill(canvas, RECT{outer.left + 1, outer.top + 1, outer.left + 2, outer.bottom - 1}, light);
}

void focusRect(const Canvas& canvas, RECT rect) { focusRectOn(canvas, rect, sys(COLOR_WINDOW)); }

void focusRectOn(const Canvas& canvas, RECT r, COLORREF under) {
  // A checkerboard on the border: every other pixel along each edge.
  COLORREF color = ~under & 0x00FFFFFF;
  // The corner's parity is used for all four edges, so the dots run on round the corners without
  // doubling.
  int parity = (r.left + r.top) & 1;
  for (int x = r.left; x < r.right; ++x) {
    if (((x + r.top) & 1) == parity) pixel(canvas, x, r.top, color);
    if (((x + r.bottom - 1) & 1) == parity) pixel(canvas, x, r.bottom - 1, color);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    if (((r.left + y) & 1) == parity) pixel(canvas, r.left, y, color);
    if (((r.right - 1 + y) & 1) == parity) pixel(canvas, r.right - 1, y, color);
  }
}

void downArrow(const Canvas& canvas, RECT r, COLORREF color) {
  // Rows are 7, 5, 3 and 1 pixels wide. In a 16 x 16 rectangle at 0, 0 the glyph starts at x 4, y
  // 6.
  int x = r.left + (r.right - r.left - 7) / 2, y = r.top + (r.bottom - r.top - 4) / 2;
  for (int row = 0; row < 4; ++row) fill(canvas, RECT{x + row, y + row, x + 7 - row, y + row + 1}, color);
}

void upArrow(const Canvas& canvas, RECT r, COLORREF color) {
  int x = r.left + (r.right - r.left - 7) / 2, y = r.top + (r.bottom - r.top - 4) / 2;
  for (int row = 0; row < 4; ++row) fill(canvas, RECT{x + 3 - row, y + row, x + 4 + row, y + row + 1}, color);
}

int text(const Canvas& canvas, HFONT font, int x, int y, std::string_view text1251, COLORREF color) {
  return drawText(canvas, font, x, y, text1251, color, nullptr);
}

void embossedText(const Canvas& canvas, HFONT font, int x, int y, std::string_view text1251) {
  // The highlight goes first so that the shadow text covers it where they overlap.
  drawText(canvas, font, x + 1, y + 1, text1251, sys(COLOR_BTNHIGHLIGHT), nullptr);
  drawText(canvas, font, x, y, text1251, sys(COLOR_BTNSHADOW), nullptr);
}

int textWidth(HFONT font, std::string_view text1251) { return textExtent(font, text1251).cx; }

std::string shownLabel(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the marker and takes the next character as it is; a lone '&' at the very end has
    // nothing to mark and is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

int lineHeight(HFONT font) { return fontMetrics(font).tmHeight; }

Canvas ofDC(HDC dc) { return canvasOf(dc); }

}  // namespace win32::paint
