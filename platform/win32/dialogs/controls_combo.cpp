// The "COMBOBOX" class as a drop-down list: a selection field with an arrow button, and a
// list that opens below the field (above it when the screen has no room below).
//
// The open list is a popup window of its own ("ComboLBox"), over everything and free to
// leave the dialog; it never takes the activation. The combo box holds the mouse capture
// while it is open, so every click reaches the combo box, in its own coordinates.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/dialogs/control_paint.h"
#include "platform/win32/dialogs/dialog.h"

namespace win32 {
namespace {

constexpr int kArrowWidth = 16;
constexpr int kScrollWidth = 16;

// State of one combo box, owned by its window. items and itemData run in parallel, so every
// insertion or removal must touch both. The geometry is not stored but worked out from this state
// each time, and painting and hit-testing share the same functions.
struct ComboData : WindowExtension {
  std::vector<std::string> items;
  std::vector<LPARAM> itemData;
  int selection = -1;
  bool dropped = false;
  int openSelection = -1;  // the selection when the list opened, for cancelling
  // The row drawn as chosen in the open list. The mouse moves it without touching the selection;
  // the arrow keys move both.
  int highlight = -1;
  int topIndex = 0;
  bool focused = false;
  bool tracking = false;     // the button is held since a press in the combo box
  bool arrowPushed = false;  // the press that opened the list is still held
  bool thumbDragging = false;
  int thumbGrip = 0;         // pointer's distance below the thumb's top while dragging
  // Read at WM_CREATE, before fitField shrinks the window to the field; the window's own height no
  // longer tells it afterwards.
  int droppedHeight = 0;     // field and list together, as created
  bool extendedUi = false;
  HWND list = nullptr;       // the open list's popup window
};

HWND openCombo = nullptr;

ComboData* dataOf(Window* w) { return w ? dynamic_cast<ComboData*>(w->extension.get()) : nullptr; }

int count(const ComboData* d) { return static_cast<int>(d->items.size()); }
// At least 1, because rows() and itemAt() divide by it.
int itemHeight(const Window* w) { return std::max(1, paint::lineHeight(w->font)); }
// The bevel takes 4 of the 8 extra pixels and the other 4 are space round the text: a 13-pixel
// line gives a 21-pixel field.
int fieldHeight(const Window* w) { return itemHeight(w) + 8; }

// Visible rows of the open list: whole items within the created height, at least one.
int rows(const Window* w, const ComboData* d) {
  // Created 100 high with 13-pixel items: (100 - 21) / 13 gives room for 6 rows. Three items then
  // show 3 rows, and an empty list still shows one blank row.
  int room = std::max(1, (d->droppedHeight - fieldHeight(w)) / itemHeight(w));
  return std::max(1, std::min(std::max(1, count(d)), room));
}
bool hasScrollBar(const Window* w, const ComboData* d) { return count(d) > rows(w, d); }

// The open list in the combo box's client coordinates, border included.
RECT listRect(const Window* w, const ComboData* d) {
  // The 2 extra pixels are the border, one above and one below.
  int height = rows(w, d) * itemHeight(w) + 2;
  int top = fieldHeight(w);
  int screenTop = clientOriginOnScreen(w).y;
  int below = GetSystemMetrics(SM_CYSCREEN) - (screenTop + fieldHeight(w));
  // The list goes above only when it does not fit below and does fit above. A field 21 high at y
  // 700 of a 768-pixel screen has 47 pixels below, so an 80-pixel list gets top -80.
  if (below < height && screenTop >= height) top = -height;
  return RECT{0, top, w->clientWidth(), top + height};
}

RECT itemsRect(const Window* w, const ComboData* d) {
  RECT r = listRect(w, d);
  InflateRect(&r, -1, -1);
  // The scroll bar takes its width from the items, so a point on it never counts as an item.
  if (hasScrollBar(w, d)) r.right -= kScrollWidth;
  return r;
}

// Worked out even when no scroll bar is shown, so test hasScrollBar before using it for drawing or
// clicks.
RECT scrollRect(const Window* w, const ComboData* d) {
  RECT r = listRect(w, d);
  InflateRect(&r, -1, -1);
  r.left = r.right - kScrollWidth;
  return r;
}

int itemAt(const Window* w, const ComboData* d, POINT p) {
  RECT r = itemsRect(w, d);
  if (!PtInRect(&r, p)) return -1;
  int i = d->topIndex + (p.y - r.top) / itemHeight(w);
  // The blank row of an empty list lies inside the rectangle but holds no item.
  return i < count(d) ? i : -1;
}

void ensureVisible(const Window* w, ComboData* d, int i) {
  int visible = rows(w, d);
  // With i = -1 nothing is sought and only the clamp below runs, as needed after scrolling or
  // deleting. With 10 items, 4 rows and i = 7, topIndex becomes 4; it can go no higher than 6.
  if (i >= 0) {
    if (i < d->topIndex) d->topIndex = i;
    if (i >= d->topIndex + visible) d->topIndex = i - visible + 1;
  }
  d->topIndex = std::clamp(d->topIndex, 0, std::max(0, count(d) - visible));
}

// Sends a notification; false when the combo box did not survive it.
bool notify(HWND combo, WORD code) {
  Window* w = findWindow(combo);
  if (!w) return false;
  if (Window* parent = findWindow(w->parent))
    send(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(combo));
  // The parent's handler may destroy the combo box or change its state, so callers look up the
  // window and its data again by handle before using them.
  return findWindow(combo) != nullptr;
}

// ---- painting ------------------------------------------------------------------------------

void drawArrowGlyph(const Canvas& c, RECT r, bool enabled) {
  if (enabled) {
    paint::downArrow(c, r, paint::sys(COLOR_BTNTEXT));
    return;
  }
  // The disabled arrow is embossed like disabled text: a highlight one pixel off, then the shadow
  // over it.
  RECT shifted = r;
  OffsetRect(&shifted, 1, 1);
  paint::downArrow(c, shifted, paint::sys(COLOR_BTNHIGHLIGHT));
  paint::downArrow(c, r, paint::sys(COLOR_BTNSHADOW));
}

void paintField(const Canvas& c, const Window* w, const ComboData* d) {
  RECT field{0, 0, w->clientWidth(), fieldHeight(w)};
  RECT inner = paint::sunkenBevel(c, field);
  bool enabled = w->enabled();
  paint::fill(c, inner, paint::sys(enabled ? COLOR_WINDOW : COLOR_BTNFACE));

  RECT arrow{inner.right - kArrowWidth, inner.top, inner.right, inner.bottom};
  // The arrow looks pressed from the press that opened the list until its release, not for as long
  // as the list is open.
  if (d->arrowPushed && d->dropped) {
    paint::ring(c, arrow, paint::sys(COLOR_BTNSHADOW), paint::sys(COLOR_BTNSHADOW));
    RECT face = arrow;
    InflateRect(&face, -1, -1);
    paint::fill(c, face, paint::sys(COLOR_BTNFACE));
    RECT glyph = arrow;
    OffsetRect(&glyph, 1, 1);
    drawArrowGlyph(c, glyph, enabled);
  } else {
    RECT face = paint::raisedBevel(c, arrow);
    paint::fill(c, face, paint::sys(COLOR_BTNFACE));
    drawArrowGlyph(c, arrow, enabled);
  }

  RECT textArea{inner.left, inner.top, arrow.left, inner.bottom};
  // Long items are cut at the arrow button instead of running under it.
  Canvas textCanvas = paint::clipped(c, textArea);
  int textY = inner.top + (inner.bottom - inner.top - paint::lineHeight(w->font)) / 2;
  std::string_view text = d->selection >= 0 ? std::string_view(d->items[d->selection]) : std::string_view();
  if (!enabled) {
    paint::text(textCanvas, w->font, inner.left + 2, textY, text, paint::sys(COLOR_GRAYTEXT));
  } else if (d->focused && !d->dropped) {
    RECT band{inner.left + 1, inner.top + 1, arrow.left - 1, inner.bottom - 1};
    paint::fill(c, band, paint::sys(COLOR_HIGHLIGHT));
    paint::text(textCanvas, w->font, inner.left + 2, textY, text, paint::sys(COLOR_HIGHLIGHTTEXT));
    paint::focusRectOn(c, band, paint::sys(COLOR_HIGHLIGHT));
  } else {
    paint::text(textCanvas, w->font, inner.left + 2, textY, text, paint::sys(COLOR_WINDOWTEXT));
  }
}

// The scroll bar's parts: its arrow buttons and the thumb on the track between them.
struct ScrollParts {
  RECT up, down, thumb;
  int track;  // room the thumb moves in
};

ScrollParts scrollParts(const Window* w, const ComboData* d) {
  RECT bar = scrollRect(w, d);
  // In a very short bar the two buttons share the height: 20 pixels gives 10 each and leaves no
  // track.
  int button = std::min(kScrollWidth, (bar.bottom - bar.top) / 2);
  ScrollParts parts;
  parts.up = RECT{bar.left, bar.top, bar.right, bar.top + button};
  parts.down = RECT{bar.left, bar.bottom - button, bar.right, bar.bottom};
  int track = parts.down.top - parts.up.bottom, visible = rows(w, d), total = count(d);
  // The thumb covers the visible share of the track, at least 8 pixels but never more than the
  // track. A track of 60 with 6 of 20 items visible gives 18.
  int thumb = total > visible ? std::min(track, std::max(8, track * visible / total)) : track;
  // The free travel is shared among the hidden items: (60 - 18) * 7 / 14 puts the thumb 21 pixels
  // down for topIndex 7.
  int thumbTop = parts.up.bottom + (total > visible ? (track - thumb) * d->topIndex / (total - visible) : 0);
  parts.thumb = RECT{bar.left, thumbTop, bar.right, thumbTop + thumb};
  // Holds the travel, 42 in that case, and not the full length between the buttons; dragThumb
  // divides by it.
  parts.track = track - thumb;
  return parts;
}

void paintScrollBar(const Canvas& c, const Window* w, const ComboData* d) {
  RECT bar = scrollRect(w, d);
  COLORREF face = paint::sys(COLOR_BTNFACE), light = paint::sys(COLOR_BTNHIGHLIGHT);
  // Alternating pixels of two colours give the track its grey look; the buttons and thumb are then
  // drawn over it.
  for (int y = bar.top; y < bar.bottom; ++y)
    for (int x = bar.left; x < bar.right; ++x) paint::pixel(c, x, y, ((x + y) & 1) ? face : light);
  ScrollParts parts = scrollParts(w, d);
  paint::fill(c, paint::raisedBevel(c, parts.up), face);
  paint::upArrow(c, parts.up, paint::sys(COLOR_BTNTEXT));
  paint::fill(c, paint::raisedBevel(c, parts.down), face);
  paint::downArrow(c, parts.down, paint::sys(COLOR_BTNTEXT));
  paint::fill(c, paint::raisedBevel(c, parts.thumb), face);
}

// The list, drawn into its popup window's pixels.
void paintList(Window* w, ComboData* d) {
  Window* popup = findWindow(d->list);
  if (!popup) return;
  Canvas c = clientCanvas(popup);
  // Without pixels to draw into there is nothing to do yet.
  if (c.pixels.pixels == nullptr) return;
  RECT frame = listRect(w, d);
  // Moves the origin so that the list's corner in combo box coordinates falls on the popup's 0, 0.
  // With the list at top 21, an item at y 22 lands on the popup's y 1, and the rectangles used for
  // clicks serve for drawing unchanged.
  c.origin.x -= frame.left;
  c.origin.y -= frame.top;
  COLORREF black = paint::sys(COLOR_WINDOWFRAME);
  paint::ring(c, frame, black, black);
  RECT items = itemsRect(w, d);
  paint::fill(c, items, paint::sys(COLOR_WINDOW));
  // Keeps long item texts off the border and the scroll bar.
  Canvas itemCanvas = paint::clipped(c, items);
  int height = itemHeight(w), visible = rows(w, d);
  for (int i = d->topIndex; i < std::min(count(d), d->topIndex + visible); ++i) {
    int y = items.top + (i - d->topIndex) * height;
    COLORREF color = paint::sys(COLOR_WINDOWTEXT);
    // The highlight is compared, not the selection, since the mouse may have moved on from the
    // selected item.
    if (i == d->highlight) {
      paint::fill(itemCanvas, RECT{items.left, y, items.right, y + height}, paint::sys(COLOR_HIGHLIGHT));
      color = paint::sys(COLOR_HIGHLIGHTTEXT);
    }
    paint::text(itemCanvas, w->font, items.left + 2, y, d->items[i], color);
  }
  if (hasScrollBar(w, d)) paintScrollBar(c, w, d);
  // This drawing does not go through a paint DC, so the change is reported by hand.
  markDirty(c.window);
}

void paintCombo(Window* w, ComboData* d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (!dc) return;
  paintField(paint::ofDC(dc), w, d);
  EndPaint(w->handle, &ps);
  // What changed the field may have changed the list too.
  if (Window* popup = findWindow(d->list)) invalidate(popup, nullptr, false);
}

// The list changed while open: drawn and shown at once, between two messages.
void refreshList(Window* w, ComboData* d) {
  if (!d->dropped) return;
  paintList(w, d);
  if (Window* popup = findWindow(d->list); popup && popup->storeDirty) presentNow(popup);
}

// ---- opening and closing -------------------------------------------------------------------

void showList(Window* w, ComboData* d) {
  // Set before the popup exists: comboListProc and refreshList draw nothing while this is false.
  d->dropped = true;
  d->openSelection = d->selection;
  d->highlight = d->selection;
  // Scrolls the list so that it opens with the selected item in view.
  ensureVisible(w, d, d->highlight);
  openCombo = w->handle;
  RECT r = listRect(w, d);
  POINT origin = clientOriginOnScreen(w);
  // The popup is owned by the top-level window and placed in screen coordinates, which lets it
  // reach beyond the dialog. WS_EX_NOACTIVATE leaves the activation where it is.
  d->list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kComboListClass, "", WS_POPUP,
                            origin.x + r.left, origin.y + r.top, r.right - r.left, r.bottom - r.top,
                            topLevelOf(w)->handle, nullptr, nullptr, nullptr);
  if (Window* popup = findWindow(d->list)) {
    // Stored before the popup is shown, because its first WM_PAINT finds the combo box through
    // this value.
    popup->userData = reinterpret_cast<LONG_PTR>(w->handle);
    ShowWindow(d->list, SW_SHOWNA);
  }
  // From here until hideList, clicks anywhere come to the combo box, so one outside the list can
  // close it.
  SetCapture(w->handle);
  invalidate(w, nullptr, true);
  refreshList(w, d);
}

// Closes without any notification; accept() and cancel() send theirs around it, and
// CB_SHOWDROPDOWN calls it silently.
void hideList(Window* w, ComboData* d) {
  if (!d->dropped) return;
  // Cleared before the capture is released: ReleaseCapture brings WM_CAPTURECHANGED, whose handler
  // cancels any list that still counts as open.
  d->dropped = false;
  d->tracking = false;
  d->arrowPushed = false;
  d->thumbDragging = false;
  if (openCombo == w->handle) openCombo = nullptr;
  if (GetCapture() == w->handle) ReleaseCapture();
  HWND list = d->list;
  // Forgotten before it is destroyed, so nothing called on the way can reach a half-dead popup
  // through it.
  d->list = nullptr;
  DestroyWindow(list);
  if ((w = findWindow(w->handle))) invalidate(w, nullptr, true);
}

// The user opens the list: CBN_DROPDOWN comes before it shows.
void open(HWND combo) {
  // The parent may fill the list in this handler, or disable, open or destroy the combo box. That
  // is why the state is fetched and tested only afterwards.
  if (!notify(combo, CBN_DROPDOWN)) return;
  Window* w = findWindow(combo);
  ComboData* d = dataOf(w);
  if (d && !d->dropped && w->enabled()) showList(w, d);
}

// The user chooses `item` (or keeps the selection for -1) and the list closes.
void accept(HWND combo, int item) {
  Window* w = findWindow(combo);
  ComboData* d = dataOf(w);
  if (!d || !d->dropped) return;
  // Compared with the current selection, which arrow keys in the open list have already moved and
  // reported. Enter after them therefore sends no second CBN_SELCHANGE.
  bool changed = item >= 0 && item != d->selection;
  // Stored before the first notification, so a handler that asks for the selection gets the new
  // one.
  if (item >= 0) d->selection = item;
  if (!notify(combo, CBN_SELENDOK)) return;
  // The handler may have closed the list already; hideList then does nothing.
  if ((w = findWindow(combo)) && (d = dataOf(w))) hideList(w, d);
  if (!notify(combo, CBN_CLOSEUP)) return;
  if (changed) notify(combo, CBN_SELCHANGE);
}

// The list closes without a choice: the selection it opened with comes back.
void cancel(HWND combo) {
  Window* w = findWindow(combo);
  ComboData* d = dataOf(w);
  if (!d || !d->dropped) return;
  // Takes back the moves made by keyboard while the list was open. Highlighting by mouse never
  // changed the selection.
  d->selection = d->openSelection;
  if (!notify(combo, CBN_SELENDCANCEL)) return;
  if ((w = findWindow(combo)) && (d = dataOf(w))) hideList(w, d);
  notify(combo, CBN_CLOSEUP);
}

// ---- keyboard ------------------------------------------------------------------------------

// The target of a navigation key from `from`, or -2 for a key that does not navigate.
int navigate(const Window* w, const ComboData* d, WPARAM key, int from) {
  int last = count(d) - 1, page = rows(w, d);
  if (last < 0) return -1;
  switch (key) {
    case VK_DOWN:
    // With nothing selected, the step and page keys all start at the first item. Otherwise a move
    // stops at either end and does not wrap.
    case VK_RIGHT: return from < 0 ? 0 : std::min(last, from + 1);
    case VK_UP:
    case VK_LEFT: return from < 0 ? 0 : std::max(0, from - 1);
    case VK_HOME: return 0;
    case VK_END: return last;
    case VK_PRIOR: return from < 0 ? 0 : std::max(0, from - page);
    // A page is the number of visible rows: from item 3 with 6 rows to item 9, or to the last item
    // if that comes sooner.
    case VK_NEXT: return from < 0 ? 0 : std::min(last, from + page);
  }
  return -2;
}

// Lower-cases Latin and Russian letters of Windows-1251, where the two cases lie 32 apart: 0xC0
// becomes 0xE0. The letter at 0xA8 sits outside that run and has its own pair; other bytes stay as
// they are.
unsigned char foldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);  // А..Я
  if (c == 0xA8) return 0xB8;                                              // Ё
  return c;
}

