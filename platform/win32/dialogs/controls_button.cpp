// The "BUTTON" class: push buttons, check boxes, radio buttons and group boxes.
#include "platform/win32/dialogs/control_paint.h"
#include "platform/win32/dialogs/dialog.h"

namespace win32 {
namespace {

// State of one button, created by buttonProc at WM_NCCREATE and owned by the window's extension
// pointer.
struct ButtonData : WindowExtension {
  int check = 0;              // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
  // Only the look: BM_SETSTATE can set it without any press in progress, so a release checks
  // mouseTracking or spaceDown instead.
  bool pushed = false;        // drawn pressed
  bool focused = false;
  bool mouseTracking = false;  // a press by the mouse, with capture
  bool spaceDown = false;      // a press by the space bar
  bool focusByMouse = false;   // the focus arrives from a press on the button
};

DWORD typeOf(const Window* w) { return w->style & BS_TYPEMASK; }
bool isPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }
bool isRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool isThreeState(DWORD type) { return type == BS_3STATE || type == BS_AUTO3STATE; }
bool isCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || isThreeState(type); }

// Null for a null window, for one that has no extension yet and for one whose extension belongs to
// another kind of control.
ButtonData* dataOf(Window* w) { return w ? dynamic_cast<ButtonData*>(w->extension.get()) : nullptr; }

// The parent's handler runs before this returns and may destroy the button, so click() makes the
// call its last step.
void notify(Window* w, WORD code) {
  if (Window* parent = findWindow(w->parent))
    send(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(w->handle));
}

void setPushed(Window* w, ButtonData* b, bool pushed) {
  // Mouse moves call this again and again during a press; only a real change costs a repaint.
  if (b->pushed == pushed) return;
  b->pushed = pushed;
  invalidate(w, nullptr, true);
}

// BM_SETCHECK: two-state buttons take any nonzero value as checked, three-state ones clamp
// to indeterminate; a radio button carries the group's tab stop while it is checked.
void setCheck(Window* w, ButtonData* b, WPARAM value) {
  DWORD type = typeOf(w);
  if (isPush(type) || type == BS_GROUPBOX) return;
  // A value of 5 becomes 1 on a two-state button and 2 on a three-state one.
  int next = value == 0 ? 0 : isThreeState(type) ? (value >= 2 ? 2 : 1) : 1;
  // The tab stop is set before the comparison below, so it is put right even when the check itself
  // does not change.
  if (isRadio(type)) {
    if (next)
      w->style |= WS_TABSTOP;
    else
      w->style &= ~WS_TABSTOP;
  }
  if (b->check == next) return;
  b->check = next;
  invalidate(w, nullptr, true);
}

// The radio buttons grouped with `w`: by WS_GROUP when some radio button of the parent
// carries it, else every radio button of the parent.
std::vector<Window*> radioGroup(Window* w) {
  std::vector<Window*> group;
  Window* parent = findWindow(w->parent);
  if (!parent) return group;
  std::vector<Window*> siblings;
  bool radioStartsGroup = false;
  for (HWND h : parent->children)
    if (Window* c = findWindow(h)) {
      // Controls of every kind are kept, because WS_GROUP on a push button, say, also ends a run
      // of radio buttons.
      siblings.push_back(c);
      if (c->windowClass == w->windowClass && isRadio(typeOf(c)) && (c->style & WS_GROUP)) radioStartsGroup = true;
    }
  size_t self = 0;
  while (self < siblings.size() && siblings[self] != w) ++self;
  size_t first = 0, last = siblings.size();
  if (radioStartsGroup) {
    // Walks back to the nearest WS_GROUP control or the first child, then forward to just before
    // the next WS_GROUP. With children A (group), B, C (group), D and w = B, the range is A and B.
    first = self;
    while (first > 0 && !(siblings[first]->style & WS_GROUP)) --first;
    last = self + 1;
    while (last < siblings.size() && !(siblings[last]->style & WS_GROUP)) ++last;
  }
  for (size_t i = first; i < last; ++i)
    if (siblings[i]->windowClass == w->windowClass && isRadio(typeOf(siblings[i]))) group.push_back(siblings[i]);
  return group;
}

