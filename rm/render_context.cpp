/*
 * Builds, configures and releases the chain of DirectDraw and Direct3D retained-mode objects that
 * rendering depends on. Set-up checks the chosen catalogue entries, creates the surfaces and
 * device for full screen or a window, then adds the frames, the viewport and the scene. All of it
 * lives in one global record, whose ready flag tells the frame loop and the window events whether
 * they may use it. A failure after the chain is begun releases what was made so far, and tear-down
 * must come before another set-up.
 */
#include "rm/render_context.h"

#include <cstring>

#include "devices/device_catalogue.h"
#include "diag/error_log.h"
#include "diag/release.h"
#include "platform/winbase.h"
#include "platform/winuser.h"
#include "rm/input.h"
#include "scenes/scene_framework.h"

RenderContextRecord RenderContext;

// The first depth the device's DDBD_ flags allow, deepest first. A device that names none of
// them gets 16, the depth every emulated z-buffer takes; should the surface refuse it, the
// creation fails like any other.
static DWORD ZBufferDepth(DWORD depthFlags) {
  if (depthFlags & DDBD_32) return 32;
  if (depthFlags & DDBD_24) return 24;
  if (depthFlags & DDBD_16) return 16;
  if (depthFlags & DDBD_8) return 8;
  return 16;
}

// Both chains call this with the descriptor of their previous surface, so it is cleared first. The
// z-buffer takes the size of the back buffer it will be attached to. A hardware device gets it in
// video memory at a depth it names; an emulated one gets 16 bits in system memory, where the
// software renderer works.
static void DescribeZBuffer(DDSURFACEDESC* desc, int isHardware, DWORD depthFlags) {
  std::memset(desc, 0, sizeof *desc);
  desc->dwSize = sizeof *desc;
  desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH;
  desc->dwWidth = static_cast<DWORD>(RenderContext.width);
  desc->dwHeight = static_cast<DWORD>(RenderContext.height);
  if (isHardware == 1) {
    desc->dwZBufferBitDepth = ZBufferDepth(depthFlags);
    desc->ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  } else {
    desc->dwZBufferBitDepth = 16;
    desc->ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
  }
}

// Dependents go before what they were made from: frames and viewport, then the device, then its
// surfaces. The set-up may have stopped at any step, so later pointers can still be null from the
// clearing of the record.
static void ReleaseContextObjects() {
  ReleaseReference(RenderContext.sceneFrame);
  ReleaseReference(RenderContext.cameraFrame);
  ReleaseReference(RenderContext.viewport);
  ReleaseReference(RenderContext.device);
  ReleaseReference(RenderContext.d3dDevice);
  ReleaseReference(RenderContext.winDevice);
  ReleaseReference(RenderContext.clipper);
  ReleaseReference(RenderContext.zBuffer);
  ReleaseReference(RenderContext.backBuffer);
  ReleaseReference(RenderContext.primary);
}

// Kept apart from the other releases because tear-down needs the DirectDraw object once more in
// between, to restore the display mode.
static void ReleaseDirectDrawAndRetainedMode() {
  ReleaseReference(RenderContext.directDraw);
  ReleaseReference(RenderContext.retainedMode);
}

// Everything a failed set-up holds goes, and the cursor hidden for full screen comes back.
// A scene build that failed may already have made the common scene set-up on these
// objects; it must be made again on the next context's.
static int CleanUpFailedSetUp() {
  ReleaseContextObjects();
  ReleaseDirectDrawAndRetainedMode();
  commonSetUpDone = 0;
  ShowCursor(TRUE);
  return 0;
}

// The caller passes its own line, so the log names the step that failed rather than this helper.
// The result is 0, which lets each step report, clean up and return in one statement.
static int SetUpFailed(int line, HRESULT result) {
  LogFailure(__FILE__, line, result);
  return CleanUpFailedSetUp();
}