bool startsWith(const std::string& text, std::string_view prefix) {
  // Keeps the loop inside the text; an empty prefix matches every item.
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (foldCase(static_cast<unsigned char>(text[i])) != foldCase(static_cast<unsigned char>(prefix[i]))) return false;
  return true;
}

// The first item after `start` (wrapping) that starts with `prefix`, or -1.
int findPrefix(const ComboData* d, int start, std::string_view prefix, bool exact) {
  int n = count(d);
  for (int step = 1; step <= n; ++step) {
    // A negative start begins at item 0. From 2 in a list of 5 the order is 3, 4, 0, 1, 2, so the
    // starting item is tried last and can still be found.
    int i = ((start < 0 ? -1 : start) + step) % n;
    // Equal length together with a matching prefix means the whole text matches, apart from case.
    if (startsWith(d->items[i], prefix) && (!exact || d->items[i].size() == prefix.size())) return i;
  }
  return -1;
}

// A move of the selection by the user.
void moveSelection(HWND combo, int target) {
  Window* w = findWindow(combo);
  ComboData* d = dataOf(w);
  // A negative target means that nothing was found or the list is empty. Staying on the same item
  // is no change and sends nothing.
  if (!d || target < 0 || target == d->selection) return;
  d->selection = target;
  if (d->dropped) {
    // Open: the highlight follows and each step reports a change.
    d->highlight = target;
    ensureVisible(w, d, target);
    invalidate(w, nullptr, true);
    notify(combo, CBN_SELCHANGE);
    return;
  }
  ensureVisible(w, d, target);
  invalidate(w, nullptr, true);
  // On a closed list a key both moves and confirms, so CBN_SELENDOK comes first, and CBN_SELCHANGE
  // only if the combo box outlived it.
  if (notify(combo, CBN_SELENDOK)) notify(combo, CBN_SELCHANGE);
}

