// Window events of the rendering core: activation, painting, size changes and application
// activation. Windowed, a new client size or desktop depth rebuilds the rendering context;
// full screen, only application activation acts.
#pragma once

#include "platform/winuser.h"

void OnActivate(WPARAM wParam);
void OnPaint();
void OnSize(WPARAM wParam, LPARAM lParam);
// WM_ACTIVATEAPP, whatever the state of the context.
void OnActivateApp(WPARAM wParam);
