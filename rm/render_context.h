// The rendering context: everything the rendering core needs to draw into the main window.
#pragma once

#include "platform/d3drm.h"

struct RenderContextRecord {
  int fullScreen;
  int ready;
  int active;
  int minimised;
  int paused;
  int deviceIndex;
  int modeIndex;
  HWND window;
  int width;
  int height;
  int bitDepth;
  GUID* driverGuid;
  GUID* deviceGuid;
  IDirect3DRM3* retainedMode;
  IDirectDrawClipper* clipper;
  IDirect3DRMDevice3* device;
  IDirectDraw* directDraw;
  IDirectDrawSurface* primary;
  IDirectDrawSurface* backBuffer;
  IDirectDrawSurface* zBuffer;
  IDirect3DRMFrame3* sceneFrame;
  IDirect3DRMFrame3* cameraFrame;
  IDirect3DRMViewport2* viewport;
  IDirect3DRMWinDevice* winDevice;
  IDirect3DDevice2* d3dDevice;
};

extern RenderContextRecord RenderContext;

// 1 when the context is ready, 0 otherwise (any failure record is already written).
int SetUpRenderContext(HWND window, int fullScreen, int deviceIndex, int modeIndex);
// Harmless when nothing is set up.
void TearDownRenderContext();
