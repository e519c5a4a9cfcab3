// Drawing of the classic control look into a canvas: bevels, focus rectangles, glyphs and
// text. Rectangles are in the canvas's (DC) coordinates, right and bottom exclusive.
//
// Usage, in a control's WM_PAINT:
//   PAINTSTRUCT ps;
//   HDC dc = BeginPaint(window, &ps);
//   Canvas c = paint::ofDC(dc);
//   RECT inside = paint::raisedBevel(c, whole);          // a push button's face
//   paint::text(c, font, x, y, paint::shownLabel(label), paint::sys(COLOR_BTNTEXT));
//   if (focused) paint::focusRect(c, around);
//   EndPaint(window, &ps);
// Text is Windows-1251, as the controls keep it.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/windows_internal.h"

namespace win32::paint {

COLORREF sys(int index);
// The same canvas with its clip narrowed to `rect`.
Canvas clipped(const Canvas& canvas, RECT rect);

void fill(const Canvas& canvas, RECT rect, COLORREF color);
void pixel(const Canvas& canvas, int x, int y, COLORREF color);
// A 1-pixel ring: top and left in one colour, bottom and right in the other.
void ring(const Canvas& canvas, RECT rect, COLORREF topLeft, COLORREF bottomRight);
// Two rings; returns the rectangle inside them.
RECT raisedBevel(const Canvas& canvas, RECT rect);
RECT sunkenBevel(const Canvas& canvas, RECT rect);
// A shadow line with a highlight line 1 pixel right and below.
void etchedFrame(const Canvas& canvas, RECT rect);
// Dotted, every other pixel, starting at the top-left corner; in window text, or in the
// inverse of `under` where it lies on a coloured band (the old inverting focus rectangle).
void focusRect(const Canvas& canvas, RECT rect);
void focusRectOn(const Canvas& canvas, RECT rect, COLORREF under);
// A down-pointing triangle 7 wide and 4 tall centred in `rect`.
void downArrow(const Canvas& canvas, RECT rect, COLORREF color);
void upArrow(const Canvas& canvas, RECT rect, COLORREF color);

// Text with its box's top-left at x, y; returns the advance.
int text(const Canvas& canvas, HFONT font, int x, int y, std::string_view text1251, COLORREF color);
// Greyed the classic way: highlight at +1, +1, then shadow in place.
void embossedText(const Canvas& canvas, HFONT font, int x, int y, std::string_view text1251);
int textWidth(HFONT font, std::string_view text1251);
// A label as shown: '&' marks a mnemonic and is not drawn; "&&" shows one '&'.
std::string shownLabel(std::string_view text1251);
int lineHeight(HFONT font);

// The canvas a control paints into after BeginPaint, and the same for any window's whole
// client area.
Canvas ofDC(HDC dc);

}  // namespace win32::paint