// Takes the size and depth from the chosen display mode, then creates a primary surface with one
// back buffer to flip. Returns 1, or 0 with everything already released.
static int BuildFullScreenChain(const DeviceRecord& device) {
  const DisplayModeRecord& mode = device.modes[RenderContext.modeIndex];
  RenderContext.width = mode.width;
  RenderContext.height = mode.height;
  RenderContext.bitDepth = mode.bitsPerPixel;
  // ShowCursor keeps a count, so this hide has to be matched by one show, made in
  // CleanUpFailedSetUp or TearDownRenderContext.
  ShowCursor(FALSE);

  HRESULT result = DirectDrawCreate(RenderContext.driverGuid, &RenderContext.directDraw, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);
  // Exclusive full-screen access comes first: the mode change and the flipping primary surface
  // below both depend on it.
  RenderContext.directDraw->SetCooperativeLevel(RenderContext.window,
                                                DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP);
  RenderContext.directDraw->SetDisplayMode(static_cast<DWORD>(RenderContext.width),
                                           static_cast<DWORD>(RenderContext.height),
                                           static_cast<DWORD>(RenderContext.bitDepth));

  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  // No width or height is given, because a primary surface takes its size from the display mode
  // just set.
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  result = RenderContext.directDraw->CreateSurface(&desc, &RenderContext.primary, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);

  // The back buffer was created together with the primary surface and is only looked up here. The
  // lookup adds a reference, which is why ReleaseContextObjects releases it separately.
  DDSCAPS backBufferCaps = {DDSCAPS_BACKBUFFER};
  result = RenderContext.primary->GetAttachedSurface(&backBufferCaps, &RenderContext.backBuffer);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);

  DescribeZBuffer(&desc, device.isHardware, device.deviceDesc.dwDeviceZBufferBitDepth);
  result = RenderContext.directDraw->CreateSurface(&desc, &RenderContext.zBuffer, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);
  // The z-buffer has to be attached before the device is created on the back buffer, or the device
  // would start without one.
  RenderContext.backBuffer->AddAttachedSurface(RenderContext.zBuffer);

  result = RenderContext.retainedMode->CreateDeviceFromSurface(RenderContext.deviceGuid, RenderContext.directDraw,
                                                               RenderContext.backBuffer, 0, &RenderContext.device);
  if (result != D3DRM_OK) return SetUpFailed(__LINE__, result);
  return 1;
}

// Takes the size from the client area and the depth from the desktop, which a window cannot
// change. OnSize and OnPaint later compare against these values to decide on a rebuild. With no
// flipping available, the back buffer is a separate surface that RenderFrame copies to the
// primary.
static int BuildWindowedChain(const DeviceRecord& device) {
  RECT client = {0, 0, 0, 0};
  GetClientRect(RenderContext.window, &client);
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  RenderContext.width = client.right;
  RenderContext.height = client.bottom;
  HDC windowDc = GetDC(RenderContext.window);
  RenderContext.bitDepth = GetDeviceCaps(windowDc, BITSPIXEL);
  ReleaseDC(RenderContext.window, windowDc);

  HRESULT result = DirectDrawCreate(RenderContext.driverGuid, &RenderContext.directDraw, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);
  RenderContext.directDraw->SetCooperativeLevel(RenderContext.window, DDSCL_NORMAL | DDSCL_FPUSETUP);

  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  result = RenderContext.directDraw->CreateSurface(&desc, &RenderContext.primary, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);

  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = static_cast<DWORD>(RenderContext.width);
  desc.dwHeight = static_cast<DWORD>(RenderContext.height);
  // The back buffer goes in the same kind of memory as the z-buffer that DescribeZBuffer describes
  // for this device.
  desc.ddsCaps.dwCaps = device.isHardware == 1 ? DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY
                                               : DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE;
  result = RenderContext.directDraw->CreateSurface(&desc, &RenderContext.backBuffer, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);

  DescribeZBuffer(&desc, device.isHardware, device.deviceDesc.dwDeviceZBufferBitDepth);
  result = RenderContext.directDraw->CreateSurface(&desc, &RenderContext.zBuffer, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);
  RenderContext.backBuffer->AddAttachedSurface(RenderContext.zBuffer);

  // The primary surface is shared with the whole desktop. The clipper, tied to the window, limits
  // each copy to the window's visible part, so it does not paint over windows in front.
  result = RenderContext.directDraw->CreateClipper(0, &RenderContext.clipper, nullptr);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);
  RenderContext.clipper->SetHWnd(0, RenderContext.window);
  result = RenderContext.primary->SetClipper(RenderContext.clipper);
  if (result != DD_OK) return SetUpFailed(__LINE__, result);

  result = RenderContext.retainedMode->CreateDeviceFromSurface(RenderContext.deviceGuid, RenderContext.directDraw,
                                                               RenderContext.backBuffer, 0, &RenderContext.device);
  if (result != D3DRM_OK) return SetUpFailed(__LINE__, result);
  return 1;
}

