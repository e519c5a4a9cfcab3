// What the controls that show a text in their font answer alike.
#include "platform/win32/dialogs/dialog.h"

namespace win32 {

std::optional<LRESULT> fontAndTextMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) invalidate(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_SETTEXT: {
      HWND window = w->handle;
      LRESULT stored = DefWindowProcA(window, message, wParam, lParam);
      // Found again: storing the text may have ended the window.
      if (Window* again = findWindow(window)) invalidate(again, nullptr, true);
      return stored;
    }
  }
  return std::nullopt;
}

}  // namespace win32
