// Dialog boxes: creation from a template, the default dialog processing and the modal loop.
#include <memory>

#include "platform/win32/dialogs/dialog.h"

namespace win32 {
namespace {

constexpr char kDialogClass[] = "#32770";
constexpr UINT kCtlColorFirst = 0x0132;  // WM_CTLCOLORMSGBOX
constexpr UINT kCtlColorLast = WM_CTLCOLORSTATIC;

// The function is allocated once and not freed, so it stays usable while other statics are
// destroyed at exit. It is empty until setModalIdleHook fills it.
std::function<void(HWND)>& idleHook() {
  static auto* hook = new std::function<void(HWND)>;
  return *hook;
}

// 64-bit product, rounded to nearest with halves away from zero.
int mulDiv(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  // Adding the denominator to twice the magnitude does the rounding: for -3 * 6 / 4 this is 36 + 4
  // = 40, then 40 / 8 = 5, so the result is -5. The denominator must be positive; callers pass 4,
  // 8 or 72.
  long long twice = 2 * (product < 0 ? -product : product) + denominator;
  long long magnitude = twice / (2LL * denominator);
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

// Climbs the parent chain and stops at the first window that is not a child, so a popup owned by
// the dialog does not count. Nor is a window its own descendant.
bool isDescendantOf(HWND window, HWND ancestor) {
  for (Window* w = findWindow(window); w && w->isChild(); w = findWindow(w->parent))
    if (w->parent == ancestor) return true;
  return false;
}

// Focus already inside the dialog is left alone. Otherwise the control remembered at deactivation
// gets it, or the first tab stop if that control has since been destroyed, disabled or hidden.
void restoreFocus(HWND dialog, DialogData* data) {
  HWND focus = GetFocus();
  if (focus && isDescendantOf(focus, dialog)) return;
  HWND target = nullptr;
  if (data && IsWindow(data->savedFocus) && isDescendantOf(data->savedFocus, dialog) &&
      IsWindowEnabled(data->savedFocus) && IsWindowVisible(data->savedFocus))
    target = data->savedFocus;
  if (!target) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (target) SetFocus(target);
}

LRESULT defaultDialogProcessing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogData* data = dialogData(dialog);
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(dialog, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_3DFACE));
      return 1;
    }
    // Nothing is destroyed here: the posted WM_COMMAND lets the dialog procedure decide, just as
    // if the button had been pressed. Its lParam is null when the dialog has no cancel button.
    case WM_CLOSE: {
      // Closing is cancelling, unless cancelling is disabled.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel))
        MessageBeep(0);
      else
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    // The empty BeginPaint and EndPaint pair validates the update region; without it WM_PAINT
    // would keep coming back.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      restoreFocus(dialog, data);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (data && focus && isDescendantOf(focus, dialog)) data->savedFocus = focus;
      } else {
        restoreFocus(dialog, data);
      }
      return 0;
    case WM_LBUTTONDOWN:
      closeDropList(dialog);
      return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_NEXTDLGCTL: {
      // A nonzero lParam means wParam is the window to focus. Otherwise wParam is a direction:
      // zero for the next tab stop, nonzero for the previous one.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case DM_GETDEFID:
      return data && data->defaultId ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(data->defaultId), DC_HASDEFID)) : 0;
    case DM_SETDEFID:
      if (data) {
        // The old default is looked up before the id is overwritten, so that both buttons are
        // redrawn and only the new one can show as default.
        HWND before = data->defaultId ? GetDlgItem(dialog, data->defaultId) : nullptr;
        data->defaultId = static_cast<int>(wParam);
        for (HWND button : {before, GetDlgItem(dialog, data->defaultId)})
          if (Window* b = findWindow(button)) invalidate(b, nullptr, true);
      }
      return TRUE;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(data ? data->font : nullptr);
    case WM_SETFONT:
      return 0;
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

