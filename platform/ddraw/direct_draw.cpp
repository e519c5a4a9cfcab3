/*
 * Implements the DirectDraw object: it negotiates the cooperative level, switches display modes
 * and creates surfaces. SetCooperativeLevel must succeed before CreateSurface, and the exclusive
 * level must be held before SetDisplayMode or a flipping primary. The results of these calls live
 * in one DisplayState, held by shared pointer and handed to each surface, so surfaces see later
 * changes of window, level and mode. Switching or leaving a mode also advances the global loss
 * generation, which marks existing surfaces as lost.
 */
#include "platform/ddraw/direct_draw.h"

#include <cstdio>
#include <new>
#include <string>

#include "platform/core/instruments.h"
#include "platform/ddraw/clipper.h"
#include "platform/ddraw/direct3d.h"
#include "platform/ddraw/surface_object.h"
#include "platform/win32/bridge.h"

namespace ddraw {
namespace {

// One pointer for the whole process, and it holds no reference. The destructor clears it through
// dropExclusive, so it does not outlive the object it names.
DirectDraw* owner = nullptr;  // holds the full-screen exclusive level

constexpr DWORD kKnownLevelFlags = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_NORMAL |
                                   DDSCL_EXCLUSIVE | DDSCL_FPUSETUP;
constexpr DWORD kKnownDescFlags =
    DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT | DDSD_ZBUFFERBITDEPTH | DDSD_PIXELFORMAT;
// The visible, front-buffer and back-buffer bits are absent because CreateSurface adds them
// itself; a caller that passes one gets DDERR_INVALIDCAPS.
constexpr DWORD kKnownCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                             DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER |
                             DDSCAPS_TEXTURE;

// A pitch of 0 means rows without padding: 640 pixels at 16 bits give 640 * 2 = 1280 bytes.
int pitchOf(const ModeInfo& mode) { return mode.pitch ? mode.pitch : mode.width * (mode.bitsPerPixel / 8); }

// A surface that does not ask for video memory is described as system memory, so the caps name one
// of the two even when the caller named neither.
DWORD memoryCaps(DWORD caps) { return caps & DDSCAPS_VIDEOMEMORY ? 0 : DDSCAPS_SYSTEMMEMORY; }

// Only fields flagged in the filter count. The pixel format is compared by bit count alone, so the
// filter's colour masks have no effect.
bool matches(const DDSURFACEDESC& filter, const DDSURFACEDESC& mode) {
  if ((filter.dwFlags & DDSD_WIDTH) && filter.dwWidth != mode.dwWidth) return false;
  if ((filter.dwFlags & DDSD_HEIGHT) && filter.dwHeight != mode.dwHeight) return false;
  if ((filter.dwFlags & DDSD_PIXELFORMAT) &&
      filter.ddpfPixelFormat.dwRGBBitCount != mode.ddpfPixelFormat.dwRGBBitCount)
    return false;
  return true;
}

}  // namespace

// Until SetDisplayMode succeeds, and again after leaveMode, this asks for the desktop mode on each
// call, so the answer follows a desktop change.
ModeInfo DisplayState::currentMode() const {
  if (modeSet) return {mode.width, mode.height, mode.bitsPerPixel, pitchOf(mode)};
  win32::DisplayMode desktop = win32::desktopMode(driver.display);
  ModeInfo m{desktop.width, desktop.height, desktop.bitsPerPixel, 0};
  m.pitch = pitchOf(m);
  return m;
}

DDSURFACEDESC describeMode(const ModeInfo& mode) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc.dwWidth = mode.width;
  desc.dwHeight = mode.height;
  desc.lPitch = pitchOf(mode);
  DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  if (mode.bitsPerPixel == 16 || mode.bitsPerPixel == 24 || mode.bitsPerPixel == 32) {
    pf = pixelFormatOf(formatForDepth(mode.bitsPerPixel));
  } else {
    // Depths we cannot draw in are still reported as the display gives them.
    pf.dwSize = sizeof pf;
    pf.dwFlags = mode.bitsPerPixel == 8 ? DDPF_RGB | DDPF_PALETTEINDEXED8 : DDPF_RGB;
    pf.dwRGBBitCount = mode.bitsPerPixel;
  }
  return desc;
}

DirectDraw::DirectDraw(const DriverInfo& driver)
    : core::RefCounted("IDirectDraw"), state_(std::make_shared<DisplayState>()) {
  state_->driver = driver;
}

