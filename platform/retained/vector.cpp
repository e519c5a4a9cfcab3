// The D3DRMVector helpers: plain float arithmetic on three-component vectors.
#include <cmath>

#include "platform/d3drm.h"

D3DVECTOR* D3DRMVectorNormalize(D3DVECTOR* v) {
  if (!v) return v;
  D3DVALUE len = D3DRMVectorModulus(v);
  // A zero vector has no direction; it stays zero rather than turning into NaNs.
  if (len > 0) {
    v->x /= len;
    v->y /= len;
    v->z /= len;
  }
  return v;
}

D3DVALUE D3DRMVectorModulus(D3DVECTOR* v) { return v ? std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) : 0; }

D3DVALUE D3DRMVectorDotProduct(D3DVECTOR* a, D3DVECTOR* b) {
  return (a && b) ? a->x * b->x + a->y * b->y + a->z * b->z : 0;
}

D3DVECTOR* D3DRMVectorCrossProduct(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b) {
  if (!result || !a || !b) return result;
  D3DVECTOR r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *result = r;  // result may alias a or b
  return result;
}

D3DVECTOR* D3DRMVectorAdd(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b) {
  if (!result || !a || !b) return result;
  *result = {a->x + b->x, a->y + b->y, a->z + b->z};
  return result;
}

D3DVECTOR* D3DRMVectorSubtract(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b) {
  if (!result || !a || !b) return result;
  *result = {a->x - b->x, a->y - b->y, a->z - b->z};
  return result;
}

D3DVECTOR* D3DRMVectorScale(D3DVECTOR* result, D3DVECTOR* v, D3DVALUE factor) {
  if (!result || !v) return result;
  *result = {v->x * factor, v->y * factor, v->z * factor};
  return result;
}
