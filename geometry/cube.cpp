// The cube of edge 2 around the origin, as six four-sided faces or as twelve triangles.
// Every face runs clockwise seen from outside, so its front faces outwards.
#include "geometry/geometry.h"

static D3DVECTOR CubeVertices[8] = {
    {1.0f, 1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f},
    {1.0f, 1.0f, 1.0f},  {1.0f, -1.0f, 1.0f},  {-1.0f, -1.0f, 1.0f},  {-1.0f, 1.0f, 1.0f},
};

// Vertex count, then the indices, per face; a count of 0 ends the list.
static DWORD CubeFaceData[31] = {
    4, 0, 1, 2, 3,  // z = -1
    4, 7, 6, 5, 4,  // z = +1
    4, 4, 5, 1, 0,  // x = +1
    4, 3, 2, 6, 7,  // x = -1
    4, 4, 0, 3, 7,  // y = +1
    4, 1, 5, 6, 2,  // y = -1
    0,
};

// Two triangles per side, in the order of the faces above.
static const int CubeTriangleIndices[36] = {
    0, 1, 2, 2, 3, 0, 7, 6, 5, 5, 4, 7, 4, 5, 1, 1, 0, 4,
    3, 2, 6, 6, 7, 3, 4, 0, 3, 3, 7, 4, 1, 5, 6, 6, 2, 1,
};

// Refilled by every call: no heap block for the cube.
static PrimitiveVertex CubeTriangles[36];

int AddCubeFaces(IDirect3DRMMeshBuilder3* builder, D3DVALUE crease) {
  if (builder == nullptr) return 0;
  builder->AddFaces(8, CubeVertices, 0, nullptr, CubeFaceData, nullptr);
  builder->GenerateNormals(crease, D3DRMGENERATENORMALS_USECREASEANGLE);
  return 1;
}

int AddCubeTriangles(IDirect3DRMMeshBuilder3* builder, D3DVALUE crease) {
  if (builder == nullptr) return 0;
  for (int k = 0; k < 36; ++k) {
    const D3DVECTOR& corner = CubeVertices[CubeTriangleIndices[k]];
    CubeTriangles[k] = {D3DRMVERTEX_LIST, corner.x, corner.y, corner.z, 0.0f, 0.0f, 0.0f};
  }
  builder->AddTriangles(0, D3DRMFVF_TYPE | D3DRMFVF_NORMAL, 36, CubeTriangles);
  // The zero normals are left for the builder to work out from the faces.
  builder->GenerateNormals(crease, D3DRMGENERATENORMALS_USECREASEANGLE);
  return 1;
}