// Surfaces may still hold state_ at this point, so the mode and level are cleared in it rather
// than just dropped with the object.
DirectDraw::~DirectDraw() {
  leaveMode();
  dropExclusive();
}

DirectDraw* DirectDraw::exclusiveOwner() { return owner; }

// Does nothing when no mode was set, so a repeated call, or a return to the normal level without a
// mode switch, does not lose surfaces needlessly.
void DirectDraw::leaveMode() {
  if (!state_->modeSet) return;
  win32::leaveFullScreen();
  state_->modeSet = false;
  loseAllSurfaces();
}

void DirectDraw::dropExclusive() {
  // Another object may hold the level, and its claim must survive this one being destroyed or set
  // to normal.
  if (owner == this) owner = nullptr;
  state_->exclusive = false;
}

HRESULT DirectDraw::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirectDraw) return core::answerInterface(this, object);
  // The 3D interface is a separate object with its own reference count and a copy of the device
  // list. It does not answer IID_IDirectDraw, so a caller cannot query its way back from it.
  if (riid == IID_IDirect3D2 && state_->driver.hasDirect3D) {
    if (!object) return E_POINTER;
    if (HRESULT hr = core::injectedFault("IDirectDraw::QueryInterface")) {
      *object = nullptr;
      return hr;
    }
    IDirect3D2* d3d = createDirect3D(state_->driver.devices);
    *object = d3d;
    return d3d ? S_OK : E_OUTOFMEMORY;
  }
  return core::refuseInterface(object);
}

HRESULT DirectDraw::CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) {
  if (HRESULT hr = core::injectedFault("IDirectDraw::CreateClipper")) return hr;
  if (!clipper) return DDERR_INVALIDPARAMS;
  *clipper = nullptr;
  if (flags != 0 || outer) return DDERR_INVALIDPARAMS;
  *clipper = new (std::nothrow) Clipper;
  return *clipper ? DD_OK : DDERR_OUTOFMEMORY;
}

