// The program's one window: its class, creation, message loop and window procedure.
//
//     RunMainWindow(instance)   after the setup dialog ended with "Запуск"; returns when the
//                               loop has taken WM_QUIT, or at once when the class or the
//                               window cannot be made (after a message box).
#pragma once

#include "platform/winuser.h"

void RunMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The program's error box: no owner, caption "Ошибка", the error icon, one OK button.
void ShowErrorBox(const char* text);
