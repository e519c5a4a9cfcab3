// The dialog keyboard: Tab and the arrows move the focus, Enter and Escape command.
#include <string>

#include "platform/win32/dialogs/dialog.h"

namespace win32 {
namespace {

// The dialog's direct child that holds `window`, or null.
Window* childOfDialog(HWND dialog, HWND window) {
  // A window that is not a child ends the climb, so a popup does not count as inside the dialog
  // that owns it.
  for (Window* w = findWindow(window); w && w->isChild(); w = findWindow(w->parent))
    if (w->parent == dialog) return w;
  return nullptr;
}

bool isInDialog(HWND dialog, HWND window) { return window == dialog || childOfDialog(dialog, window) != nullptr; }

// Null counts as unable, so a findWindow result can be passed in unchecked.
bool canTakeFocus(const Window* w) { return w && w->visible() && w->enabled(); }

// The position in `children` is the order that Tab, groups and mnemonics follow; -1 when `child`
// is not a direct child.
int indexOf(const Window* dialog, HWND child) {
  for (size_t i = 0; i < dialog->children.size(); ++i)
    if (dialog->children[i] == child) return static_cast<int>(i);
  return -1;
}

// The dialog's first control starts a group too.
bool startsGroup(const Window* dialog, int index) {
  // This also ends the backward scan in GetNextDlgGroupItem before its index can fall below 0.
  if (index == 0) return true;
  Window* w = findWindow(dialog->children[index]);
  return w && (w->style & WS_GROUP);
}

// Asks the window which keys it wants for itself. `msg` is the message being decided on, or null
// for a general question; with no window the answer is 0, so the dialog keeps every key.
LRESULT dialogCode(HWND control, WPARAM key, MSG* msg) {
  return control ? SendMessageA(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)) : 0;
}

// A disabled control only beeps. A missing one still commands, with a null handle, so Escape
// reaches the procedure as IDCANCEL even in a dialog without such a button.
void command(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control && !IsWindowEnabled(control)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void onEnter(HWND dialog, HWND focus) {
  LRESULT code = dialogCode(focus, VK_RETURN, nullptr);
  // A focused push button answers Enter itself, ahead of the dialog's default id.
  if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    command(dialog, GetDlgCtrlID(focus));
    return;
  }
  LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  command(dialog, HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK);
}

void onArrow(HWND dialog, HWND focus, bool previous) {
  // The search comes back to the focus control when nothing else in its group can take the focus.
  HWND next = GetNextDlgGroupItem(dialog, focus, previous ? TRUE : FALSE);
  if (!next || next == focus) return;
  // Navigation stops at a static control: group boxes and labels take no focus.
  if (dialogCode(next, 0, nullptr) & DLGC_STATIC) return;
  SetFocus(next);
  Window* w = findWindow(next);
  // The low style bits mean a button type only for buttons, so the dialog code must confirm it.
  // The click makes the arrows select the radio button as well as focus it.
  if (w && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && (dialogCode(next, 0, nullptr) & DLGC_RADIOBUTTON))
    SendMessageA(next, BM_CLICK, 0, 0);
}

unsigned char foldCase(unsigned char c) {
  // In code page 1251 the capitals 0xC0 to 0xDF lie 32 below their small letters, as in ASCII;
  // 0xA8 is the exception, its small letter being 0xB8.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) return static_cast<unsigned char>(c + 32);
  return c == 0xA8 ? 0xB8 : c;
}

// The character after a single '&' in a label ("&&" shows one '&'), or 0.
unsigned char mnemonicOf(const std::string& text) {
  // The bound leaves a closing '&' without effect. In "A&&B&c" the pair is skipped and 'c' is
  // returned.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') {
      if (text[i + 1] != '&') return foldCase(static_cast<unsigned char>(text[i + 1]));
      ++i;
    }
  return 0;
}