// Validates the whole request before creating anything, then takes one of three paths: primary,
// depth buffer or plain surface. Once the out pointer has been cleared, it is written again only
// on success, so later failures leave it null.
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) {
  if (HRESULT hr = core::injectedFault("IDirectDraw::CreateSurface")) return hr;
  if (!surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || outer) return DDERR_INVALIDPARAMS;
  if (!state_->levelSet) return DDERR_NOCOOPERATIVELEVELSET;
  DWORD flags = desc->dwFlags;
  if (flags & ~kKnownDescFlags) return DDERR_INVALIDPARAMS;
  // Without DDSD_CAPS the caps field is not read, and the request counts as an off-screen plain
  // surface.
  DWORD caps = flags & DDSD_CAPS ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
  if (caps & ~kKnownCaps) return DDERR_INVALIDCAPS;
  if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
  bool video = caps & DDSCAPS_VIDEOMEMORY;
  ModeInfo mode = state_->currentMode();

  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (caps & (DDSCAPS_ZBUFFER | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE)) return DDERR_INVALIDCAPS;
    if (flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_ZBUFFERBITDEPTH)) return DDERR_INVALIDPARAMS;
    bool flip = caps & DDSCAPS_FLIP;
    // Flip, complex and a back buffer count go together: all three or none. Flip without complex
    // is refused here, and a count without flip on the next line.
    if (flip != static_cast<bool>(caps & DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
    if (flip != static_cast<bool>(flags & DDSD_BACKBUFFERCOUNT)) return DDERR_INVALIDPARAMS;
    if (flip && desc->dwBackBufferCount == 0) return DDERR_INVALIDPARAMS;
    if (flip && desc->dwBackBufferCount > 1) return DDERR_UNSUPPORTED;
    if (flip && !state_->exclusive) return DDERR_NOEXCLUSIVEMODE;
    // The flag sits in the shared state, so the limit of one primary applies per DirectDraw
    // object.
    if (state_->primaryAlive) return DDERR_PRIMARYSURFACEALREADYEXISTS;

    DWORD shown = caps | DDSCAPS_VISIBLE | (flip ? DDSCAPS_FRONTBUFFER : 0);
    // Below the exclusive level no pixel memory is allocated for the primary, and a back buffer
    // cannot occur because flip was refused above.
    if (!state_->exclusive) {
      Surface* primary = new (std::nothrow) Surface(state_, Role::Primary, "primary", shown);
      if (!primary) return DDERR_OUTOFMEMORY;
      *surface = primary;
      return DD_OK;
    }
    // Full screen: the shown buffer is memory of ours, presented on the window.
    core::PixelFormat format = formatForDepth(mode.bitsPerPixel);
    Surface* front = new (std::nothrow) Surface(state_, Role::FrontBuffer, "primary", shown);
    if (!front) return DDERR_OUTOFMEMORY;
    // From here on, failures go through Release, since the new surface is reference-counted.
    if (HRESULT hr = front->allocate(mode.width, mode.height, format, video)) {
      front->Release();
      return hr;
    }
    if (flip) {
      // The back buffer inherits the request without the primary bit: primary, flip, complex and
      // 3D device become flip, complex, 3D device and back buffer.
      DWORD backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE)) | DDSCAPS_BACKBUFFER;
      Surface* back = new (std::nothrow) Surface(state_, Role::BackBuffer, "backbuffer", backCaps);
      HRESULT hr = back ? back->allocate(mode.width, mode.height, format, video) : DDERR_OUTOFMEMORY;
      if (hr) {
        if (back) back->Release();
        front->Release();
        return hr;
      }
      // Chained only after both allocations succeeded, so the failure path above can release the
      // two surfaces independently.
      front->chainBackBuffer(back);
    }
    *surface = front;
    return DD_OK;
  }

  if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
  if (flags & DDSD_BACKBUFFERCOUNT) return DDERR_INVALIDPARAMS;
  if (!(flags & DDSD_WIDTH) || !(flags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  if (desc->dwWidth == 0 || desc->dwHeight == 0) return DDERR_INVALIDPARAMS;
  // Checking the unsigned values against the limit first keeps the casts to int below in range; a
  // width of 0xFFFFFFFF is refused here instead of turning into -1.
  if (desc->dwWidth > kMaxSurfaceSide) return DDERR_TOOBIGWIDTH;
  if (desc->dwHeight > kMaxSurfaceSide) return DDERR_TOOBIGHEIGHT;
  int width = static_cast<int>(desc->dwWidth), height = static_cast<int>(desc->dwHeight);

  Surface* made = nullptr;
  HRESULT hr = DD_OK;
  if (caps & DDSCAPS_ZBUFFER) {
    if (caps & (DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE)) return DDERR_INVALIDCAPS;
    if (flags & DDSD_PIXELFORMAT) return DDERR_INVALIDPARAMS;
    if (!(flags & DDSD_ZBUFFERBITDEPTH)) return DDERR_INVALIDPARAMS;
    DWORD bits = desc->dwZBufferBitDepth;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return DDERR_INVALIDPIXELFORMAT;
    made = new (std::nothrow) Surface(state_, Role::Depth, "zbuffer", caps | memoryCaps(caps));
    hr = made ? made->allocateDepth(width, height, static_cast<int>(bits), video) : DDERR_OUTOFMEMORY;
  } else {
    if (flags & DDSD_ZBUFFERBITDEPTH) return DDERR_INVALIDPARAMS;
    // The display's format is the default. formatFromDescription overwrites it only when it
    // recognises the caller's description; otherwise the request fails.
    core::PixelFormat format = formatForDepth(mode.bitsPerPixel);
    if ((flags & DDSD_PIXELFORMAT) && !formatFromDescription(desc->ddpfPixelFormat, &format))
      return DDERR_INVALIDPIXELFORMAT;
    // The role text only labels the surface, with the 3D device bit taking precedence over
    // texture; all three kinds are created as Role::Plain.
    const char* role = caps & DDSCAPS_3DDEVICE ? "backbuffer" : caps & DDSCAPS_TEXTURE ? "texture" : "offscreen";
    made = new (std::nothrow) Surface(state_, Role::Plain, role, caps | memoryCaps(caps));
    hr = made ? made->allocate(width, height, format, video) : DDERR_OUTOFMEMORY;
  }
  // Shared by both branches: made is null when the object itself could not be allocated, and set
  // when only its memory failed.
  if (hr) {
    if (made) made->Release();
    return hr;
  }
  *surface = made;
  return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) {
  if (!callback || (flags & ~3u)) return DDERR_INVALIDPARAMS;
  if (filter && filter->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  for (const ModeInfo& mode : state_->driver.modes) {
    // Built afresh for each mode, so whatever the callback writes into it does not reach the next
    // call or the driver's list.
    DDSURFACEDESC desc = describeMode(mode);
    if (filter && !matches(*filter, desc)) continue;
    if (callback(&desc, context) == static_cast<HRESULT>(DDENUMRET_CANCEL)) break;
  }
  return DD_OK;
}

HRESULT DirectDraw::GetCaps(DDCAPS* hardware, DDCAPS* emulation) {
  if (!hardware && !emulation) return DDERR_INVALIDPARAMS;
  // Both sizes are checked before either structure is written, so a bad emulation size leaves the
  // hardware structure untouched too.
  if ((hardware && hardware->dwSize != sizeof(DDCAPS)) || (emulation && emulation->dwSize != sizeof(DDCAPS)))
    return DDERR_INVALIDPARAMS;
  if (hardware) {
    *hardware = DDCAPS{};
    hardware->dwSize = sizeof(DDCAPS);
    // Total and free get the same figure; memory taken by surfaces is not subtracted.
    hardware->dwVidMemTotal = hardware->dwVidMemFree = state_->driver.hardwareVidMemFree;
  }
  if (emulation) {
    *emulation = DDCAPS{};
    emulation->dwSize = sizeof(DDCAPS);
    emulation->dwVidMemTotal = emulation->dwVidMemFree = state_->driver.emulationVidMemFree;
  }
  return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC* mode) {
  if (!mode || mode->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  *mode = describeMode(state_->currentMode());
  return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
  core::journalEntry("RestoreDisplayMode");
  leaveMode();
  return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
  if (HRESULT hr = core::injectedFault("IDirectDraw::SetCooperativeLevel")) return hr;
  // Recorded before the flags are checked, so refused levels are journalled too; an injected fault
  // returns before this and leaves no entry.
  core::journalLazy([&] {
    char entry[48];
    std::snprintf(entry, sizeof entry, "SetCooperativeLevel %#x", flags);
    return std::string(entry);
  });
  if (flags & ~kKnownLevelFlags) return DDERR_INVALIDPARAMS;
  bool normal = flags & DDSCL_NORMAL;
  bool fullScreen = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE;
  // Accepts normal alone, or full screen together with exclusive. Flags of 0 fail because false
  // equals false, normal with exclusive because true equals true, and full screen alone at the
  // second test.
  if (normal == (fullScreen || exclusive) || fullScreen != exclusive) return DDERR_INVALIDPARAMS;
  if (exclusive) {
    if (!window) return DDERR_INVALIDPARAMS;
    // The current holder may repeat the call, for example to change its window; only a different
    // object is refused.
    if (owner && owner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
    owner = this;
  } else {
    // Returning to the normal level also undoes a mode this object set, which loses the surfaces.
    leaveMode();
    dropExclusive();
  }
  state_->window = window;
  state_->exclusive = exclusive;
  state_->levelSet = true;
  return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  if (HRESULT hr = core::injectedFault("IDirectDraw::SetDisplayMode")) return hr;
  core::journalLazy([&] {
    char entry[64];
    std::snprintf(entry, sizeof entry, "SetDisplayMode %ux%ux%u", width, height, bitsPerPixel);
    return std::string(entry);
  });
  if (!state_->exclusive) return DDERR_NOEXCLUSIVEMODE;
  const ModeInfo* chosen = nullptr;
  // The search does not stop at a match, so the last of several equal entries is used. The pointer
  // stays valid because the driver's mode list is not changed after construction.
  for (const ModeInfo& mode : state_->driver.modes)
    if (static_cast<DWORD>(mode.width) == width && static_cast<DWORD>(mode.height) == height &&
        static_cast<DWORD>(mode.bitsPerPixel) == bitsPerPixel)
      chosen = &mode;
  // The enumeration may list other depths, such as 8 bits, but they cannot be set: surfaces are
  // drawn in 16, 24 or 32 bits only.
  if (!chosen || (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) return DDERR_INVALIDMODE;
  // The refusal switch is tested first, so a refused request never reaches the window system.
  // State changes only after success, so a failed switch keeps the previous mode and its surfaces.
  if (modeSwitchesRefused() ||
      !win32::enterFullScreen(state_->window, chosen->width, chosen->height, chosen->bitsPerPixel))
    return DDERR_UNSUPPORTED;
  state_->modeSet = true;
  state_->mode = *chosen;
  // Happens even when the same mode is set again, so callers must restore their surfaces after
  // each successful call.
  loseAllSurfaces();
  return DD_OK;
}

}  // namespace ddraw
