// Temporary: stands in for the device and drawing code until it lands. Whoever adds the
// real createDevice, clearViewport, renderViewport and forceUpdateViewport deletes this file.
#include "platform/retained/objects.h"

namespace retained {

HRESULT createDevice(GUID*, IDirectDraw*, IDirectDrawSurface*, DWORD, IDirect3DRMDevice3** device) {
  *device = nullptr;
  return D3DRMERR_NOTDONEYET;
}
HRESULT clearViewport(Viewport&, DWORD) { return D3DRMERR_NOTDONEYET; }
HRESULT renderViewport(Viewport&, Frame&) { return D3DRMERR_NOTDONEYET; }
HRESULT forceUpdateViewport(Viewport&, DWORD, DWORD, DWORD, DWORD) { return D3DRMERR_NOTDONEYET; }

}  // namespace retained
