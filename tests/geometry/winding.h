// Reads the triangles out of AddTriangles records by the builder's rules (list, strip with
// alternating order, fan around the first record) and checks which way they face.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/geometry.h"

namespace winding {

using Triangle = std::array<PrimitiveVertex, 3>;

inline std::vector<Triangle> triangles(const std::vector<PrimitiveVertex>& run) {
  std::vector<Triangle> out;
  if (run.size() < 3) return out;
  switch (run[0].type) {
    case D3DRMVERTEX_LIST:
      for (std::size_t k = 0; k + 2 < run.size(); k += 3) out.push_back({run[k], run[k + 1], run[k + 2]});
      break;
    case D3DRMVERTEX_STRIP:
      for (std::size_t k = 0; k + 2 < run.size(); ++k)
        out.push_back(k % 2 == 0 ? Triangle{run[k], run[k + 1], run[k + 2]} : Triangle{run[k], run[k + 2], run[k + 1]});
      break;
    case D3DRMVERTEX_FAN:
      for (std::size_t k = 0; k + 2 < run.size(); ++k) out.push_back({run[0], run[k + 1], run[k + 2]});
      break;
  }
  return out;
}

// The side from which the vertices run clockwise (left-handed world): (v1 - v0) x (v2 - v0).
inline D3DVECTOR frontNormal(const Triangle& t) {
  float ax = t[1].x - t[0].x, ay = t[1].y - t[0].y, az = t[1].z - t[0].z;
  float bx = t[2].x - t[0].x, by = t[2].y - t[0].y, bz = t[2].z - t[0].z;
  return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

// Empty when every triangle's front agrees with each of its vertex normals (when asked) and,
// for a convex solid around the origin, points away from it; otherwise the first offender.
inline std::string firstBackwards(const std::vector<PrimitiveVertex>& run, bool againstNormals, bool aroundOrigin) {
  std::vector<Triangle> list = triangles(run);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Triangle& t = list[i];
    D3DVECTOR n = frontNormal(t);
    for (const PrimitiveVertex& v : t)
      if (againstNormals && n.x * v.nx + n.y * v.ny + n.z * v.nz <= 0.0f) return "triangle " + std::to_string(i) + " faces against its normals";
    if (aroundOrigin) {
      float cx = (t[0].x + t[1].x + t[2].x) / 3, cy = (t[0].y + t[1].y + t[2].y) / 3, cz = (t[0].z + t[1].z + t[2].z) / 3;
      if (n.x * cx + n.y * cy + n.z * cz <= 0.0f) return "triangle " + std::to_string(i) + " faces inwards";
    }
  }
  return "";
}

}  // namespace winding
