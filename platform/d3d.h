// The immediate-mode 3D interface, as far as the demo touches it: the device enumeration
// of a display driver and one render state. Also the basic 3D value types.
#pragma once

#include "platform/ddraw.h"

using D3DVALUE = float;
using D3DCOLOR = DWORD;  // 0xAARRGGBB
using D3DCOLORMODEL = DWORD;

// Retained-mode calls use this one type for positions, normals and directions alike, so the call
// decides which coordinates the three floats are in.
struct D3DVECTOR {
  D3DVALUE x;
  D3DVALUE y;
  D3DVALUE z;
};

// Neither model is 0, which leaves 0 in D3DDEVICEDESC::dcmColorModel free to mean that there is no
// device. The ramp device reports MONO.
constexpr D3DCOLORMODEL D3DCOLOR_MONO = 1;
constexpr D3DCOLORMODEL D3DCOLOR_RGB = 2;

// Alpha comes last in the arguments but lands in the top byte: RGBA_MAKE(0x12, 0x34, 0x56, 0xFF)
// gives 0xFF123456. The casts come before the shifts because a BYTE promotes to signed int, where
// an alpha of 0x80 or more shifted by 24 would reach the sign bit.
constexpr D3DCOLOR RGBA_MAKE(BYTE r, BYTE g, BYTE b, BYTE a) {
  return (static_cast<D3DCOLOR>(a) << 24) | (static_cast<D3DCOLOR>(r) << 16) | (static_cast<D3DCOLOR>(g) << 8) | b;
}
// The narrowing cast does the masking in these four: for red, 0xFF123456 >> 16 is 0xFF12, and the
// cast keeps 0x12.
constexpr BYTE RGBA_GETALPHA(D3DCOLOR c) { return static_cast<BYTE>(c >> 24); }
constexpr BYTE RGBA_GETRED(D3DCOLOR c) { return static_cast<BYTE>(c >> 16); }
constexpr BYTE RGBA_GETGREEN(D3DCOLOR c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE RGBA_GETBLUE(D3DCOLOR c) { return static_cast<BYTE>(c); }

// Numbers run in blocks of ten by subject, with gaps, and stay below 781, where the retained-mode
// codes in d3drm.h begin.
constexpr HRESULT D3DERR_BADMAJORVERSION = MakeDDHResult(700);
constexpr HRESULT D3DERR_BADMINORVERSION = MakeDDHResult(701);
constexpr HRESULT D3DERR_EXECUTE_CREATE_FAILED = MakeDDHResult(710);
constexpr HRESULT D3DERR_EXECUTE_DESTROY_FAILED = MakeDDHResult(711);
constexpr HRESULT D3DERR_EXECUTE_LOCK_FAILED = MakeDDHResult(712);
constexpr HRESULT D3DERR_EXECUTE_UNLOCK_FAILED = MakeDDHResult(713);
constexpr HRESULT D3DERR_EXECUTE_LOCKED = MakeDDHResult(714);
constexpr HRESULT D3DERR_EXECUTE_NOT_LOCKED = MakeDDHResult(715);
constexpr HRESULT D3DERR_EXECUTE_FAILED = MakeDDHResult(716);
constexpr HRESULT D3DERR_EXECUTE_CLIPPED_FAILED = MakeDDHResult(717);
constexpr HRESULT D3DERR_TEXTURE_NO_SUPPORT = MakeDDHResult(720);
constexpr HRESULT D3DERR_TEXTURE_CREATE_FAILED = MakeDDHResult(721);
constexpr HRESULT D3DERR_TEXTURE_DESTROY_FAILED = MakeDDHResult(722);
constexpr HRESULT D3DERR_TEXTURE_LOCK_FAILED = MakeDDHResult(723);
constexpr HRESULT D3DERR_TEXTURE_UNLOCK_FAILED = MakeDDHResult(724);
constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = MakeDDHResult(725);
constexpr HRESULT D3DERR_TEXTURE_SWAP_FAILED = MakeDDHResult(726);
constexpr HRESULT D3DERR_TEXTURE_LOCKED = MakeDDHResult(727);
constexpr HRESULT D3DERR_TEXTURE_NOT_LOCKED = MakeDDHResult(728);
constexpr HRESULT D3DERR_MATRIX_CREATE_FAILED = MakeDDHResult(730);
constexpr HRESULT D3DERR_MATRIX_DESTROY_FAILED = MakeDDHResult(731);
constexpr HRESULT D3DERR_MATRIX_SETDATA_FAILED = MakeDDHResult(732);
// 733 is skipped, so this number does not follow from the line above.
constexpr HRESULT D3DERR_SETVIEWPORTDATA_FAILED = MakeDDHResult(734);
constexpr HRESULT D3DERR_MATERIAL_CREATE_FAILED = MakeDDHResult(740);
constexpr HRESULT D3DERR_MATERIAL_DESTROY_FAILED = MakeDDHResult(741);
constexpr HRESULT D3DERR_MATERIAL_SETDATA_FAILED = MakeDDHResult(742);
constexpr HRESULT D3DERR_LIGHT_SET_FAILED = MakeDDHResult(750);

// Stopping is 0, the same value as D3DRM_OK: a callback that ends with the usual success code asks
// for no more devices.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// A bit of D3DPRIMCAPS::dwTextureCaps, to be tested with &.
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;

struct D3DTRANSFORMCAPS {
  DWORD dwSize;
  DWORD dwCaps;
};

struct D3DLIGHTINGCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwLightingModel;
  DWORD dwNumLights;
};