// A label's mnemonic: a button is clicked, a static text moves the focus to the control
// after it. Searched from the control after the focus, wrapping. False when none matches.
bool onMnemonic(HWND dialog, HWND focus, WPARAM character) {
  Window* d = findWindow(dialog);
  unsigned char wanted = foldCase(static_cast<unsigned char>(character));
  // Refusing control characters and the space also keeps out 0, which mnemonicOf returns for a
  // label without a mnemonic and which would match all of those.
  if (!d || d->children.empty() || wanted <= ' ') return false;
  int count = static_cast<int>(d->children.size());
  Window* from = focus ? childOfDialog(dialog, focus) : nullptr;
  // With -1 the first step lands on child 0. From index 2 of 4 children the order is 3, 0, 1, 2,
  // so the focus control itself comes last.
  int start = from ? indexOf(d, from->handle) : -1;
  for (int step = 1; step <= count; ++step) {
    Window* c = findWindow(d->children[(start + step) % count]);
    if (!canTakeFocus(c) || mnemonicOf(c->text) != wanted) continue;
    LRESULT code = dialogCode(c->handle, 0, nullptr);
    if (code & DLGC_STATIC) {
      int at = indexOf(d, c->handle);
      // This search does not wrap: a label serves only controls that come after it.
      for (int next = at + 1; next < count; ++next)
        if (Window* target = findWindow(d->children[next]); canTakeFocus(target) &&
                                                            !(dialogCode(target->handle, 0, nullptr) & DLGC_STATIC)) {
          SetFocus(target->handle);
          return true;
        }
      // The label matched, so the key is used up even though no control took the focus.
      return true;
    }
    if (code & DLGC_BUTTON) {
      // A push button is clicked without taking the focus; other buttons get it before the click.
      if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(c->handle);
      SendMessageA(c->handle, BM_CLICK, 0, 0);
      return true;
    }
    SetFocus(c->handle);
    return true;
  }
  return false;
}

}  // namespace
}  // namespace win32

using namespace win32;

// TRUE means the message was used for navigation or dispatched here, so the caller must not
// dispatch it again. FALSE leaves a message for a window outside the dialog to the caller.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !findWindow(dialog) || !isInDialog(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    if (!isInDialog(dialog, focus)) focus = nullptr;
    Window* focusChild = focus ? childOfDialog(dialog, focus) : nullptr;
    // The focus may lie deeper than a direct child. Navigation starts from the direct child
    // holding it, while the dialog code is asked of the focus window itself.
    HWND control = focusChild ? focusChild->handle : nullptr;
    LRESULT code = dialogCode(focus, msg->wParam, msg);
    bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
    switch (msg->wParam) {
      case VK_TAB:
        // Leaving the switch leads to the dispatch at the end, which gives the key to the control.
        if (wantsAll || (code & DLGC_WANTTAB)) break;
        if (HWND next = GetNextDlgTabItem(dialog, control, GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE)) SetFocus(next);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (wantsAll || (code & DLGC_WANTARROWS) || !control) break;
        onArrow(dialog, control, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        return TRUE;
      case VK_RETURN:
        if (wantsAll) break;
        onEnter(dialog, focus);
        return TRUE;
      case VK_ESCAPE:
        if (wantsAll) break;
        command(dialog, IDCANCEL);
        return TRUE;
    }
  } else if (msg->message == WM_CHAR || msg->message == WM_SYSCHAR) {
    // Letters go to a control that wants characters; otherwise, and with Alt, they are
    // mnemonics.
    HWND focus = GetFocus();
    if (!isInDialog(dialog, focus)) focus = nullptr;
    bool wantsChars = (dialogCode(focus, msg->wParam, msg) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) != 0;
    // A character that matches no mnemonic is dispatched like any other message.
    if ((msg->message == WM_SYSCHAR || !wantsChars) && onMnemonic(dialog, focus, msg->wParam)) return TRUE;
  }
  // This turns a key press into the WM_CHAR that mnemonics rely on; keys used above return earlier
  // and yield no character.
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = findWindow(dialog);
  if (!d || d->children.empty()) return nullptr;
  int count = static_cast<int>(d->children.size());
  Window* from = control ? childOfDialog(dialog, control) : nullptr;
  // Without a control the start is chosen so that the first step reaches child 0 going forward and
  // the last child going back.
  int start = from ? indexOf(d, from->handle) : (previous ? 0 : count - 1);
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added `count`: back from 0
    // of 5 gives -1, then 4.
    int i = ((previous ? start - step : start + step) % count + count) % count;
    Window* c = findWindow(d->children[i]);
    if (canTakeFocus(c) && (c->style & WS_TABSTOP)) return c->handle;
  }
  return from ? from->handle : nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = findWindow(dialog);
  if (!d || d->children.empty()) return nullptr;
  int count = static_cast<int>(d->children.size());
  Window* from = control ? childOfDialog(dialog, control) : nullptr;
  // Without a control the search works on the first group and begins after its first member.
  int index = from ? indexOf(d, from->handle) : 0;
  int first = index;
  while (!startsGroup(d, first)) --first;
  int last = index;
  while (last + 1 < count && !startsGroup(d, last + 1)) ++last;
  int size = last - first + 1;
  for (int step = 1; step <= size; ++step) {
    // Steps wrap inside the group: in children 3 to 5, going back from 3 gives offset -1, then 2,
    // which is child 5. The last step returns to the start.
    int offset = ((index - first) + (previous ? -step : step)) % size;
    if (offset < 0) offset += size;
    Window* c = findWindow(d->children[first + offset]);
    if (canTakeFocus(c)) return c->handle;
  }
  return from ? from->handle : nullptr;
}
