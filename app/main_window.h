// The program's one window: its class, creation, message loop and window procedure.
//
//     RunMainWindow(instance)   after the setup dialog ended with "Запуск"; returns when the
//                               loop has taken WM_QUIT, or at once when the class or the
//                               window cannot be made (after a message box).
//     OpenMainWindow(instance)  the class registered, the window made as LaunchSettings
//                               ask, shown and focused; null after a message box.
//     RunMessageLoop()          at most one message, then one frame, until WM_QUIT.
//     RouteWindowMessage(...)   what every message but creation, closing and destruction
//                               does: the window procedure's routing, which tests that
//                               make windows of their own call as well.
#pragma once

#include "platform/winuser.h"

void RunMainWindow(HINSTANCE instance);
HWND OpenMainWindow(HINSTANCE instance);
void RunMessageLoop();
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Size, activation, paint and application activation go to the rendering core's window
// events, input to its capture; what the capture does not consume, to DefWindowProcA.
LRESULT RouteWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The program's error box: no owner, caption "Ошибка", the error icon, one OK button.
void ShowErrorBox(const char* text);
