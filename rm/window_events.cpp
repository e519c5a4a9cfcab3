#include "rm/window_events.h"

#include "rm/render_context.h"

static void RebuildRenderContext() {
  TearDownRenderContext();
  SetUpRenderContext(RenderContext.window, RenderContext.fullScreen == 1 ? 1 : 0, RenderContext.deviceIndex,
                     RenderContext.modeIndex);
}

// The window system repeats WM_PAINT while a region stays invalid. Where no painting call
// is made (full screen flips its own picture, no context, no window device) the region is
// validated here, so an idle loop goes on rendering instead of dispatching paints.
static void ValidateWithoutPainting() {
  if (RenderContext.window) ValidateRect(RenderContext.window, nullptr);
}

void OnActivate(WPARAM wParam) {
  if (RenderContext.ready != 0 && RenderContext.fullScreen != 1 && RenderContext.winDevice)
    RenderContext.winDevice->HandleActivate(LOWORD(wParam));
}

void OnPaint() {
  if (RenderContext.ready == 0 || RenderContext.fullScreen == 1) {
    ValidateWithoutPainting();
    return;
  }
  HDC windowDc = GetDC(RenderContext.window);
  int desktopDepth = GetDeviceCaps(windowDc, BITSPIXEL);
  ReleaseDC(RenderContext.window, windowDc);
  if (desktopDepth != RenderContext.bitDepth) RebuildRenderContext();

  RECT update = {0, 0, 0, 0};
  if (GetUpdateRect(RenderContext.window, &update, FALSE) && RenderContext.winDevice) {
    PAINTSTRUCT paint = {};
    BeginPaint(RenderContext.window, &paint);
    RenderContext.winDevice->HandlePaint(paint.hdc);
    EndPaint(RenderContext.window, &paint);
    return;
  }
  ValidateWithoutPainting();
}

void OnSize(WPARAM, LPARAM lParam) {
  if (RenderContext.ready == 0 || RenderContext.fullScreen == 1) return;
  int newWidth = LOWORD(static_cast<std::uintptr_t>(lParam));
  int newHeight = HIWORD(static_cast<std::uintptr_t>(lParam));
  if (newWidth == 0 || newHeight == 0) {
    RenderContext.minimised = 1;
    return;
  }
  RenderContext.minimised = 0;
  if (newWidth != RenderContext.width || newHeight != RenderContext.height) RebuildRenderContext();
}

void OnActivateApp(WPARAM wParam) {
  RenderContext.active = static_cast<int>(wParam);
  if (RenderContext.fullScreen == 1) ShowCursor(wParam == 1 ? FALSE : TRUE);
}