// Runs between device creation and scene building, because the texture defaults set here apply
// only to textures created afterwards.
static void ConfigureDevice() {
  RenderContext.device->QueryInterface(IID_IDirect3DRMWinDevice, reinterpret_cast<void**>(&RenderContext.winDevice));
  RenderContext.device->GetDirect3DDevice2(&RenderContext.d3dDevice);
  // The immediate-mode device serves only for this setting, so set-up goes on without antialiasing
  // when it is not available.
  if (RenderContext.d3dDevice)
    RenderContext.d3dDevice->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_SORTINDEPENDENT);
  RenderContext.device->SetQuality(D3DRMRENDER_GOURAUD);
  RenderContext.device->SetTextureQuality(D3DRMTEXTURE_LINEARMIPLINEAR);
  RenderContext.device->SetRenderMode(D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR);

  // Other depths keep the device's and the retained-mode object's own defaults.
  if (RenderContext.bitDepth == 16) {
    RenderContext.device->SetShades(32);
    RenderContext.retainedMode->SetDefaultTextureColors(64);
    RenderContext.retainedMode->SetDefaultTextureShades(32);
    RenderContext.device->SetDither(TRUE);
  } else if (RenderContext.bitDepth == 24 || RenderContext.bitDepth == 32) {
    RenderContext.device->SetShades(256);
    RenderContext.retainedMode->SetDefaultTextureColors(64);
    RenderContext.retainedMode->SetDefaultTextureShades(256);
    RenderContext.device->SetDither(FALSE);
  }
}

// The scene frame has no parent and is the root of everything drawn. The viewport looks through
// the camera frame, so moving that frame moves the view. Both viewport sizes come from the device,
// which must therefore exist first.
static int CreateFramesAndViewport() {
  HRESULT result = RenderContext.retainedMode->CreateFrame(nullptr, &RenderContext.sceneFrame);
  if (result != D3DRM_OK) return SetUpFailed(__LINE__, result);
  result = RenderContext.retainedMode->CreateFrame(RenderContext.sceneFrame, &RenderContext.cameraFrame);
  if (result != D3DRM_OK) return SetUpFailed(__LINE__, result);
  result = RenderContext.retainedMode->CreateViewport(RenderContext.device, RenderContext.cameraFrame, 0, 0,
                                                      RenderContext.device->GetWidth(),
                                                      RenderContext.device->GetHeight(), &RenderContext.viewport);
  if (result != D3DRM_OK) return SetUpFailed(__LINE__, result);
  RenderContext.viewport->SetField(1.0f);
  return 1;
}

