// The "STATIC" class: text labels, wrapped at word breaks within their rectangle.
#include <string>
#include <vector>

#include "platform/win32/dialogs/control_paint.h"
#include "platform/win32/dialogs/dialog.h"

namespace win32 {
namespace {

// Lines of `text` that fit `width`, broken at blanks; a word wider than the line stands alone.
std::vector<std::string> wrap(HFONT font, const std::string& text, int width) {
  // Every blank ends a word, so a run of blanks gives empty words that keep the spacing. A line
  // break pushes the current line even when empty, so "a\n\nb" gives "a", "" and "b".
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  // The test includes i == size, so the last word is handled like the others. After a final line
  // break that pass adds an empty word, which leaves no extra line.
  while (i <= text.size()) {
    size_t end = text.find_first_of(" \n", i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    std::string candidate = line.empty() ? word : line + " " + word;
    // The candidate is measured whole, joining blank included. An empty line takes its word
    // unmeasured, which is how an overlong word gets placed at all.
    if (!line.empty() && paint::textWidth(font, candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    if (end < text.size() && text[end] == '\n') {
      lines.push_back(line);
      line.clear();
    }
    i = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void paintStatic(Window* w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (!dc) return;
  Canvas c = paint::ofDC(dc);
  int width = w->clientWidth();
  // WM_ERASEBKGND is answered without painting, so the whole background has to be filled here
  // before the text.
  paint::fill(c, RECT{0, 0, width, w->clientHeight()}, paint::sys(COLOR_BTNFACE));
  std::string text = (w->style & SS_NOPREFIX) ? w->text : paint::shownLabel(w->text);
  DWORD type = w->style & SS_TYPEMASK;
  std::vector<std::string> lines =
      type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP ? std::vector<std::string>{text} : wrap(w->font, text, width);
  int lineHeight = paint::lineHeight(w->font);
  for (size_t i = 0; i < lines.size(); ++i) {
    int lineWidth = paint::textWidth(w->font, lines[i]);
    // With width 100 and a line of 60, centring gives x = 20 and right alignment 40. A line wider
    // than the control gets a negative x and is cut on the left.
    int x = type == SS_CENTER ? (width - lineWidth) / 2 : type == SS_RIGHT ? width - lineWidth : 0;
    int y = static_cast<int>(i) * lineHeight;
    if (w->enabled())
      paint::text(c, w->font, x, y, lines[i], paint::sys(COLOR_WINDOWTEXT));
    else
      paint::embossedText(c, w->font, x, y, lines[i]);
  }
  EndPaint(w->handle, &ps);
}

}  // namespace

LRESULT CALLBACK staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = findWindow(window);
  if (!w) return DefWindowProcA(window, message, wParam, lParam);
  if (std::optional<LRESULT> answered = fontAndTextMessage(w, message, wParam, lParam)) return *answered;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the label lets the mouse through to the window beneath it, normally the
      // dialog.
      if (!(w->style & SS_NOTIFY)) return HTTRANSPARENT;
      break;
    case WM_ENABLE:
      invalidate(w, nullptr, true);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintStatic(w);
      return 0;
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) {
        if (Window* parent = findWindow(w->parent))
          send(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), 0), reinterpret_cast<LPARAM>(window));
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace win32