// One layout serves both lines and triangles; D3DDEVICEDESC embeds it twice.
struct D3DPRIMCAPS {
  DWORD dwSize;
  DWORD dwMiscCaps;
  DWORD dwRasterCaps;
  DWORD dwZCmpCaps;
  DWORD dwSrcBlendCaps;
  DWORD dwDestBlendCaps;
  DWORD dwAlphaCmpCaps;
  DWORD dwShadeCaps;
  DWORD dwTextureCaps;
  DWORD dwTextureFilterCaps;
  DWORD dwTextureBlendCaps;
  DWORD dwTextureAddressCaps;
  DWORD dwStippleWidth;
  DWORD dwStippleHeight;
};
// 14 DWORDs of 4 bytes. A field added here would move everything after dpcLineCaps in the device
// description by 4 bytes, and after dpcTriCaps by 8.
static_assert(sizeof(D3DPRIMCAPS) == 56);

// The device description in its 252-byte form.
struct D3DDEVICEDESC {
  DWORD dwSize;  // 252
  DWORD dwFlags;
  D3DCOLORMODEL dcmColorModel;  // 0 in a hardware description: no hardware device
  DWORD dwDevCaps;
  D3DTRANSFORMCAPS dtcTransformCaps;
  BOOL bClipping;
  D3DLIGHTINGCAPS dlcLightingCaps;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  // Both depths are masks that can name several depths at once, so test them with & rather than
  // comparing them with a bit count.
  DWORD dwDeviceRenderBitDepth;   // DDBD_ flags
  DWORD dwDeviceZBufferBitDepth;  // DDBD_ flags
  DWORD dwMaxBufferSize;
  DWORD dwMaxVertexCount;
  DWORD dwMinTextureWidth;
  DWORD dwMinTextureHeight;
  DWORD dwMaxTextureWidth;
  DWORD dwMaxTextureHeight;
  DWORD dwMinStippleWidth;
  DWORD dwMaxStippleWidth;
  DWORD dwMinStippleHeight;
  DWORD dwMaxStippleHeight;
  DWORD dwMaxTextureRepeat;
  DWORD dwMaxTextureAspectRatio;
  DWORD dwMaxAnisotropy;
  D3DVALUE dvGuardBandLeft;
  D3DVALUE dvGuardBandTop;
  D3DVALUE dvGuardBandRight;
  D3DVALUE dvGuardBandBottom;
  D3DVALUE dvExtentsAdjust;
  DWORD dwStencilCaps;
  DWORD dwFVFCaps;
  DWORD dwTextureOpCaps;
  // The two WORDs share the last 4 bytes, 248 to 251, so the struct ends without padding.
  WORD wMaxTextureBlendStages;
  WORD wMaxSimultaneousTextures;
};
// The fields before the line capabilities take 44 bytes, the two D3DPRIMCAPS 112, and the rest 96:
// 252 together.
static_assert(sizeof(D3DDEVICEDESC) == 252);

using LPD3DENUMDEVICESCALLBACK = HRESULT(WINAPI*)(GUID* guid, LPSTR description, LPSTR name,
                                                  D3DDEVICEDESC* hardware, D3DDEVICEDESC* software,
                                                  LPVOID context);

using D3DRENDERSTATETYPE = DWORD;
// The three values below are alternatives for this state, not flags to combine.
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ANTIALIAS = 2;
constexpr DWORD D3DANTIALIAS_NONE = 0;
constexpr DWORD D3DANTIALIAS_SORTDEPENDENT = 1;
constexpr DWORD D3DANTIALIAS_SORTINDEPENDENT = 2;

// The callback gets a hardware and a software description for each device; a zero dcmColorModel in
// the hardware one tells it that only the software side is real.
struct IDirect3D2 : IUnknown {
  // Calls back once per 3D device of the driver: the RGB device, then the ramp device.
  virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
};

// IDirect3DRMDevice3::GetDirect3DDevice2 hands out the same object at every call, so a state set
// through one pointer is seen through the others. Each pointer handed out carries a reference the
// caller must release.
struct IDirect3DDevice2 : IUnknown {
  // States are remembered and otherwise ignored by the software device.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  // The state comes back through value; the return value only tells whether the call worked.
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
};

// A const at namespace scope is local to its source file unless declared extern; with extern,
// every user shares the one definition.
extern const IID IID_IDirect3D2;
extern const IID IID_IDirect3DDevice2;
// The device identifiers the enumeration reports.
extern const GUID IID_IDirect3DRGBDevice;
// Passed to CreateDeviceFromSurface, this selects the ramp device; a null guid there means the RGB
// one.
extern const GUID IID_IDirect3DRampDevice;
// Creating this device fails with DDERR_NO3D without OpenGL, so callers need a software device to
// fall back on.
extern const GUID IID_IDirect3DHALDevice;  // the hardware device, where the host has OpenGL