// Returns true when the key was used; the others go on to the default handling.
bool onKeyDown(HWND combo, Window* w, ComboData* d, WPARAM key) {
  if (d->dropped) {
    switch (key) {
      case VK_RETURN:
      case VK_F4:
        accept(combo, d->highlight);
        return true;
      case VK_ESCAPE:
        cancel(combo);
        return true;
      case VK_TAB: {
        // Read before accept(), whose notifications can run other code in between.
        bool back = GetKeyState(VK_SHIFT) < 0;
        accept(combo, d->highlight);
        // While open, the combo box asks for all keys, so the dialog does not see Tab and has to
        // be told to move the focus.
        if (Window* again = findWindow(combo))
          if (Window* parent = findWindow(again->parent)) send(parent, WM_NEXTDLGCTL, back ? 1 : 0, 0);
        return true;
      }
    }
    // Moves start from the highlight, which the mouse may have left on another item than the
    // selected one.
    int target = navigate(w, d, key, d->highlight);
    if (target == -2) return false;
    moveSelection(combo, target);
    return true;
  }
  if (key == VK_F4) {
    open(combo);
    return true;
  }
  int target = navigate(w, d, key, d->selection);
  if (target == -2) return false;
  moveSelection(combo, target);
  return true;
}

void onChar(HWND combo, const ComboData* d, WPARAM character) {
  // Enter, Escape and Backspace also arrive as characters, below the space, and must not start a
  // search.
  if (character < 0x20 || count(d) == 0) return;
  char c = static_cast<char>(character);
  // The search begins after the current item, so typing the same letter again steps through the
  // items that start with it.
  int target = findPrefix(d, d->dropped ? d->highlight : d->selection, std::string_view(&c, 1), false);
  moveSelection(combo, target);
}