LRESULT CALLBACK dialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* data = static_cast<std::unique_ptr<DialogData>*>(create->lpCreateParams);
    // buildDialog passes the address of its unique_ptr, and ownership moves to the window here.
    // Until this has happened dialogData answers null, so earlier messages bypass the dialog
    // procedure.
    if (Window* w = findWindow(dialog); w && data && *data) w->extension = std::move(*data);
    return DefWindowProcA(dialog, message, wParam, lParam);
  }
  DialogData* data = dialogData(dialog);
  if (data && data->proc) {
    INT_PTR handled = data->proc(dialog, message, wParam, lParam);
    // The procedure may have destroyed the dialog and its data with it, so the handle is looked up
    // again and `data` is not used past this point.
    if (!findWindow(dialog)) return 0;
    // For these messages the procedure's value is itself the answer: the focus choice for
    // WM_INITDIALOG, a brush for the colour messages. For others it only tells handled from
    // unhandled.
    if (message == WM_INITDIALOG || (message >= kCtlColorFirst && message <= kCtlColorLast)) return handled;
    if (handled) return 0;
  }
  if (message == WM_INITDIALOG) return 0;
  return defaultDialogProcessing(dialog, message, wParam, lParam);
}

// Outer size of a top-level window whose client area is width x height.
SIZE outerSizeFor(DWORD style, DWORD exStyle, int width, int height) {
  int border = 0;
  if (style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = GetSystemMetrics(SM_CXBORDER);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
  // nonzero test would give a merely bordered window a caption.
  int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  return SIZE{width + 2 * border, height + 2 * border + caption};
}

}  // namespace

SIZE outerSizeWithFrame(HWND window, int width, int height) {
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // Outer minus client size is what the frame takes. A window of 210 x 130 with a client area of
  // 200 x 100 needs 310 x 180 to hold 300 x 150.
  return SIZE{(outer.right - outer.left) - client.right + width, (outer.bottom - outer.top) - client.bottom + height};
}

