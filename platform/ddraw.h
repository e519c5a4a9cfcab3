// The surface API: display drivers, display modes, surfaces, clippers, blits and flips.
//
// Our stand-in: every driver is the software emulation of a host display; surfaces are
// plain memory in 16-bit 565, 24-bit packed RGB or 32-bit XRGB; the primary surface is
// the screen as seen through a window's clipper (windowed) or a flipping chain shown on
// the full-screen window.
#pragma once

#include "platform/wintypes.h"

struct IDirectDraw;
struct IDirectDraw7;
struct IDirectDrawSurface;
struct IDirectDrawClipper;

// ---- Result codes -----------------------------------------------------------------------

constexpr HRESULT MakeDDHResult(std::uint32_t code) { return static_cast<HRESULT>(0x88760000u + code); }

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_ALREADYINITIALIZED = MakeDDHResult(5);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MakeDDHResult(10);
constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MakeDDHResult(20);
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MakeDDHResult(40);
constexpr HRESULT DDERR_EXCEPTION = MakeDDHResult(55);
constexpr HRESULT DDERR_HEIGHTALIGN = MakeDDHResult(90);
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MakeDDHResult(95);
constexpr HRESULT DDERR_INVALIDCAPS = MakeDDHResult(100);
constexpr HRESULT DDERR_INVALIDCLIPLIST = MakeDDHResult(110);
constexpr HRESULT DDERR_INVALIDMODE = MakeDDHResult(120);
constexpr HRESULT DDERR_INVALIDOBJECT = MakeDDHResult(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDDHResult(145);
constexpr HRESULT DDERR_INVALIDRECT = MakeDDHResult(150);
constexpr HRESULT DDERR_LOCKEDSURFACES = MakeDDHResult(160);
constexpr HRESULT DDERR_NO3D = MakeDDHResult(170);
constexpr HRESULT DDERR_NOALPHAHW = MakeDDHResult(180);
constexpr HRESULT DDERR_NOCLIPLIST = MakeDDHResult(205);
constexpr HRESULT DDERR_NOCOLORCONVHW = MakeDDHResult(210);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeDDHResult(212);
constexpr HRESULT DDERR_NOCOLORKEY = MakeDDHResult(215);
constexpr HRESULT DDERR_NOCOLORKEYHW = MakeDDHResult(220);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDDHResult(225);
constexpr HRESULT DDERR_NOFLIPHW = MakeDDHResult(230);
constexpr HRESULT DDERR_NOGDI = MakeDDHResult(240);
constexpr HRESULT DDERR_NOMIRRORHW = MakeDDHResult(250);
constexpr HRESULT DDERR_NOTFOUND = MakeDDHResult(255);
constexpr HRESULT DDERR_NOOVERLAYHW = MakeDDHResult(260);
constexpr HRESULT DDERR_NORASTEROPHW = MakeDDHResult(280);
constexpr HRESULT DDERR_NOROTATIONHW = MakeDDHResult(290);
constexpr HRESULT DDERR_NOSTRETCHHW = MakeDDHResult(310);
constexpr HRESULT DDERR_NOT4BITCOLOR = MakeDDHResult(316);
constexpr HRESULT DDERR_NOT4BITCOLORINDEX = MakeDDHResult(317);
constexpr HRESULT DDERR_NOT8BITCOLOR = MakeDDHResult(320);
constexpr HRESULT DDERR_NOTEXTUREHW = MakeDDHResult(330);
constexpr HRESULT DDERR_NOVSYNCHW = MakeDDHResult(335);
constexpr HRESULT DDERR_NOZBUFFERHW = MakeDDHResult(340);
constexpr HRESULT DDERR_NOZOVERLAYHW = MakeDDHResult(350);
constexpr HRESULT DDERR_OUTOFCAPS = MakeDDHResult(360);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDDHResult(380);
constexpr HRESULT DDERR_OVERLAYCANTCLIP = MakeDDHResult(382);
constexpr HRESULT DDERR_OVERLAYCOLORKEYONLYONEACTIVE = MakeDDHResult(384);
constexpr HRESULT DDERR_PALETTEBUSY = MakeDDHResult(387);
constexpr HRESULT DDERR_COLORKEYNOTSET = MakeDDHResult(400);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDDHResult(410);
constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = MakeDDHResult(420);
constexpr HRESULT DDERR_SURFACEBUSY = MakeDDHResult(430);
constexpr HRESULT DDERR_SURFACEISOBSCURED = MakeDDHResult(440);
constexpr HRESULT DDERR_SURFACELOST = MakeDDHResult(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDDHResult(460);
constexpr HRESULT DDERR_TOOBIGHEIGHT = MakeDDHResult(470);
constexpr HRESULT DDERR_TOOBIGSIZE = MakeDDHResult(480);
constexpr HRESULT DDERR_TOOBIGWIDTH = MakeDDHResult(490);
constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MakeDDHResult(510);
constexpr HRESULT DDERR_UNSUPPORTEDMASK = MakeDDHResult(520);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MakeDDHResult(537);
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeDDHResult(540);
constexpr HRESULT DDERR_XALIGN = MakeDDHResult(560);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeDDHResult(561);
constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MakeDDHResult(562);
constexpr HRESULT DDERR_NODIRECTDRAWHW = MakeDDHResult(563);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDDHResult(564);
constexpr HRESULT DDERR_NOEMULATION = MakeDDHResult(565);
constexpr HRESULT DDERR_REGIONTOOSMALL = MakeDDHResult(566);
constexpr HRESULT DDERR_CLIPPERISUSINGHWND = MakeDDHResult(567);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeDDHResult(568);
constexpr HRESULT DDERR_NOHWND = MakeDDHResult(569);
constexpr HRESULT DDERR_HWNDSUBCLASSED = MakeDDHResult(570);
constexpr HRESULT DDERR_HWNDALREADYSET = MakeDDHResult(571);
constexpr HRESULT DDERR_NOPALETTEATTACHED = MakeDDHResult(572);
constexpr HRESULT DDERR_NOPALETTEHW = MakeDDHResult(573);
constexpr HRESULT DDERR_BLTFASTCANTCLIP = MakeDDHResult(574);
constexpr HRESULT DDERR_NOBLTHW = MakeDDHResult(575);
constexpr HRESULT DDERR_NODDROPSHW = MakeDDHResult(576);
constexpr HRESULT DDERR_OVERLAYNOTVISIBLE = MakeDDHResult(577);
constexpr HRESULT DDERR_NOOVERLAYDEST = MakeDDHResult(578);
constexpr HRESULT DDERR_INVALIDPOSITION = MakeDDHResult(579);
constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = MakeDDHResult(580);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MakeDDHResult(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDDHResult(582);
constexpr HRESULT DDERR_CANTDUPLICATE = MakeDDHResult(583);
constexpr HRESULT DDERR_NOTLOCKED = MakeDDHResult(584);
constexpr HRESULT DDERR_CANTCREATEDC = MakeDDHResult(585);
constexpr HRESULT DDERR_NODC = MakeDDHResult(586);
constexpr HRESULT DDERR_WRONGMODE = MakeDDHResult(587);
constexpr HRESULT DDERR_IMPLICITLYCREATED = MakeDDHResult(588);
constexpr HRESULT DDERR_NOTPALETTIZED = MakeDDHResult(589);

// ---- Flags --------------------------------------------------------------------------------

constexpr DWORD DDENUMRET_CANCEL = 0;
constexpr DWORD DDENUMRET_OK = 1;

constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_FPUSETUP = 0x00000800;

constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr DWORD DDSD_ALPHABITDEPTH = 0x00000080;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;

constexpr DWORD DDSCAPS_ALPHA = 0x00000002;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
constexpr DWORD DDSCAPS_WRITEONLY = 0x00010000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_OWNDC = 0x00040000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;

constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;

// Bit-depth flags, as in render and z-buffer depth masks.
constexpr DWORD DDBD_1 = 0x00004000;
constexpr DWORD DDBD_2 = 0x00002000;
constexpr DWORD DDBD_4 = 0x00001000;
constexpr DWORD DDBD_8 = 0x00000800;
constexpr DWORD DDBD_16 = 0x00000400;
constexpr DWORD DDBD_24 = 0x00000200;
constexpr DWORD DDBD_32 = 0x00000100;

constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDLOCK_WAIT = 0x00000001;

// ---- Structures ----------------------------------------------------------------------------

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
  DWORD dwSize;  // 32
  DWORD dwFlags;
  DWORD dwFourCC;
  union {
    DWORD dwRGBBitCount;
    DWORD dwZBufferBitDepth;
  };
  union {
    DWORD dwRBitMask;
    DWORD dwZBitMask;
  };
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

// The 108-byte surface description. Surface memory is never handed out through it, so the
// surface pointer keeps the 32-bit slot of the original layout and reads 0.
struct DDSURFACEDESC {
  DWORD dwSize;  // 108
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  union {
    LONG lPitch;
    DWORD dwLinearSize;
  };
  DWORD dwBackBufferCount;
  union {
    DWORD dwMipMapCount;
    DWORD dwZBufferBitDepth;
    DWORD dwRefreshRate;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  DWORD lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};
static_assert(sizeof(DDSURFACEDESC) == 108);

// Driver capabilities in their 380-byte form. Only the memory figures are filled in by the
// stand-in; every other field reads 0.
struct DDCAPS {
  DWORD dwSize;  // 380
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwFXAlphaCaps;
  DWORD dwPalCaps;
  DWORD dwSVCaps;
  DWORD dwAlphaBltConstBitDepths;
  DWORD dwAlphaBltPixelBitDepths;
  DWORD dwAlphaBltSurfaceBitDepths;
  DWORD dwAlphaOverlayConstBitDepths;
  DWORD dwAlphaOverlayPixelBitDepths;
  DWORD dwAlphaOverlaySurfaceBitDepths;
  DWORD dwZBufferBitDepths;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwReserved[78];
};
static_assert(sizeof(DDCAPS) == 380);

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwFillColor;  // with DDBLT_COLORFILL: the pixel value to fill with
};

using LPDDENUMCALLBACKA = BOOL(WINAPI*)(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
using LPDDENUMMODESCALLBACK = HRESULT(WINAPI*)(DDSURFACEDESC* mode, LPVOID context);

// ---- Interfaces ----------------------------------------------------------------------------

struct IDirectDraw : IUnknown {
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
  // Primary surface, flipping chain, off-screen plain surface or z-buffer, as flags and caps ask.
  virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
  // Calls back once per display mode (resolution and depth; refresh rates folded).
  virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                                   LPDDENUMMODESCALLBACK callback) = 0;
  virtual HRESULT GetCaps(DDCAPS* hardware, DDCAPS* emulation) = 0;
  virtual HRESULT GetDisplayMode(DDSURFACEDESC* mode) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
};

// Only created to prove the interface exists; it offers nothing beyond IUnknown here.
struct IDirectDraw7 : IUnknown {};

struct IDirectDrawSurface : IUnknown {
  virtual HRESULT AddAttachedSurface(IDirectDrawSurface* attached) = 0;
  // Copies, stretches (nearest sample) and converts; DDBLT_COLORFILL fills with a raw pixel
  // value. On the windowed primary the destination is in screen coordinates and the picture
  // lands only in the client area of the clipper's window.
  virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
  // Swaps the memory of the primary and its back buffer and shows the new front on the
  // full-screen window. Never waits: DDFLIP_WAIT is accepted and changes nothing.
  virtual HRESULT Flip(IDirectDrawSurface* override, DWORD flags) = 0;
  virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** attached) = 0;
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
  // Every surface is lost after a display mode change and when a full-screen exclusive
  // application is deactivated. Restore clears the memory; a flipping chain comes back
  // (both buffers at once) only in the mode it was made in, else DDERR_WRONGMODE.
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  // Locks the whole surface: *memory and *pitch describe its pixels until Unlock.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void** memory) = 0;
  virtual HRESULT Unlock(void* memory) = 0;
};

struct IDirectDrawClipper : IUnknown {
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
  virtual HRESULT GetHWnd(HWND* window) = 0;
};

extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDraw7;
extern const IID IID_IDirectDrawSurface;
extern const IID IID_IDirectDrawClipper;

// ---- Entry points --------------------------------------------------------------------------

HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
// guid null or all zero: the primary display driver.
HRESULT WINAPI DirectDrawCreate(GUID* guid, IDirectDraw** directDraw, IUnknown* outer);
HRESULT WINAPI DirectDrawCreateEx(GUID* guid, void** object, REFIID iid, IUnknown* outer);
