// Interface and device identifiers. The values are our own: 'LMVX' in the first word,
// a serial number in the last byte.
#include "platform/d3drm.h"

namespace {
// Only the last byte varies, so each identifier needs a serial of its own, or two of them would
// compare equal. Being constexpr, it lets the constants below be set before any dynamic
// initialiser runs.
constexpr GUID lumivexGuid(BYTE serial) {
  return {0x4C4D5658, 0x0000, 0x1000, {0x80, 0x00, 'L', 'U', 'M', 'I', 'V', serial}};
}
}  // namespace

// Serials are grouped by interface family: DirectDraw from 0x01, Direct3D from 0x10, retained mode
// from 0x20.
const IID IID_IDirectDraw = lumivexGuid(0x01);
const IID IID_IDirectDraw7 = lumivexGuid(0x02);
const IID IID_IDirectDrawSurface = lumivexGuid(0x03);
const IID IID_IDirectDrawClipper = lumivexGuid(0x04);

const IID IID_IDirect3D2 = lumivexGuid(0x10);
const IID IID_IDirect3DDevice2 = lumivexGuid(0x11);
const GUID IID_IDirect3DRGBDevice = lumivexGuid(0x12);
const GUID IID_IDirect3DRampDevice = lumivexGuid(0x13);
const GUID IID_IDirect3DHALDevice = lumivexGuid(0x14);

// 0x20 to 0x2C are taken here; a further retained-mode identifier continues at 0x2D.
const IID IID_IDirect3DRM = lumivexGuid(0x20);
const IID IID_IDirect3DRM3 = lumivexGuid(0x21);
const IID IID_IDirect3DRMFrame = lumivexGuid(0x22);
const IID IID_IDirect3DRMFrame3 = lumivexGuid(0x23);
const IID IID_IDirect3DRMMeshBuilder3 = lumivexGuid(0x24);
const IID IID_IDirect3DRMMesh = lumivexGuid(0x25);
const IID IID_IDirect3DRMLight = lumivexGuid(0x26);
const IID IID_IDirect3DRMMaterial2 = lumivexGuid(0x27);
const IID IID_IDirect3DRMTexture3 = lumivexGuid(0x28);
const IID IID_IDirect3DRMWrap = lumivexGuid(0x29);
const IID IID_IDirect3DRMDevice3 = lumivexGuid(0x2A);
const IID IID_IDirect3DRMWinDevice = lumivexGuid(0x2B);
const IID IID_IDirect3DRMViewport2 = lumivexGuid(0x2C);