int SetUpRenderContext(HWND window, int fullScreen, int deviceIndex, int modeIndex) {
  // Clearing the record below would lose every interface a live context holds, so a second call is
  // refused and leaves that context as it is.
  if (RenderContext.ready == 1) return 0;

  std::memset(&RenderContext, 0, sizeof RenderContext);
  // A key released while the context was being rebuilt could otherwise stay marked as held.
  std::memset(InputState.keys, 0, sizeof InputState.keys);
  InputState.mouseDeltaX = 0;
  InputState.mouseDeltaY = 0;

  RenderContext.deviceIndex = deviceIndex;
  RenderContext.modeIndex = modeIndex;
  RenderContext.window = window;
  RenderContext.ready = 0;
  RenderContext.fullScreen = fullScreen != 0 ? 1 : 0;

  // The setup dialog only offers filled records; a stale index must not read past them.
  // Nothing is held yet, so there is nothing to release and no cursor to show again.
  if (deviceIndex < 0 || deviceIndex >= DeviceCatalogue.deviceCount || deviceIndex >= DeviceCapacity) {
    LogFailure(__FILE__, __LINE__, E_INVALIDARG);
    return 0;
  }
  DeviceRecord& device = DeviceCatalogue.devices[deviceIndex];
  if (device.driverIndex < 0 || device.driverIndex >= DeviceCatalogue.driverCount ||
      device.driverIndex >= DriverCapacity) {
    LogFailure(__FILE__, __LINE__, E_INVALIDARG);
    return 0;
  }
  // The mode index matters only in full screen; a window uses the desktop's mode and accepts any
  // value here.
  if (RenderContext.fullScreen == 1 &&
      (modeIndex < 0 || modeIndex >= device.modeCount || modeIndex >= ModeCapacity)) {
    LogFailure(__FILE__, __LINE__, E_INVALIDARG);
    return 0;
  }
  // These point into the catalogue rather than copy from it, so its records must stay in place
  // while the context uses them.
  RenderContext.deviceGuid = &device.guid;
  RenderContext.driverGuid = &DeviceCatalogue.drivers[device.driverIndex].guid;

  // The first interface only leads to the one the demo uses; it goes whatever the query says.
  IDirect3DRM* firstInterface = nullptr;
  if (Direct3DRMCreate(&firstInterface) != D3DRM_OK) {
    ReleaseReference(firstInterface);
    return 0;
  }
  HRESULT query = firstInterface->QueryInterface(IID_IDirect3DRM3, reinterpret_cast<void**>(&RenderContext.retainedMode));
  ReleaseReference(firstInterface);
  if (query != D3DRM_OK) return 0;

  // Both builders need the retained-mode object obtained above. Whichever one fails has already
  // logged and released everything, so a plain return is enough.
  int chainBuilt = RenderContext.fullScreen == 1 ? BuildFullScreenChain(device) : BuildWindowedChain(device);
  if (!chainBuilt) return 0;
  ConfigureDevice();
  if (!CreateFramesAndViewport()) return 0;

  // The scene reports its own failures; what it left under its root goes with the rest.
  if (BuildScene() != 1) {
    // The scene goes first, because DestroyScene detaches its root from the scene frame that the
    // clean-up then releases.
    DestroyScene();
    return CleanUpFailedSetUp();
  }

  // Set last, so that until now RenderFrame and the size and paint events have left the unfinished
  // context alone.
  RenderContext.ready = 1;
  RenderContext.active = 1;
  RenderContext.minimised = 0;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  return 1;
}

// Leaves the window, the full-screen flag and the device and mode indices in the record, since a
// rebuild reads them straight afterwards.
void TearDownRenderContext() {
  if (RenderContext.ready == 0) return;
  // Cleared first, so that a size or paint message arriving during the release finds no context to
  // use.
  RenderContext.ready = 0;

  DestroyScene();
  // The lights and camera placement vanish with the frames, so the next BuildScene must make them
  // again.
  commonSetUpDone = 0;
  ReleaseContextObjects();
  // The display mode returns after the surfaces are gone but while the DirectDraw object that
  // changed it still exists.
  if (RenderContext.fullScreen == 1 && RenderContext.directDraw) RenderContext.directDraw->RestoreDisplayMode();
  ReleaseDirectDrawAndRetainedMode();
  ShowCursor(TRUE);
}
