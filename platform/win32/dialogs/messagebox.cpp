// MessageBoxA: a modal box made of an ordinary top-level window, painted and run by the
// window system's own machinery, so its loop follows the same quit rule as dialogs.
#include <algorithm>
#include <cstdio>
#include <cmath>

#include "platform/cp1251.h"
#include "platform/host/host.h"
#include "platform/testing/win32.h"
#include "platform/win32/bridge.h"
#include "platform/win32/dialogs/dialog.h"
#include "platform/win32/windows_internal.h"

namespace win32 {

// Created on first use and never destroyed, so it stays valid while other static objects are torn
// down.
std::vector<platform::testing::MessageBoxRecord>& messageBoxLog() {
  static auto* log = new std::vector<platform::testing::MessageBoxRecord>;
  return *log;
}

namespace {

constexpr char kClassName[] = "LumivexMessageBox";
constexpr int kMargin = 11;
constexpr int kIcon = 32;
constexpr int kGap = 12;
constexpr int kButtonWidth = 75;  // 50 x 14 dialog units at the box font's base units
constexpr int kButtonHeight = 23;
constexpr int kMaxTextWidth = 420;

// Lives on MessageBoxA's stack, with the window holding a plain pointer to it, so the window must
// be gone before that call returns. Positions are in client coordinates.
struct Box {
  HFONT font = nullptr;
  std::vector<std::string> lines;
  POINT text{};
  RECT button{};
  // Whether the button is drawn down. During a mouse press it follows the pointer, so it can be
  // false while `tracking` is still true.
  bool pressed = false;
  bool tracking = false;
  // Set by the first paint; until then there is no picture to record and the headless loop does
  // not count the box as shown.
  bool painted = false;
  bool done = false;
  int result = 0;
};

// Paragraphs split at line breaks, each wrapped at word breaks to `width`.
std::vector<std::string> wrap(HFONT font, std::string_view text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The `<=` lets an empty text through once, so the result has at least one line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t j = para.find(' ', i);
      if (j == std::string_view::npos) j = para.size();
      std::string word(para.substr(i, j - i));
      // Spaces at the start of a line are dropped, but repeated ones inside it survive: "a  b" has
      // an empty word in the middle and is joined back with both spaces.
      std::string trial = line.empty() ? word : line + " " + word;
      if (!line.empty() && textExtent(font, trial).cx > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = trial;
      }
      // A word wider than the box is cut where it overflows.
      while (textExtent(font, line).cx > width && line.size() > 1) {
        // At least one character is cut off each time, so the loop ends even if a single character
        // is wider than `width`.
        size_t n = line.size() - 1;
        while (n > 1 && textExtent(font, line.substr(0, n)).cx > width) --n;
        lines.push_back(line.substr(0, n));
        line = line.substr(n);
      }
      i = j + 1;
    }
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  // A closing line break (the log's records end with one) adds no empty line.
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// The top and left strips stop one pixel short, so the top right and bottom left corners take the
// `bottomRight` colour, as a bevel needs.
void frame(const Canvas& c, RECT r, COLORREF topLeft, COLORREF bottomRight) {
  fillRect(c, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  fillRect(c, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  fillRect(c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  fillRect(c, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// The error icon: a red disc with a dark rim and a white cross.
void drawIcon(const Canvas& c, int left, int top) {
  for (int y = 0; y < kIcon; ++y)
    for (int x = 0; x < kIcon; ++x) {
      // Distances are taken from pixel centres, which keeps the disc symmetric: columns 15 and 16
      // lie at -0.5 and 0.5.
      double dx = x + 0.5 - 16, dy = y + 0.5 - 16, d2 = dx * dx + dy * dy;
      COLORREF color;
      if (d2 <= 13.5 * 13.5)
        color = RGB(228, 32, 32);
      else if (d2 <= 15 * 15)
        color = RGB(128, 0, 0);
      else
        continue;
      // Two diagonal bands, cut off 8 pixels from the centre on each axis.
      bool cross = (std::abs(dx - dy) <= 2.0 || std::abs(dx + dy) <= 2.0) && std::abs(dx) <= 8 && std::abs(dy) <= 8;
      if (d2 <= 13.5 * 13.5 && cross) color = RGB(255, 255, 255);
      fillRect(c, RECT{left + x, top + y, left + x + 1, top + y + 1}, color);
    }
}

void drawButton(const Canvas& c, const Box& box) {
  RECT r = box.button;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  fillRect(c, r, face);
  // Default and focused: a black frame outside the bevel.
  frame(c, r, RGB(0, 0, 0), RGB(0, 0, 0));
  InflateRect(&r, -1, -1);
  if (box.pressed) {
    frame(c, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
  } else {
    frame(c, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    frame(c, inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
  static const char label[] = "OK";
  SIZE e = textExtent(box.font, label);
  int shift = box.pressed ? 1 : 0;
  int x = (box.button.left + box.button.right - e.cx) / 2 + shift;
  int y = (box.button.top + box.button.bottom - e.cy) / 2 + shift;
  drawText(c, box.font, x, y, label, GetSysColor(COLOR_BTNTEXT), nullptr);
  // Focus: a dotted rectangle 4 px inside.
  RECT f = box.button;
  InflateRect(&f, -4, -4);
  // Painting every other pixel makes the dots.
  for (int x2 = f.left; x2 < f.right; x2 += 2) {
    fillRect(c, RECT{x2, f.top, x2 + 1, f.top + 1}, RGB(0, 0, 0));
    fillRect(c, RECT{x2, f.bottom - 1, x2 + 1, f.bottom}, RGB(0, 0, 0));
  }
  for (int y2 = f.top; y2 < f.bottom; y2 += 2) {
    fillRect(c, RECT{f.left, y2, f.left + 1, y2 + 1}, RGB(0, 0, 0));
    fillRect(c, RECT{f.right - 1, y2, f.right, y2 + 1}, RGB(0, 0, 0));
  }
}

void paint(HWND window, Box& box, HDC dc) {
  Canvas c = canvasOf(dc);
  Window* w = findWindow(window);
  fillRect(c, RECT{0, 0, w->clientWidth(), w->clientHeight()}, GetSysColor(COLOR_BTNFACE));
  drawIcon(c, kMargin, kMargin);
  TEXTMETRICA tm = fontMetrics(box.font);
  for (size_t i = 0; i < box.lines.size(); ++i)
    drawText(c, box.font, box.text.x, box.text.y + static_cast<int>(i) * tm.tmHeight, box.lines[i],
             GetSysColor(COLOR_WINDOWTEXT), nullptr);
  drawButton(c, box);
  box.painted = true;
}

// The first answer counts. The window is not destroyed here, so handlers may go on using it;
// MessageBoxA's loop sees `done` and cleans up.
void finish(Box& box, int result) {
  if (box.done) return;
  box.done = true;
  box.result = result;
}

bool inButton(const Box& box, LPARAM lParam) {
  // The halves are signed: with the mouse captured, a pointer one pixel left of the client area
  // arrives as 0xFFFF and must read as -1, not 65535.
  POINT p{static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam))};
  return PtInRect(&box.button, p) != 0;
}

LRESULT CALLBACK boxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    // The pointer is the `&box` given to CreateWindowExA. The message then goes on to
    // DefWindowProcA below, whose answer lets the creation continue.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE have no box yet.
  if (!box) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      paint(window, *box, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) finish(*box, IDOK);
      // Space answers on release, unlike Enter and Escape. The check on `pressed` ignores the
      // repeats of a held key.
      if (wParam == VK_SPACE && !box->pressed) {
        box->pressed = true;
        InvalidateRect(window, &box->button, FALSE);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && box->pressed) {
        box->pressed = false;
        finish(*box, IDOK);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (inButton(*box, lParam)) {
        box->pressed = box->tracking = true;
        // Capture brings the moves and the release here even when the pointer has left the window.
        SetCapture(window);
        InvalidateRect(window, &box->button, FALSE);
      }
      return 0;
    case WM_MOUSEMOVE:
      // Repaints only when the pointer crosses the button's edge.
      if (box->tracking && box->pressed != inButton(*box, lParam)) {
        box->pressed = !box->pressed;
        InvalidateRect(window, &box->button, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (box->tracking) {
        box->tracking = false;
        ReleaseCapture();
        // Letting go outside the button cancels the press and leaves the box open.
        if (inButton(*box, lParam)) finish(*box, IDOK);
        box->pressed = false;
        InvalidateRect(window, &box->button, FALSE);
      }
      return 0;
    case WM_CLOSE:
      // DefWindowProcA would destroy the window at once; this way it lives until the loop has
      // ended and its picture is taken.
      finish(*box, IDOK);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool ensureClass() {
  // Stays false after a failed registration, so the next box tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = boxProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one in place of a brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kClassName;
    registered = registerSystemClass(wc);
  }
  return registered;
}

}  // namespace
}  // namespace win32

using namespace win32;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string captionText = caption ? caption : "Error";
  std::string body = text ? text : "";
  // Logged before anything can fail, so a call that returns early leaves a record too.
  messageBoxLog().push_back({captionText, body, type, 0, {}});
  // An index, not a reference: the loop below runs other windows' procedures, and a further
  // message box opened there may grow the vector and move its records.
  size_t record = messageBoxLog().size() - 1;
  // Where no display can show the box, its words still reach the user.
  if (host::headless())
    std::fprintf(stderr, "%s: %s\n", cp1251::toUtf8(captionText).c_str(), cp1251::toUtf8(body).c_str());
  if (!ensureClass()) return 0;

  Box box;
  box.font = createFont("Tahoma", -11, false, true);
  box.lines = wrap(box.font, body, kMaxTextWidth);
  TEXTMETRICA tm = fontMetrics(box.font);
  int textWidth = 0;
  for (const std::string& line : box.lines) textWidth = std::max<int>(textWidth, textExtent(box.font, line).cx);
  int textHeight = static_cast<int>(box.lines.size()) * tm.tmHeight;
  box.text = POINT{kMargin + kIcon + kGap, kMargin + std::max(0, (kIcon - textHeight) / 2)};
  int clientWidth = std::max({box.text.x + textWidth + kMargin, kButtonWidth + 2 * kMargin, 160});
  // The button goes below whichever reaches lower, the icon or the text.
  int buttonTop = std::max<int>(kMargin + kIcon, box.text.y + textHeight) + kGap;
  int clientHeight = buttonTop + kButtonHeight + kMargin;
  box.button = RECT{(clientWidth - kButtonWidth) / 2, buttonTop, (clientWidth + kButtonWidth) / 2, buttonTop + kButtonHeight};

  // Dialog frame: 3 px a side and a 19 px caption.
  int outerWidth = clientWidth + 6, outerHeight = clientHeight + 25;
  DisplayMode desk = desktopMode(0);
  // On a desktop smaller than the box, the top left corner stays visible.
  int x = std::max(0, (desk.width - outerWidth) / 2), y = std::max(0, (desk.height - outerHeight) / 2);

  Window* ownerWindow = findWindow(owner);
  // An owner that was already disabled, for example by another modal window, is left so; only what
  // is disabled here is enabled again.
  bool disabledOwner = ownerWindow && ownerWindow->enabled();
  if (disabledOwner) EnableWindow(owner, FALSE);
  HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kClassName, captionText.c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, x, y, outerWidth, outerHeight,
                                ownerWindow ? owner : nullptr, nullptr, nullptr, &box);
  if (!window) {
    if (disabledOwner) EnableWindow(owner, TRUE);
    return 0;
  }
  // The frame is the window manager's (or none): the laid-out client area stays, centred.
  if (SIZE actual = outerSizeWithFrame(window, clientWidth, clientHeight);
      actual.cx != outerWidth || actual.cy != outerHeight)
    SetWindowPos(window, nullptr, std::max<LONG>(0, (desk.width - actual.cx) / 2),
                 std::max<LONG>(0, (desk.height - actual.cy) / 2), actual.cx, actual.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOW);

  // The window may also be destroyed from elsewhere, which ends the loop with the result still 0.
  while (!box.done && IsWindow(window)) {
    MSG msg;
    // No window filter: the thread's other windows keep getting their messages while the box is
    // open.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Headless, nobody can answer: the box has been shown and closes as if confirmed.
      if (!waitForInput(50)) finish(box, IDOK);
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit belongs to the outer loop: close at once and hand it back.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // Other windows that keep repainting could stop the queue from ever running dry, so a paint
    // elsewhere after the box's own also closes it when headless.
    if (host::headless() && box.painted && msg.message == WM_PAINT && msg.hwnd != window) finish(box, IDOK);
  }

  platform::testing::MessageBoxRecord& log = messageBoxLog()[record];
  // The picture needs the live window, so it is taken before DestroyWindow.
  if (box.painted) log.picture = platform::testing::clientPicture(window);
  log.result = box.result;
  // The owner is enabled before the box goes away; Windows does not activate a disabled window, so
  // the other order could hand activation to another program.
  if (disabledOwner) EnableWindow(owner, TRUE);
  DestroyWindow(window);
  // IDOK when the box was answered, 0 when a quit message or the loss of the window ended it.
  return box.result;
}
