// Keyboard and mouse capture, and the camera control that uses it once per rendered frame.
//
//     HandleInputMessage(window, message, wParam, lParam)  from the window procedure:
//         1 when the message was consumed (keys and mouse), 0 to pass it on.
//     ApplyCameraInput()  from the frame loop, once per rendered frame.
#pragma once

#include "platform/winuser.h"

struct InputStateRecord {
  int keys[256];
  int mouseDeltaX, mouseDeltaY, lastMouseX, lastMouseY;
};

// Keys and motion are cleared by every set-up of the rendering context; the reference mouse
// sample (-1 until the first sample) outlives it.
extern InputStateRecord InputState;

int HandleInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ApplyCameraInput();
