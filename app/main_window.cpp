// The main window. Every message either goes to the rendering core or to the default
// handling; the loop takes at most one message between two frames and never waits.
#include "app/main_window.h"

#include "app/launch_settings.h"
#include "devices/device_catalogue.h"
#include "diag/error_log.h"
#include "platform/cp1251.h"
#include "rm/frame_loop.h"
#include "rm/input.h"
#include "rm/render_context.h"
#include "rm/window_events.h"

void ShowErrorBox(const char* text) { MessageBoxA(nullptr, text, CP1251("Ошибка"), MB_OK | MB_ICONERROR); }

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // WM_CREATE arrives while CreateWindowExA is still running. SendMessageA is synchronous, so
      // on failure the WM_CLOSE and WM_DESTROY cases below have run, teardown included, before
      // this case returns.
      if (!SetUpRenderContext(window, LaunchSettings.fullScreen, LaunchSettings.deviceIndex, LaunchSettings.modeIndex))
        SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_DESTROY: {
      TearDownRenderContext();
      const char* lastMessage = CloseLog();
      // The box comes before PostQuitMessage because a pending WM_QUIT would end the message box's
      // own modal loop at once.
      if (lastMessage) ShowErrorBox(lastMessage);
      PostQuitMessage(0);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
  }
  return RouteWindowMessage(window, message, wParam, lParam);
}

LRESULT RouteWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      OnSize(wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ACTIVATEAPP:
      OnActivateApp(wParam);
      return 0;
  }
  // A result of 1 means the input capture consumed the message; anything else still gets the
  // default handling.
  if (HandleInputMessage(window, message, wParam, lParam) == 1) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

void RunMainWindow(HINSTANCE instance) {
  if (OpenMainWindow(instance)) RunMessageLoop();
}

HWND OpenMainWindow(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = nullptr;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = "D3DRM WinClass";
  if (!RegisterClassA(&windowClass)) {
    ShowErrorBox(CP1251("Ошибка регистрации класса окна."));
    return nullptr;
  }

  DWORD style;
  int width, height;
  if (LaunchSettings.fullScreen == 1) {
    // The dialog launches only a filled device and mode; never read outside the catalogue.
    int device = LaunchSettings.deviceIndex;
    // The order of the tests matters: device is checked at both ends before it indexes the
    // catalogue for modeCount. A device with modeCount 0 fails for modeIndex 0 too, since 0 >= 0.
    if (device < 0 || device >= DeviceCatalogue.deviceCount || LaunchSettings.modeIndex < 0 ||
        LaunchSettings.modeIndex >= DeviceCatalogue.devices[device].modeCount) {
      ShowErrorBox(CP1251("Ошибка создания окна."));
      return nullptr;
    }
    const DisplayModeRecord& mode = DeviceCatalogue.devices[device].modes[LaunchSettings.modeIndex];
    style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    width = mode.width;
    height = mode.height;
  } else {
    style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // This is the outer size, borders and caption included, so the windowed client area comes out
    // smaller than the desktop mode.
    width = static_cast<int>(DeviceCatalogue.desktopMode.dmPelsWidth);
    height = static_cast<int>(DeviceCatalogue.desktopMode.dmPelsHeight);
  }

  // The class name must match the one registered above. MainWindowProc handles WM_CREATE inside
  // this call, so LaunchSettings and the catalogue must be filled by now.
  HWND window = CreateWindowExA(0, "D3DRM WinClass", "Lumivex", style, 0, 0, width, height, nullptr, nullptr, instance,
                                nullptr);
  if (!window) {
    ShowErrorBox(CP1251("Ошибка создания окна."));
    return nullptr;
  }
  ShowWindow(window, SW_SHOW);
  // Sends any pending WM_PAINT straight to the window procedure, so OnPaint can run before the
  // message loop starts.
  UpdateWindow(window);
  SetFocus(window);
  return window;
}

void RunMessageLoop() {
  for (;;) {
    MSG msg;
    // PeekMessageA returns at once on an empty queue, so frames keep coming without input. A
    // backlog drains by one message a frame: five waiting messages take five passes.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Leaves before RenderFrame, because WM_DESTROY tore the render context down before it
      // posted WM_QUIT.
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    RenderFrame();
  }
}