// The click itself: the automatic state change of the type, then BN_CLICKED.
void click(Window* w, ButtonData* b) {
  // Types without a case, such as BS_CHECKBOX and BS_RADIOBUTTON, keep their state and only
  // notify; changing the check is left to the program.
  switch (typeOf(w)) {
    case BS_AUTOCHECKBOX:
      setCheck(w, b, b->check ? 0 : 1);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate: 0, 1, 2 and back to 0.
      setCheck(w, b, static_cast<WPARAM>((b->check + 1) % 3));
      break;
    case BS_AUTORADIOBUTTON:
      // The others are cleared first, which also takes their tab stop, so the group ends with one
      // checked button that Tab can reach.
      for (Window* other : radioGroup(w))
        if (other != w)
          if (ButtonData* o = dataOf(other)) setCheck(other, o, 0);
      setCheck(w, b, 1);
      break;
    case BS_GROUPBOX:
      return;
  }
  notify(w, BN_CLICKED);
}

void cancelPress(Window* w, ButtonData* b) {
  bool hadCapture = b->mouseTracking;
  // Cleared before the capture is released, because ReleaseCapture brings WM_CAPTURECHANGED, which
  // would otherwise find a press still running. No click is reported from here.
  b->mouseTracking = false;
  b->spaceDown = false;
  setPushed(w, b, false);
  if (hadCapture && GetCapture() == w->handle) ReleaseCapture();
}