// ---- mouse ---------------------------------------------------------------------------------

POINT pointOf(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

void onScrollBarPress(Window* w, ComboData* d, POINT p) {
  ScrollParts parts = scrollParts(w, d);
  int visible = rows(w, d);
  // The arrows scroll by one item and the track by a page; a press on the thumb only starts a drag
  // and leaves the list where it is.
  if (PtInRect(&parts.up, p))
    d->topIndex -= 1;
  else if (PtInRect(&parts.down, p))
    d->topIndex += 1;
  else if (p.y < parts.thumb.top)
    d->topIndex -= visible;
  else if (p.y >= parts.thumb.bottom)
    d->topIndex += visible;
  else {
    d->thumbDragging = true;
    // Remembered so that the thumb does not jump to put its top under the pointer.
    d->thumbGrip = p.y - parts.thumb.top;
    return;
  }
  // The steps above may overshoot, for instance to -1 from the top; this brings topIndex back into
  // range.
  ensureVisible(w, d, -1);
  refreshList(w, d);
}

// The thumb follows the pointer; the list scrolls by whole items.
void dragThumb(Window* w, ComboData* d, POINT p) {
  ScrollParts parts = scrollParts(w, d);
  int hidden = count(d) - rows(w, d);
  if (parts.track <= 0 || hidden <= 0) return;
  // Where the thumb's top should be, measured from the start of the track and held within its
  // travel.
  int offset = std::clamp(static_cast<int>(p.y - d->thumbGrip - parts.up.bottom), 0, parts.track);
  // The reverse of the thumb position in scrollParts, rounded to the nearest item: offset 20 of 42
  // with 14 items hidden gives (280 + 21) / 42 = 7.
  int top = (offset * hidden + parts.track / 2) / parts.track;
  if (top == d->topIndex) return;
  d->topIndex = top;
  refreshList(w, d);
}

void onButtonDown(HWND combo, Window* w, ComboData* d, POINT p) {
  if (!d->dropped) {
    if (!d->focused) {
      SetFocus(combo);
      // The focus handlers may destroy the combo box or move the focus away again; in both cases
      // the list stays closed.
      if (!(w = findWindow(combo)) || !(d = dataOf(w)) || !d->focused) return;
    }
    open(combo);
    if ((w = findWindow(combo)) && (d = dataOf(w)) && d->dropped) {
      // Lets the user press on the field, drag into the list and release on an item to choose it
      // in one movement.
      d->tracking = true;
      d->arrowPushed = true;
      invalidate(w, nullptr, true);
    }
    return;
  }
  int item = itemAt(w, d, p);
  if (item >= 0) {
    // A press on an item only highlights it; the choice is made on release, which may be over
    // another item.
    d->tracking = true;
    d->highlight = item;
    refreshList(w, d);
    return;
  }
  RECT bar = scrollRect(w, d);
  // tracking stays false here, so the release after scrolling chooses nothing and the list remains
  // open.
  if (hasScrollBar(w, d) && PtInRect(&bar, p)) {
    onScrollBarPress(w, d, p);
    return;
  }
  // On the field, the arrow or anywhere else: the list closes without a choice.
  cancel(combo);
}

void onMouseMove(Window* w, ComboData* d, POINT p) {
  if (!d->dropped) return;
  if (d->thumbDragging) {
    dragThumb(w, d, p);
    return;
  }
  int item = itemAt(w, d, p);
  // Leaving the items keeps the last highlight, so Enter still has a row to accept.
  if (item >= 0 && item != d->highlight) {
    d->highlight = item;
    refreshList(w, d);
  }
}

void onButtonUp(HWND combo, Window* w, ComboData* d, POINT p) {
  d->thumbDragging = false;
  if (d->arrowPushed) {
    d->arrowPushed = false;
    invalidate(w, nullptr, true);
  }
  // A release counts only after a press that set tracking.
  if (!d->dropped || !d->tracking) return;
  d->tracking = false;
  int item = itemAt(w, d, p);
  // A release on an item chooses it; the release of the press that opened the list keeps
  // it open for a second click.
  if (item >= 0) accept(combo, item);
}

// ---- creation ------------------------------------------------------------------------------

// A drop-down list's window is its field; the created height is kept for the list.
void fitField(Window* w) {
  int height = fieldHeight(w);
  // Run again after a font change, since the field's height follows the font. The comparison
  // spares a move that would change nothing.
  if (w->clientHeight() != height) MoveWindow(w->handle, w->client.left, w->client.top, w->clientWidth(), height, TRUE);
}

LRESULT listMessage(HWND combo, Window* w, ComboData* d, UINT message, WPARAM wParam, LPARAM lParam) {
  int n = count(d);
  // Going through the signed pointer-sized type lets a caller's -1 arrive as -1.
  int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  auto textOf = [](LPARAM p) { return p ? std::string(reinterpret_cast<const char*>(p)) : std::string(); };
  switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      // CB_INSERTSTRING appends for -1 and for an index equal to the count; anything beyond that
      // is refused on the next line, before the list is touched.
      int at = message == CB_ADDSTRING || index < 0 || index > n ? n : index;
      if (message == CB_INSERTSTRING && index > n) return CB_ERR;
      d->items.insert(d->items.begin() + at, textOf(lParam));
      d->itemData.insert(d->itemData.begin() + at, 0);
      // Keeps the same item selected: inserting at 2 moves a selection of 3 to 4. No selection,
      // -1, stays as it is.
      if (d->selection >= at) ++d->selection;
      if (d->dropped) {
        if (d->highlight >= at) ++d->highlight;
        refreshList(w, d);
      }
      return at;
    }
    case CB_DELETESTRING:
      if (index < 0 || index >= n) return CB_ERR;
      d->items.erase(d->items.begin() + index);
      d->itemData.erase(d->itemData.begin() + index);
      // Deleting the selected item leaves nothing selected; deleting one before it moves the index
      // down with its item.
      if (d->selection == index)
        d->selection = -1;
      else if (d->selection > index)
        --d->selection;
      // The list is shorter now, so topIndex may have to come back.
      ensureVisible(w, d, -1);
      invalidate(w, nullptr, true);
      return count(d);
    case CB_RESETCONTENT:
      d->items.clear();
      d->itemData.clear();
      d->selection = d->highlight = -1;
      d->topIndex = 0;
      invalidate(w, nullptr, true);
      return CB_OKAY;
    case CB_SETCURSEL:
      if (index < 0 || index >= n) {
        // An index out of range, -1 included, clears the selection and returns CB_ERR, even when
        // clearing was what the caller wanted. No notification is sent for a change made by the
        // program.
        d->selection = -1;
        invalidate(w, nullptr, true);
        return CB_ERR;
      }
      d->selection = index;
      if (d->dropped) d->highlight = index;
      ensureVisible(w, d, index);
      invalidate(w, nullptr, true);
      return index;
    case CB_GETCURSEL:
      return d->selection;
    case CB_GETCOUNT:
      return n;
    case CB_GETLBTEXT:
      if (index < 0 || index >= n || !lParam) return CB_ERR;
      // No buffer size comes with this message: the caller must have room for the length from
      // CB_GETLBTEXTLEN plus the terminating zero.
      std::copy(d->items[index].begin(), d->items[index].end(), reinterpret_cast<char*>(lParam));
      reinterpret_cast<char*>(lParam)[d->items[index].size()] = '\0';
      return static_cast<LRESULT>(d->items[index].size());
    case CB_GETLBTEXTLEN:
      return index < 0 || index >= n ? CB_ERR : static_cast<LRESULT>(d->items[index].size());
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
      if (n == 0 || !lParam) return CB_ERR;
      // The index is the item before the first one tried, so -1 searches from the top.
      int found = findPrefix(d, index, reinterpret_cast<const char*>(lParam), message == CB_FINDSTRINGEXACT);
      if (found < 0) return CB_ERR;
      // Goes through CB_SETCURSEL so that highlight, scrolling and repainting follow as for any
      // selection, and the index is returned.
      if (message == CB_SELECTSTRING) return listMessage(combo, w, d, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
      return found;
    }
    case CB_GETITEMDATA:
      return index < 0 || index >= n ? CB_ERR : d->itemData[index];
    case CB_SETITEMDATA:
      if (index < 0 || index >= n) return CB_ERR;
      d->itemData[index] = lParam;
      return CB_OKAY;
    case CB_SHOWDROPDOWN:
      // The program's own open and close: no notification.
      if (wParam && !d->dropped && w->enabled())
        showList(w, d);
      else if (!wParam && d->dropped)
        hideList(w, d);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return d->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT list = listRect(w, d);
      POINT origin = clientOriginOnScreen(w);
      // Field and list together: a list at -80..0 above a 21-pixel field gives -80..21, which is
      // then moved to screen coordinates.
      RECT r{0, std::min<LONG>(0, list.top), w->clientWidth(), std::max<LONG>(fieldHeight(w), list.bottom)};
      OffsetRect(&r, origin.x, origin.y);
      *reinterpret_cast<RECT*>(lParam) = r;
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      // -1 asks for the height of the selection field instead of a list item.
      return index == -1 ? fieldHeight(w) : itemHeight(w);
    case CB_SETEXTENDEDUI:
      d->extendedUi = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return d->extendedUi ? TRUE : FALSE;
  }
  return DefWindowProcA(combo, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK comboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair only marks the popup as painted; paintList then draws straight into its pixels.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      Window* popup = findWindow(window);
      // The popup keeps a handle, not a pointer, so a combo box that is gone is simply not found.
      Window* combo = popup ? findWindow(reinterpret_cast<HWND>(popup->userData)) : nullptr;
      if (ComboData* d = dataOf(combo); d && d->dropped) paintList(combo, d);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Looking at the focused window is enough, because a combo box closes its list when it loses the
// focus. The list is cancelled, not accepted.
void closeDropList(HWND dialog) {
  HWND focus = GetFocus();
  Window* w = findWindow(focus);
  ComboData* d = dataOf(w);
  if (d && d->dropped && w->parent == dialog) cancel(focus);
}

LRESULT CALLBACK comboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = findWindow(window);
  if (message == WM_NCCREATE && w) w->extension = std::make_unique<ComboData>();
  ComboData* d = dataOf(w);
  if (!d) return DefWindowProcA(window, message, wParam, lParam);

  switch (message) {
    case WM_CREATE:
      // The height asked for at creation covers field and list, so it must be saved before
      // fitField changes the window.
      d->droppedHeight = reinterpret_cast<CREATESTRUCTA*>(lParam)->cy;
      fitField(w);
      return 0;
    case WM_DESTROY:
      if (openCombo == window) openCombo = nullptr;
      // The popup belongs to the top-level window and not to the combo box, so it has to be
      // destroyed here.
      if (d->list) DestroyWindow(d->list);
      d->list = nullptr;
      break;
    case WM_GETDLGCODE:
      // While the list is open, Enter, Escape and Tab must come here and not press a dialog button
      // or move the focus.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (d->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      fitField(w);
      if (lParam) invalidate(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintCombo(w, d);
      return 0;
    case WM_ENABLE:
      // The notifications in cancel() may destroy the combo box, so the window is looked up again
      // before it is repainted.
      if (!wParam && d->dropped) cancel(window);
      if ((w = findWindow(window))) invalidate(w, nullptr, true);
      return 0;
    case WM_CANCELMODE:
      if (d->dropped) cancel(window);
      return 0;
    case WM_CAPTURECHANGED:
      // Someone else took the mouse: the list cannot stay open.
      if (d->dropped && reinterpret_cast<HWND>(lParam) != window) cancel(window);
      return 0;

    case WM_SETFOCUS:
      d->focused = true;
      invalidate(w, nullptr, true);
      notify(window, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // The list closes while the combo box still counts as focused; the state is fetched again
      // afterwards because of the notifications sent on the way.
      if (d->dropped) cancel(window);
      if (!(w = findWindow(window)) || !(d = dataOf(w))) return 0;
      d->focused = false;
      invalidate(w, nullptr, true);
      notify(window, CBN_KILLFOCUS);
      return 0;

    case WM_KEYDOWN:
      if (onKeyDown(window, w, d, wParam)) return 0;
      break;
    case WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up open or close the list.
      if (wParam == VK_DOWN || wParam == VK_UP) {
        if (d->dropped)
          accept(window, d->highlight);
        else
          open(window);
        return 0;
      }
      break;
    case WM_CHAR:
      onChar(window, d, wParam);
      return 0;

    case WM_LBUTTONDOWN:
    // The second of two quick presses can arrive as a double click and has to work like any other
    // press.
    case WM_LBUTTONDBLCLK:
      onButtonDown(window, w, d, pointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      onMouseMove(w, d, pointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      onButtonUp(window, w, d, pointOf(lParam));
      return 0;
  }
  // The range takes in all the combo box messages handled above; numbers in it that listMessage
  // does not know still reach the default handling.
  if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT) return listMessage(window, w, d, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace win32
