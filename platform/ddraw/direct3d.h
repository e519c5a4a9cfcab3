// Internal to platform/: the 3D interfaces the surface layer hands out.
#pragma once

#include <vector>

#include "platform/d3d.h"
#include "platform/ddraw/display.h"

namespace ddraw {

// The device enumeration of one driver (what QueryInterface(IID_IDirect3D2) gives).
IDirect3D2* createDirect3D(const std::vector<DeviceInfo>& devices);

// A render-state holder for a 3D device to hand out from GetDirect3DDevice2: it remembers
// every state set (0 until set) and does nothing else. One reference, the caller's.
IDirect3DDevice2* createDirect3DDevice2();

}  // namespace ddraw
