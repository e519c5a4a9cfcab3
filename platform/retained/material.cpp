// Materials: power, specular, emissive and an optional ambient reflectance.
#include <cmath>

#include "platform/retained/objects.h"

namespace retained {
namespace {

bool finite(float r, float g, float b) { return std::isfinite(r) && std::isfinite(g) && std::isfinite(b); }

HRESULT read(Vec3 c, D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) {
  // All three pointers are checked before the first write, so a failed call leaves the caller's
  // values alone.
  if (!red || !green || !blue) return D3DRMERR_BADVALUE;
  *red = c.x;
  *green = c.y;
  *blue = c.z;
  return D3DRM_OK;
}

}  // namespace

HRESULT Material::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMMaterial2) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

HRESULT Material::SetPower(D3DVALUE power) {
  // The negated comparison also catches NaN, which fails every ordering test; isfinite then stops
  // infinity.
  if (!(power >= 0) || !std::isfinite(power)) return D3DRMERR_BADVALUE;
  power_ = power;
  return D3DRM_OK;
}

HRESULT Material::SetAmbient(D3DVALUE red, D3DVALUE green, D3DVALUE blue) {
  // Only NaN and infinity are refused. Negative values and values above 1 are stored as given,
  // since lightVertex clamps its final colour.
  if (!finite(red, green, blue)) return D3DRMERR_BADVALUE;
  ambient_ = {red, green, blue};
  // Set even when the colour given is white: from here on lightVertex takes ambient_ instead of
  // the face colour, and no setter here turns that back.
  hasAmbient_ = true;
  return D3DRM_OK;
}

HRESULT Material::SetSpecular(D3DVALUE red, D3DVALUE green, D3DVALUE blue) {
  if (!finite(red, green, blue)) return D3DRMERR_BADVALUE;
  specular_ = {red, green, blue};
  return D3DRM_OK;
}

HRESULT Material::SetEmissive(D3DVALUE red, D3DVALUE green, D3DVALUE blue) {
  if (!finite(red, green, blue)) return D3DRMERR_BADVALUE;
  emissive_ = {red, green, blue};
  return D3DRM_OK;
}

// Until SetAmbient, the ambient reflectance follows the face colour; reported as white.
HRESULT Material::GetAmbient(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) {
  return read(hasAmbient_ ? ambient_ : Vec3{1, 1, 1}, red, green, blue);
}
HRESULT Material::GetSpecular(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) {
  return read(specular_, red, green, blue);
}
HRESULT Material::GetEmissive(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) {
  return read(emissive_, red, green, blue);
}

}  // namespace retained
