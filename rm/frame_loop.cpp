/*
 * Draws and presents one frame per call, and keeps a frame-rate figure on top of the picture. The
 * scene is rendered into the back buffer, the counter text is written over it, and only then does
 * the buffer reach the screen, by a flip in full screen or a copy in a window. Camera input is
 * applied between drawing and presenting.
 */
#include "rm/frame_loop.h"

#include <cstdio>
#include <cstring>

#include "platform/winbase.h"
#include "platform/winuser.h"
#include "rm/input.h"
#include "rm/render_context.h"

FrameCounterRecord FrameCounter;

static void RestoreIfLost(IDirectDrawSurface* surface) {
  if (surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
}

void DrawFrameCounter() {
  FrameCounter.frameCount += 1;
  // The rate is averaged over 20 frames: if they took 400 ms, the figure becomes 20 / 0.4 = 50.00.
  // Unsigned subtraction keeps the elapsed time right when timeGetTime wraps round.
  if (FrameCounter.frameCount % 20u == 0) {
    DWORD now = timeGetTime();
    DWORD elapsed = now - FrameCounter.periodStart;
    // Twenty frames inside one millisecond give no finite rate: the figure keeps its
    // previous value rather than showing "inf".
    if (elapsed != 0)
      FrameCounter.framesPerSecond =
          static_cast<double>(FrameCounter.frameCount) / (static_cast<double>(elapsed) * 0.001);
    FrameCounter.periodStart = timeGetTime();
    FrameCounter.frameCount = 0;
  }

  HDC dc = nullptr;
  if (RenderContext.backBuffer->GetDC(&dc) != DD_OK || !dc) return;
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextColor(dc, RGB(0, 255, 0));
  std::snprintf(FrameCounter.fpsText, sizeof FrameCounter.fpsText, "FPS: %3.2f", FrameCounter.framesPerSecond);
  TextOutA(dc, 0, 0, FrameCounter.fpsText, static_cast<int>(std::strlen(FrameCounter.fpsText)));
  // The device context must be given back before the flip or copy, which cannot use the surface
  // while it is held.
  RenderContext.backBuffer->ReleaseDC(dc);
}

void PerFrameUpdate() {
  DrawFrameCounter();
  ApplyCameraInput();
}

void RenderFrame() {
  if (RenderContext.ready == 0 || RenderContext.active == 0 || RenderContext.minimised == 1 ||
      RenderContext.paused == 1)
    return;

  RestoreIfLost(RenderContext.primary);
  RestoreIfLost(RenderContext.backBuffer);
  RestoreIfLost(RenderContext.zBuffer);

  RenderContext.sceneFrame->Move(1.0f);
  RenderContext.viewport->Clear(D3DRMCLEAR_ALL);
  RenderContext.viewport->Render(RenderContext.sceneFrame);
  RenderContext.viewport->ForceUpdate(0, 0, static_cast<DWORD>(RenderContext.width),
                                      static_cast<DWORD>(RenderContext.height));
  RenderContext.device->Update();

  // Camera moves and scene switches made here show from the next frame on.
  PerFrameUpdate();

  if (RenderContext.fullScreen != 0) {
    RenderContext.primary->Flip(nullptr, DDFLIP_WAIT);
    return;
  }
  // The primary surface covers the whole desktop, so the client rectangle is shifted to screen
  // coordinates before the copy.
  RECT client = {0, 0, 0, 0};
  GetClientRect(RenderContext.window, &client);
  POINT origin = {0, 0};
  ClientToScreen(RenderContext.window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  RenderContext.primary->Blt(&client, RenderContext.backBuffer, nullptr, DDBLT_WAIT, nullptr);
}
