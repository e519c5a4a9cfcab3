// Uniform scaling of a mesh builder so that its largest extent becomes a given size.
#include "geometry/geometry.h"

void FitToSize(IDirect3DRMMeshBuilder3* builder, D3DVALUE size) {
  if (builder == nullptr) return;
  D3DRMBOX box = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  builder->GetBox(&box);

  D3DVALUE extentX = box.max.x - box.min.x;
  D3DVALUE extentY = box.max.y - box.min.y;
  D3DVALUE extentZ = box.max.z - box.min.z;
  D3DVALUE largest = 0.0f;
  if (extentX > largest) largest = extentX;
  if (extentY > largest) largest = extentY;
  if (extentZ > largest) largest = extentZ;
  // An empty or flat-to-a-point builder has nothing to measure: leave it as it is.
  if (!(largest > 0.0f)) return;

  // About the builder's own origin: the geometry is not re-centred.
  D3DVALUE factor = size / largest;
  builder->Scale(factor, factor, factor);
}
