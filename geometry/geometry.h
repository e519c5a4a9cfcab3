// Procedural geometry for the demo scenes: fans, bands, solids of revolution, the cube,
// and uniform scaling to a size. None of them logs; none releases the mesh builder.
#pragma once

#include "platform/d3drm.h"

// The vertex record handed to AddTriangles with D3DRMFVF_TYPE | D3DRMFVF_NORMAL.
struct PrimitiveVertex {
  DWORD type;
  D3DVALUE x, y, z;
  D3DVALUE nx, ny, nz;
};
static_assert(sizeof(PrimitiveVertex) == 28);

int AddFan(IDirect3DRMMeshBuilder3* builder, D3DVECTOR* centre, D3DVALUE radius, D3DVALUE height,
           D3DVALUE normalY, int segments);
int AddBand(IDirect3DRMMeshBuilder3* builder, D3DVECTOR* ringACentre, D3DVECTOR* ringBCentre,
            D3DVALUE ringARadius, D3DVALUE ringBRadius, int segments);

int BuildCone(IDirect3DRMMeshBuilder3* builder, int segments);
int BuildCylinder(IDirect3DRMMeshBuilder3* builder, int segments);
int BuildSphere(IDirect3DRMMeshBuilder3* builder, int segments, int zones);
int AddCubeFaces(IDirect3DRMMeshBuilder3* builder, D3DVALUE crease);
int AddCubeTriangles(IDirect3DRMMeshBuilder3* builder, D3DVALUE crease);
void FitToSize(IDirect3DRMMeshBuilder3* builder, D3DVALUE size);