// Tells the dialog manager how to treat the button for default-button changes and arrow keys.
// Check boxes fall through to the last line and ask for characters, which WM_CHAR needs for '+'
// and '-'.
LRESULT dialogCode(const Window* w) {
  DWORD type = typeOf(w);
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (isRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  return DLGC_BUTTON | DLGC_WANTCHARS;
}

// ---- painting ------------------------------------------------------------------------------

std::string labelOf(const Window* w) { return paint::shownLabel(w->text); }

void drawLabel(const Canvas& c, const Window* w, int x, int y) {
  if (w->enabled())
    paint::text(c, w->font, x, y, labelOf(w), paint::sys(COLOR_BTNTEXT));
  else
    paint::embossedText(c, w->font, x, y, labelOf(w));
}

// The parent dialog's default button, or null.
Window* defaultButtonOf(const Window* w) {
  Window* parent = findWindow(w->parent);
  // DM_GETDEFID has a meaning only for dialogs, so other parents are not asked.
  if (!parent || !dialogData(parent->handle)) return nullptr;
  LRESULT defId = send(parent, DM_GETDEFID, 0, 0);
  // The high word says whether there is a default id at all; the low word holds it.
  return HIWORD(defId) == DC_HASDEFID ? findWindow(GetDlgItem(parent->handle, LOWORD(defId))) : nullptr;
}

// The style bits alone prove nothing: BS_PUSHBUTTON is 0, so a control of another class can look
// like a push button. The ButtonData check rules those out.
bool isPushButtonWindow(const Window* w) { return w && w->windowClass && isPush(typeOf(w)) && dataOf(const_cast<Window*>(w)); }

// The focused push button wears the default frame; while the focus is elsewhere, the
// dialog's default button wears it.
bool wearsDefaultFrame(const Window* w, const ButtonData* b) {
  if (b->focused) return true;
  if (defaultButtonOf(w) != w) return false;
  Window* focus = findWindow(GetFocus());
  // With the focus in an edit field the default button keeps its frame; with the focus on another
  // push button of the same parent it gives it up.
  return !(focus && focus->parent == w->parent && isPushButtonWindow(focus));
}

// The default button's frame follows the focus between push buttons and other controls.
void refreshDefaultButton(const Window* w) {
  Window* def = defaultButtonOf(w);
  // When w is itself the default button, its focus handler has already invalidated it.
  if (def && def != w) invalidate(def, nullptr, true);
}

void paintPush(const Canvas& c, const Window* w, const ButtonData* b) {
  RECT r{0, 0, w->clientWidth(), w->clientHeight()};
  paint::fill(c, r, paint::sys(COLOR_BTNFACE));
  COLORREF black = paint::sys(COLOR_WINDOWFRAME);
  bool framed = wearsDefaultFrame(w, b);
  // The black ring takes one pixel on each side, so the bevel moves inward to stay visible.
  if (framed || b->pushed) {
    paint::ring(c, r, black, black);
    InflateRect(&r, -1, -1);
  }
  if (b->pushed)
    paint::ring(c, r, paint::sys(COLOR_BTNSHADOW), paint::sys(COLOR_BTNSHADOW));
  else
    paint::raisedBevel(c, r);
  int shift = b->pushed ? 1 : 0;
  // The label is centred and moves one pixel right and down while pressed: a 30-pixel label in a
  // 75-pixel button starts at 22, or at 23 when pressed.
  int x = (w->clientWidth() - paint::textWidth(w->font, labelOf(w))) / 2 + shift;
  int y = (w->clientHeight() - paint::lineHeight(w->font)) / 2 + shift;
  // A label wider than the button is cut here instead of running over the frame.
  drawLabel(paint::clipped(c, RECT{2, 2, w->clientWidth() - 2, w->clientHeight() - 2}), w, x, y);
  if (b->focused) paint::focusRect(c, RECT{4, 4, w->clientWidth() - 4, w->clientHeight() - 4});
}

// A tick 3 pixels thick in a 7 x 7 cell: a short stroke down, a long one up to the right.
constexpr const char* kCheckMark[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};

void paintCheckBox(const Canvas& c, const Window* w, const ButtonData* b) {
  int height = w->clientHeight();
  paint::fill(c, RECT{0, 0, w->clientWidth(), height}, paint::sys(COLOR_BTNFACE));
  // The box is 13 pixels square and centred in height: a 20-pixel control puts it at y 3. The
  // bevel leaves 9 x 9 inside, so the 7 x 7 tick has one pixel round it.
  int top = (height - 13) / 2;
  RECT inner = paint::sunkenBevel(c, RECT{0, top, 13, top + 13});
  bool greyed = b->pushed || !w->enabled();
  // A face-coloured interior stands for pressed, disabled and indeterminate alike; the colour of
  // the tick tells them apart further.
  paint::fill(c, inner, paint::sys(greyed || b->check == 2 ? COLOR_BTNFACE : COLOR_WINDOW));
  if (b->check) {
    COLORREF mark = paint::sys(!w->enabled() || b->check == 2 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        if (kCheckMark[y][x] == '#') paint::pixel(c, inner.left + 1 + x, inner.top + 1 + y, mark);
  }
  int textY = (height - paint::lineHeight(w->font)) / 2;
  drawLabel(c, w, 17, textY);
  // The focus rectangle goes round the label with one pixel to spare at each side, and is left out
  // when there is no label.
  if (b->focused && !w->text.empty())
    paint::focusRect(c, RECT{16, textY, 17 + paint::textWidth(w->font, labelOf(w)) + 1, textY + paint::lineHeight(w->font)});
}

void paintRadio(const Canvas& c, const Window* w, const ButtonData* b) {
  int height = w->clientHeight();
  paint::fill(c, RECT{0, 0, w->clientWidth(), height}, paint::sys(COLOR_BTNFACE));
  int top = (height - 12) / 2;
  COLORREF interior = paint::sys(b->pushed || !w->enabled() ? COLOR_BTNFACE : COLOR_WINDOW);
  // Two rings of a 12-pixel circle: arcs facing up-left in the shadows, down-right in the lights.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Squared distance from the pixel's centre to the circle's centre, compared with radii 6, 5
      // and 4. Pixel 0, 5 gives 30.25 + 0.25 = 30.5, the outer ring, and its sum 5 is below 11, so
      // it takes the shadow colour.
      double dx = x + 0.5 - 6.0, dy = y + 0.5 - 6.0, d2 = dx * dx + dy * dy;
      bool upperLeft = x + y < 11;
      COLORREF color;
      if (d2 >= 36.0)
        continue;
      else if (d2 >= 25.0)
        color = paint::sys(upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      else if (d2 >= 16.0)
        color = paint::sys(upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
      else
        color = interior;
      paint::pixel(c, x, top + y, color);
    }
  if (b->check) {
    COLORREF dot = paint::sys(w->enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // Two crossing bars, 2 x 4 and 4 x 2, make a 4 x 4 dot without corners.
    paint::fill(c, RECT{5, top + 4, 7, top + 8}, dot);
    paint::fill(c, RECT{4, top + 5, 8, top + 7}, dot);
  }
  int textY = (height - paint::lineHeight(w->font)) / 2;
  drawLabel(c, w, 17, textY);
  if (b->focused && !w->text.empty())
    paint::focusRect(c, RECT{16, textY, 17 + paint::textWidth(w->font, labelOf(w)) + 1, textY + paint::lineHeight(w->font)});
}

// Only the frame and the caption: the controls inside are windows of their own, drawn
// over the dialog's background.
void paintGroupBox(const Canvas& c, const Window* w) {
  int lineHeight = paint::lineHeight(w->font);
  // The frame starts half a line down, so its top edge runs behind the middle of the caption.
  paint::etchedFrame(c, RECT{0, lineHeight / 2, w->clientWidth(), w->clientHeight()});
  if (w->text.empty()) return;
  int width = paint::textWidth(w->font, labelOf(w));
  // Wipes a gap in the top edge for the caption, two pixels wider than the text on either side.
  paint::fill(c, RECT{6, 0, 8 + width + 2, lineHeight}, paint::sys(COLOR_BTNFACE));
  drawLabel(c, w, 8, 0);
}

void paintButton(Window* w, ButtonData* b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (!dc) return;
  Canvas c = paint::ofDC(dc);
  DWORD type = typeOf(w);
  // Types without a branch of their own are drawn as push buttons.
  if (type == BS_GROUPBOX)
    paintGroupBox(c, w);
  else if (isRadio(type))
    paintRadio(c, w, b);
  else if (isCheckBox(type))
    paintCheckBox(c, w, b);
  else
    paintPush(c, w, b);
  EndPaint(w->handle, &ps);
}

}  // namespace

LRESULT CALLBACK buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = findWindow(window);
  if (message == WM_NCCREATE && w) w->extension = std::make_unique<ButtonData>();
  ButtonData* b = dataOf(w);
  // Messages that come before WM_NCCREATE has made the state get the default handling only.
  if (!b) return DefWindowProcA(window, message, wParam, lParam);
  if (std::optional<LRESULT> answered = fontAndTextMessage(w, message, wParam, lParam)) return *answered;
  DWORD type = typeOf(w);

  switch (message) {
    case WM_GETDLGCODE:
      return dialogCode(w);
    case WM_NCHITTEST:
      // Clicks on a group box reach what lies beneath.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_ERASEBKGND:
      // Claims the erasing as done: the push, check and radio painters fill the whole client area
      // themselves, while a group box lets what is beneath show through.
      return 1;
    case WM_PAINT:
      paintButton(w, b);
      return 0;
    case WM_ENABLE:
      if (!wParam) cancelPress(w, b);
      invalidate(w, nullptr, true);
      return 0;
    case WM_CANCELMODE:
      cancelPress(w, b);
      return 0;

    case WM_SETFOCUS:
      b->focused = true;
      invalidate(w, nullptr, true);
      // This button's focus change may give or take the default button's frame, so that one is
      // repainted too.
      if (isPush(type)) refreshDefaultButton(w);
      if (w->style & BS_NOTIFY) notify(w, BN_SETFOCUS);
      // A radio button reached by the keyboard reports it, as a click would; one pressed
      // with the mouse reports the click on release instead.
      if (isRadio(type) && !b->focusByMouse && findWindow(window)) notify(w, BN_CLICKED);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      // A press in progress is dropped without a click when the focus leaves.
      cancelPress(w, b);
      invalidate(w, nullptr, true);
      if (isPush(type)) refreshDefaultButton(w);
      if (w->style & BS_NOTIFY) notify(w, BN_KILLFOCUS);
      return 0;

    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      // Set around SetFocus because WM_SETFOCUS is handled inside that call and reads the flag.
      b->focusByMouse = true;
      SetFocus(window);
      // Focus handlers may destroy the button, and b would then point at freed memory.
      if (!findWindow(window)) return 0;
      b->focusByMouse = false;
      // With the capture the release arrives here even when the pointer has left the button.
      SetCapture(window);
      b->mouseTracking = true;
      setPushed(w, b, true);
      return 0;
    case WM_MOUSEMOVE:
      if (b->mouseTracking) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        RECT client{0, 0, w->clientWidth(), w->clientHeight()};
        // The button rises while the pointer is outside and sinks again when it returns; the press
        // goes on meanwhile.
        setPushed(w, b, PtInRect(&client, p) != 0);
      }
      return 0;
    case WM_LBUTTONUP:
      if (b->mouseTracking) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        RECT client{0, 0, w->clientWidth(), w->clientHeight()};
        bool inside = PtInRect(&client, p) != 0;
        // Ended before the capture is released, so WM_CAPTURECHANGED finds nothing left to cancel.
        // The click comes last, since its handler may destroy the button.
        b->mouseTracking = false;
        ReleaseCapture();
        setPushed(w, b, false);
        if (inside) click(w, b);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The capture went elsewhere in the middle of a press: the button rises and no click
      // follows.
      if (b->mouseTracking) {
        b->mouseTracking = false;
        setPushed(w, b, false);
      }
      return 0;

    case WM_KEYDOWN:
      // Bit 30 is set when the key was already down, so auto-repeat does not start a second press.
      if (wParam == VK_SPACE && type != BS_GROUPBOX && !b->mouseTracking && !(lParam & (1 << 30))) {
        b->spaceDown = true;
        setPushed(w, b, true);
        return 0;
      }
      break;
    case WM_KEYUP:
      // Only a space press that began on this button counts; one begun elsewhere and released here
      // does nothing.
      if (wParam == VK_SPACE && b->spaceDown) {
        b->spaceDown = false;
        setPushed(w, b, false);
        click(w, b);
        return 0;
      }
      break;
    case WM_CHAR:
      // '+' or '=' checks and '-' clears an automatic check box; the others keep their state.
      if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE) {
        if (wParam == '+' || wParam == '=') {
          // BN_CLICKED is sent even if the box already had this state.
          setCheck(w, b, 1);
          notify(w, BN_CLICKED);
        } else if (wParam == '-') {
          setCheck(w, b, 0);
          notify(w, BN_CLICKED);
        }
      }
      return 0;

    case BM_CLICK:
      if (w->enabled() && type != BS_GROUPBOX) click(w, b);
      return 0;
    case BM_GETCHECK:
      return isPush(type) || type == BS_GROUPBOX ? 0 : b->check;
    case BM_SETCHECK:
      setCheck(w, b, wParam);
      return 0;
    case BM_GETSTATE:
      // Check state, pushed and focus flags share one number: a checked box with the focus gives 1
      // | 8 = 9.
      return (isPush(type) ? 0 : b->check) | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      setPushed(w, b, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      // Only the low word is replaced, which holds the button styles; WS_ flags in the high word
      // stay. 0x50010000 with BS_DEFPUSHBUTTON becomes 0x50010001.
      w->style = (w->style & ~0xFFFFu) | LOWORD(wParam);
      if (lParam) invalidate(w, nullptr, true);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace win32
