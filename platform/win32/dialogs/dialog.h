// The dialog manager's internals, for the controls and the tests of platform/win32/dialogs/.
//
// Usage:
//   registerDialogClasses();                             // once, before the first dialog
//   HWND d = createDialog(instance, tpl, owner, proc, 0); // made, WM_INITDIALOG sent, shown
//   DialogData* data = dialogData(d);                   // null for any other window
//   ... data->ended, data->result once the procedure called EndDialog
//   RECT px = dialogUnitsToPixels(dlu, dialogBaseUnits(data->font));
// DialogBoxParamA is createDialog plus the modal loop: IsDialogMessageA first, then
// dispatch, until EndDialog; WM_ENTERIDLE to the owner when the queue runs dry.
//
// A dialog is a top-level window of the class "#32770" whose procedure is the dialog
// manager's default processing; the program's dialog procedure is asked first for every
// message. Controls are child windows of the classes "BUTTON", "STATIC" and "COMBOBOX";
// each keeps its state in its window's extension and paints with control_paint.h.
#pragma once

#include <functional>
#include <optional>

#include "platform/dialog_template.h"
#include "platform/win32/windows_internal.h"

namespace win32 {

struct DialogData : WindowExtension {
  DLGPROC proc = nullptr;
  LPARAM initParam = 0;
  HFONT font = nullptr;
  int baseX = 0;  // pixels per 4 horizontal dialog units
  int baseY = 0;  // pixels per 8 vertical dialog units
  HWND savedFocus = nullptr;
  int defaultId = 0;  // DM_SETDEFID; 0 = none
  bool ended = false;
  INT_PTR result = 0;
};

// The dialog record of a dialog window, or null for any other window.
DialogData* dialogData(HWND dialog);

// Base units of a font: the average width of the 52 Latin letters (rounded) and tmHeight.
SIZE dialogBaseUnits(HFONT font);
// Dialog units to pixels with the given base units, each value on its own.
RECT dialogUnitsToPixels(RECT dlu, SIZE baseUnits);

// Creates the dialog of `dialog` with its controls, sends WM_INITDIALOG, sets the focus and
// shows it: everything DialogBoxParamA does before its loop. Null when it cannot be made or
// when EndDialog was called during WM_INITDIALOG (the dialog is then already destroyed).
HWND createDialog(HINSTANCE instance, const DLGTEMPLATEDATA* dialog, HWND owner, DLGPROC proc, LPARAM initParam);

// Registers the dialog and control classes once.
void registerDialogClasses();

// Called each time a modal dialog loop has no message left, before it waits (test hook).
void setModalIdleHook(std::function<void(HWND dialog)> hook);

// Controls.
// WM_SETFONT (kept, repainted when asked), WM_GETFONT and WM_SETTEXT (stored, repainted) as
// a control showing its text in its font answers them; nothing for any other message.
std::optional<LRESULT> fontAndTextMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The outer size that gives a top-level window a width x height client area inside the
// frame the window system put round it (a window manager's, or none).
SIZE outerSizeWithFrame(HWND window, int width, int height);
LRESULT CALLBACK comboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The open list of a drop-down combo box: a popup window of its own, over everything.
inline constexpr char kComboListClass[] = "ComboLBox";
LRESULT CALLBACK comboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Closes the focus control's list when one is open (a click elsewhere in the dialog).
void closeDropList(HWND dialog);

}  // namespace win32
