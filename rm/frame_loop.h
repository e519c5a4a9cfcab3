// The frame loop: one rendered and presented frame per call, with the FPS overlay.
//
//     RenderFrame()  from the message loop after every pass; does nothing unless the
//                    rendering context is ready, active, not minimised and not paused.
#pragma once

#include "platform/wintypes.h"

// Survives rebuilds of the rendering context: only the period restart resets it.
struct FrameCounterRecord {
  DWORD frameCount;
  DWORD periodStart;  // timeGetTime milliseconds
  double framesPerSecond;
  char fpsText[256];
};

extern FrameCounterRecord FrameCounter;

void RenderFrame();
// The overlay, then the input applied to the camera and the scene choice.
void PerFrameUpdate();
void DrawFrameCounter();
