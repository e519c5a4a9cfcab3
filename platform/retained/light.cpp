// Lights: ambient and directional, with an unclamped RGB colour.
#include <algorithm>
#include <cmath>

#include "platform/retained/objects.h"

namespace retained {

HRESULT Light::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMLight) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

D3DCOLOR Light::GetColor() {
  auto byte = [](float c) { return static_cast<BYTE>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  return RGBA_MAKE(byte(color_.x), byte(color_.y), byte(color_.z), 255);
}

}  // namespace retained
