// Triangle fans and bands around the y axis, handed to a mesh builder in one AddTriangles
// call each. Angles run in the xz plane from +z towards +x: a rim point at angle t lies at
// (r sin t, 0, r cos t) from the axis.
#include <cmath>
#include <new>

#include "geometry/geometry.h"

// The full turn as a 32-bit float; every angle is derived from it in float.
static const D3DVALUE TwoPi = 6.2831855f;

// An odd count is raised by one (remainder by truncation, so -3 becomes -2). Counts below
// 2 leave no step to take and are refused with 0.
static long long UsableSegments(int segments) {
  long long count = segments;
  if (count % 2 != 0) count += 1;
  return count < 2 ? 0 : count;
}

static void SetVertex(PrimitiveVertex* vertex, DWORD type, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE nx,
                      D3DVALUE ny, D3DVALUE nz) {
  vertex->type = type;
  vertex->x = x;
  vertex->y = y;
  vertex->z = z;
  vertex->nx = nx;
  vertex->ny = ny;
  vertex->nz = nz;
}

static void NormalizeNormal(PrimitiveVertex* vertex) {
  D3DVECTOR normal = {vertex->nx, vertex->ny, vertex->nz};
  D3DRMVectorNormalize(&normal);
  vertex->nx = normal.x;
  vertex->ny = normal.y;
  vertex->nz = normal.z;
}

int AddFan(IDirect3DRMMeshBuilder3* builder, D3DVECTOR* centre, D3DVALUE radius, D3DVALUE height,
           D3DVALUE normalY, int segments) {
  if (builder == nullptr || centre == nullptr) return 0;
  long long n = UsableSegments(segments);
  if (n == 0) return 0;

  PrimitiveVertex* records = new (std::nothrow) PrimitiveVertex[n + 2];
  if (records == nullptr) return 0;

  // The centre normal keeps the caller's length; the rim normals are unit length.
  SetVertex(&records[0], D3DRMVERTEX_FAN, centre->x, centre->y, centre->z, 0.0f, normalY, 0.0f);

  // The sign of normalY picks the direction of travel, and with it the side the fan faces:
  // rising angles (clockwise seen from +y) face +y, falling angles face -y.
  D3DVALUE step = TwoPi / static_cast<D3DVALUE>(n);
  D3DVALUE start = 0.0f;
  D3DVALUE stride = -step;
  if (!(normalY > 0.0f)) {
    start = TwoPi;
    stride = step;
  }
  for (long long i = 0; i <= n; ++i) {
    D3DVALUE angle = start - static_cast<D3DVALUE>(i) * stride;
    D3DVALUE sine = static_cast<D3DVALUE>(std::sin(angle));
    D3DVALUE cosine = static_cast<D3DVALUE>(std::cos(angle));
    PrimitiveVertex* rim = &records[i + 1];
    D3DVALUE x = centre->x + radius * sine;
    D3DVALUE y = centre->y + height;
    D3DVALUE z = centre->z + radius * cosine;
    // A flat disc has one normal; a mantle leans its normals outwards against normalY.
    if (height == 0.0f)
      SetVertex(rim, D3DRMVERTEX_FAN, x, y, z, 0.0f, normalY, 0.0f);
    else
      SetVertex(rim, D3DRMVERTEX_FAN, x, y, z, radius * sine, normalY, radius * cosine);
    NormalizeNormal(rim);
  }

  builder->AddTriangles(0, D3DRMFVF_TYPE | D3DRMFVF_NORMAL, static_cast<DWORD>(n + 2), records);
  delete[] records;
  return 1;
}

int AddBand(IDirect3DRMMeshBuilder3* builder, D3DVECTOR* ringACentre, D3DVECTOR* ringBCentre,
            D3DVALUE ringARadius, D3DVALUE ringBRadius, int segments) {
  if (builder == nullptr || ringACentre == nullptr || ringBCentre == nullptr) return 0;
  long long n = UsableSegments(segments);
  if (n == 0) return 0;

  // Two rings of n + 1 records must still be countable by AddTriangles.
  if (2 * (n + 1) > 0xFFFFFFFFLL) return 0;
  PrimitiveVertex* records = new (std::nothrow) PrimitiveVertex[2 * (n + 1)];
  if (records == nullptr) return 0;

  // Only the heights of the centres count: a band always stands on the y axis, and its
  // normals point away from the builder's origin.
  D3DVALUE heightA = ringACentre->y;
  D3DVALUE heightB = ringBCentre->y;
  D3DVALUE step = TwoPi / static_cast<D3DVALUE>(n);
  for (long long i = 0; i <= n; ++i) {
    D3DVALUE angle = static_cast<D3DVALUE>(i) * step;
    D3DVALUE sine = static_cast<D3DVALUE>(std::sin(angle));
    D3DVALUE cosine = static_cast<D3DVALUE>(std::cos(angle));
    PrimitiveVertex* a = &records[2 * i];
    PrimitiveVertex* b = &records[2 * i + 1];
    SetVertex(a, D3DRMVERTEX_STRIP, ringARadius * sine, heightA, ringARadius * cosine, ringARadius * sine, heightA,
              ringARadius * cosine);
    SetVertex(b, D3DRMVERTEX_STRIP, ringBRadius * sine, heightB, ringBRadius * cosine, ringBRadius * sine, heightB,
              ringBRadius * cosine);
    NormalizeNormal(a);
    NormalizeNormal(b);
  }

  builder->AddTriangles(0, D3DRMFVF_TYPE | D3DRMFVF_NORMAL, static_cast<DWORD>(2 * (n + 1)), records);
  delete[] records;
  return 1;
}