namespace {

// DS_CENTER: centred on the primary display; otherwise the template's position, relative to
// the owner's client area or the screen.
POINT dialogPosition(const DLGTEMPLATEDATA* tpl, HWND owner, RECT client, SIZE outer) {
  if (tpl->style & DS_CENTER) {
    int x = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
    // A dialog larger than the screen would get a negative origin; clamping to 0 keeps its top
    // left corner reachable.
    return POINT{x < 0 ? 0 : x, y < 0 ? 0 : y};
  }
  POINT origin{client.left, client.top};
  if (owner) ClientToScreen(owner, &origin);
  return origin;
}

// Takes the first child, in creation order, that can be tabbed to. If there is none, the first
// child is returned even if disabled or hidden, and null only for a dialog without controls.
HWND firstDefaultFocus(Window* dialog) {
  for (HWND child : dialog->children) {
    Window* c = findWindow(child);
    if (c && c->visible() && c->enabled() && (c->style & WS_TABSTOP)) return child;
  }
  return dialog->children.empty() ? nullptr : dialog->children.front();
}

// Creation, WM_INITDIALOG and showing. `endedEarly` tells EndDialog during WM_INITDIALOG.
HWND buildDialog(HINSTANCE instance, const DLGTEMPLATEDATA* tpl, HWND owner, DLGPROC proc, LPARAM initParam,
                 bool* endedEarly, INT_PTR* earlyResult) {
  *endedEarly = false;
  if (!tpl) return nullptr;
  registerDialogClasses();

  HFONT font = nullptr;
  // Points become pixels at 96 per inch: 9 points give 12, passed on as -12, the sign that asks
  // for character height rather than cell height.
  if (tpl->style & DS_SETFONT)
    font = createFont(tpl->typeface ? tpl->typeface : "", -mulDiv(tpl->pointSize, 96, 72), false, true);
  if (!font) font = systemFont();
  SIZE base = dialogBaseUnits(font);
  if (base.cx <= 0 || base.cy <= 0) return nullptr;
  RECT client = dialogUnitsToPixels(RECT{tpl->x, tpl->y, tpl->x + tpl->cx, tpl->y + tpl->cy}, base);
  int clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;

  // The dialog stays hidden until its controls exist and WM_INITDIALOG has run. It is created
  // top-level even if the template asks for a child.
  DWORD style = tpl->style & ~WS_VISIBLE & ~WS_CHILD;
  DWORD exStyle = tpl->exStyle | ((tpl->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  SIZE outer = outerSizeFor(style, exStyle, clientWidth, clientHeight);
  POINT position = dialogPosition(tpl, owner, client, outer);

  auto data = std::make_unique<DialogData>();
  data->proc = proc;
  data->initParam = initParam;
  data->font = font;
  data->baseX = base.cx;
  data->baseY = base.cy;
  HWND dialog = CreateWindowExA(exStyle, kDialogClass, tpl->caption ? tpl->caption : "", style, position.x,
                                position.y, outer.cx, outer.cy, owner, nullptr, instance, &data);
  if (!dialog || !dialogData(dialog)) {
    if (dialog) DestroyWindow(dialog);
    return nullptr;
  }

  // Should the window system frame the window differently, the client area still gets the
  // template's size.
  if (SIZE actual = outerSizeWithFrame(dialog, clientWidth, clientHeight); actual.cx != outer.cx || actual.cy != outer.cy) {
    // Centring depends on the outer size, so the position is worked out again along with it.
    position = dialogPosition(tpl, owner, client, actual);
    SetWindowPos(dialog, nullptr, position.x, position.y, actual.cx, actual.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (int i = 0; i < tpl->itemCount; ++i) {
    const DLGITEMTEMPLATEDATA& item = tpl->items[i];
    RECT r = dialogUnitsToPixels(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, base);
    HWND control = CreateWindowExA(item.exStyle, item.className, item.text ? item.text : "", item.style | WS_CHILD,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance, nullptr);
    // One control that cannot be created fails the whole dialog; destroying it takes the controls
    // already made with it.
    if (!control) {
      DestroyWindow(dialog);
      return nullptr;
    }
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // An id of 0 stands for no default, so the first default push button in template order wins.
    if (dialogData(dialog)->defaultId == 0 && std::string_view(item.className) == "BUTTON" &&
        (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      dialogData(dialog)->defaultId = item.id;
  }

  // The default focus is chosen before WM_INITDIALOG can change any style.
  Window* w = findWindow(dialog);
  HWND focus = firstDefaultFocus(w);
  LRESULT setDefaultFocus =
      SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), dialogData(dialog)->initParam);
  // WM_INITDIALOG runs the caller's code, which may have destroyed the dialog, so pointers
  // obtained before it must not be used from here on.
  DialogData* after = dialogData(dialog);
  if (!after) return nullptr;
  if (after->ended) {
    *endedEarly = true;
    *earlyResult = after->result;
    // The result is copied out first, because destroying the window frees the data that holds it.
    DestroyWindow(dialog);
    return nullptr;
  }
  // A nonzero answer accepts the proposed focus; zero means the procedure has set its own. The
  // control may have been destroyed meanwhile, hence the check.
  if (setDefaultFocus && IsWindow(focus)) SetFocus(focus);
  ShowWindow(dialog, SW_SHOW);
  if (!IsWindow(dialog)) return nullptr;
  UpdateWindow(dialog);
  return dialog;
}

}  // namespace

DialogData* dialogData(HWND dialog) {
  Window* w = findWindow(dialog);
  // The cast gives null for a window that carries no dialog data, so callers also use this to ask
  // whether a handle is still a live dialog.
  return w ? dynamic_cast<DialogData*>(w->extension.get()) : nullptr;
}

SIZE dialogBaseUnits(HFONT font) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent = textExtent(font, kLetters);
  TEXTMETRICA metrics = fontMetrics(font);
  // The average width of the 52 letters, rounded to nearest: an extent of 338 gives 338 / 26 = 13,
  // then (13 + 1) / 2 = 7 for an average of 6.5.
  return SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

RECT dialogUnitsToPixels(RECT dlu, SIZE base) {
  int left = mulDiv(dlu.left, base.cx, 4), top = mulDiv(dlu.top, base.cy, 8);
  // The size is scaled apart from the position, so controls of equal size stay equal wherever they
  // stand. With a base width of 7, edges 1 and 3 become 2 and 2 + 4 = 6.
  return RECT{left, top, left + mulDiv(dlu.right - dlu.left, base.cx, 4), top + mulDiv(dlu.bottom - dlu.top, base.cy, 8)};
}

HWND createDialog(HINSTANCE instance, const DLGTEMPLATEDATA* dialog, HWND owner, DLGPROC proc, LPARAM initParam) {
  bool endedEarly = false;
  INT_PTR result = 0;
  // The early result is dropped: a dialog ended during WM_INITDIALOG returns null here, the same
  // as one that could not be created.
  return buildDialog(instance, dialog, owner, proc, initParam, &endedEarly, &result);
}

void registerDialogClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  struct {
    const char* name;
    WNDPROC proc;
  } classes[] = {
      {kDialogClass, dialogWindowProc}, {"BUTTON", buttonProc}, {"STATIC", staticProc}, {"COMBOBOX", comboProc}, {kComboListClass, comboListProc}};
  for (auto& c : classes) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = c.proc;
    wc.hCursor = arrow;
    wc.lpszClassName = c.name;
    registerSystemClass(wc);
  }
}

void setModalIdleHook(std::function<void(HWND dialog)> hook) { idleHook() = std::move(hook); }

}  // namespace win32

using namespace win32;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam) {
  if (owner && !IsWindow(owner)) return 0;
  const DLGTEMPLATEDATA* tpl = FindDialogTemplate(templateName);
  if (!tpl) return -1;
  bool endedEarly = false;
  INT_PTR result = -1;
  HWND dialog = buildDialog(instance, tpl, owner, dialogProc, initParam, &endedEarly, &result);
  if (!dialog) return endedEarly ? result : -1;

  // The owner is disabled only once the dialog exists, and enabled again only if it was enabled
  // before, so nested dialogs leave an already disabled owner as it was.
  bool ownerDisabled = owner && IsWindowEnabled(owner);
  if (ownerDisabled) EnableWindow(owner, FALSE);
  DWORD style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  for (;;) {
    // Looked up on each pass, since any message, idle notice or hook call below may have destroyed
    // the dialog.
    DialogData* data = dialogData(dialog);
    if (!data) break;  // destroyed behind the loop's back
    if (data->ended) {
      result = data->result;
      break;
    }
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit belongs to the outer loop: hand it back and give up.
        PostQuitMessage(static_cast<int>(msg.wParam));
        result = 0;
        break;
      }
      // Keyboard navigation such as Tab and Enter is tried first; only messages it leaves are
      // translated and dispatched.
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      continue;
    }
    if (owner && !(style & DS_NOIDLEMSG)) SendMessageA(owner, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(dialog));
    if (idleHook()) {
      idleHook()(dialog);
      // The hook may have ended the dialog, destroyed it, or queued a quit or a message. Each of
      // these goes back to the top of the loop instead of waiting for input.
      if (!dialogData(dialog) || dialogData(dialog)->ended || quitPending()) continue;
      MSG probe;
      if (PeekMessageA(&probe, nullptr, 0, 0, PM_NOREMOVE)) continue;
    }
    // Nothing can ever arrive (a headless host with nothing scripted): the dialog cannot
    // be answered, so it ends as one that could not be shown.
    if (!waitForInput(100)) break;
  }
  // The owner is enabled before the dialog goes, so that activation can return to it rather than
  // to some other window.
  if (ownerDisabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

// Only marks the dialog. The modal loop sees the flag on its next pass and destroys the window, so
// the calling handler runs to its end first. A second call replaces the result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  DialogData* data = dialogData(dialog);
  if (!data) return FALSE;
  data->ended = true;
  data->result = result;
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  Window* w = findWindow(dialog);
  if (!w) return nullptr;
  for (HWND child : w->children) {
    Window* c = findWindow(child);
    // Ids are compared by their low 16 bits, so -1 finds a control with id 65535. Only direct
    // children are searched, and the first of several with the same id is returned.
    if (c && static_cast<WORD>(c->id) == static_cast<WORD>(id)) return child;
  }
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
  Window* w = findWindow(control);
  return w && w->isChild() ? w->id : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  // A missing control answers 0, which the caller cannot tell from a control that answered 0.
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  DialogData* data = dialogData(dialog);
  if (!data || !rect) return FALSE;
  // Uses the base units stored at creation. Each edge is scaled by itself here: with a base width
  // of 7, edges 1 and 3 become 2 and 5.
  SIZE base{data->baseX, data->baseY};
  *rect = RECT{mulDiv(rect->left, base.cx, 4), mulDiv(rect->top, base.cy, 8), mulDiv(rect->right, base.cx, 4),
               mulDiv(rect->bottom, base.cy, 8)};
  return TRUE;
}
