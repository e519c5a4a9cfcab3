// Unit solids of revolution around the y axis, assembled from fans and bands. Each piece is
// added in order; the first piece that fails stops the solid, keeping the pieces before it.
#include <cmath>

#include "geometry/geometry.h"

// The capacity hint goes by the segments as passed, before a primitive raises an odd count;
// a count that makes no sense as a size reserves nothing.
static void ReserveFor(IDirect3DRMMeshBuilder3* builder, long long count) {
  DWORD hint = 0;
  if (count > 0) hint = count > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(count);
  builder->ReserveSpace(hint, hint, hint);
}

int BuildCone(IDirect3DRMMeshBuilder3* builder, int segments) {
  if (builder == nullptr) return 0;
  ReserveFor(builder, 2LL * segments + 4);

  D3DVECTOR apex = {0.0f, 0.5f, 0.0f};
  if (!AddFan(builder, &apex, 1.0f, -1.0f, 0.5f, segments)) return 0;
  D3DVECTOR base = {0.0f, -0.5f, 0.0f};
  if (!AddFan(builder, &base, 1.0f, 0.0f, -0.5f, segments)) return 0;
  return 1;
}

int BuildCylinder(IDirect3DRMMeshBuilder3* builder, int segments) {
  if (builder == nullptr) return 0;
  ReserveFor(builder, 3LL * segments + 6);

  D3DVECTOR top = {0.0f, 0.5f, 0.0f};
  D3DVECTOR bottom = {0.0f, -0.5f, 0.0f};
  if (!AddFan(builder, &top, 0.5f, 0.0f, 0.5f, segments)) return 0;
  if (!AddBand(builder, &top, &bottom, 0.5f, 0.5f, segments)) return 0;
  if (!AddFan(builder, &bottom, 0.5f, 0.0f, -0.5f, segments)) return 0;
  return 1;
}

int BuildSphere(IDirect3DRMMeshBuilder3* builder, int segments, int zones) {
  // Fewer than two zones leave no room for the two caps.
  if (builder == nullptr || zones < 2) return 0;
  ReserveFor(builder, 2LL * (static_cast<long long>(segments) + zones) + 6);

  // Ring j lies at the polar angle j * zoneAngle from the north pole (+y).
  const double zoneAngle = static_cast<double>(3.1415927f) / zones;

  D3DVECTOR northPole = {0.0f, 0.5f, 0.0f};
  if (!AddFan(builder, &northPole, static_cast<D3DVALUE>(0.5 * std::sin(zoneAngle)),
              static_cast<D3DVALUE>(0.5 * std::cos(zoneAngle) - 0.5), 0.5f, segments))
    return 0;

  for (int j = 1; j <= zones - 2; ++j) {
    D3DVECTOR upper = {0.0f, static_cast<D3DVALUE>(0.5 * std::cos(j * zoneAngle)), 0.0f};
    D3DVECTOR lower = {0.0f, static_cast<D3DVALUE>(0.5 * std::cos((j + 1) * zoneAngle)), 0.0f};
    if (!AddBand(builder, &upper, &lower, static_cast<D3DVALUE>(0.5 * std::sin(j * zoneAngle)),
                 static_cast<D3DVALUE>(0.5 * std::sin((j + 1) * zoneAngle)), segments))
      return 0;
  }

  D3DVECTOR southPole = {0.0f, -0.5f, 0.0f};
  const double lastRing = (zones - 1) * zoneAngle;
  if (!AddFan(builder, &southPole, static_cast<D3DVALUE>(0.5 * std::sin(lastRing)),
              static_cast<D3DVALUE>(0.5 * std::cos(lastRing) + 0.5), -0.5f, segments))
    return 0;
  return 1;
}
