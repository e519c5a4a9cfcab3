// Vectors and matrices of the retained-mode runtime, in the platform's row-vector form:
// a point p (as [x y z 1]) goes through M as p·M; rows 0-2 of a frame matrix are its axes
// and row 3 its origin, all in parent coordinates. Column 3 is always (0, 0, 0, 1): every
// matrix here is affine, so inverses and products never need the fourth column.
#pragma once

#include <cmath>

namespace retained {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return a * s; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The plain numeric cross product, whatever the handedness.
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
// Unit vector along a; the zero vector stays zero.
inline Vec3 normalized(Vec3 a) {
  float len = length(a);
  return len > 0 ? a * (1.0f / len) : Vec3{};
}

struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4 identity() { return {}; }
  Vec3 row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  void setRow(int i, Vec3 v) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
  }
};

inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// p·M with p = [x y z 1].
inline Vec3 transformPoint(Vec3 p, const Matrix4& a) {
  return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0],
          p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1],
          p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2]};
}

// d·M over the upper 3x3 part: directions ignore the origin.
inline Vec3 transformDirection(Vec3 d, const Matrix4& a) {
  return {d.x * a.m[0][0] + d.y * a.m[1][0] + d.z * a.m[2][0],
          d.x * a.m[0][1] + d.y * a.m[1][1] + d.z * a.m[2][1],
          d.x * a.m[0][2] + d.y * a.m[1][2] + d.z * a.m[2][2]};
}

inline bool isAffine(const Matrix4& a) {
  return a.m[0][3] == 0 && a.m[1][3] == 0 && a.m[2][3] == 0 && a.m[3][3] == 1;
}

// Inverse of an affine matrix [A 0; t 1] = [A⁻¹ 0; -t·A⁻¹ 1]. False when A is singular.
inline bool invertAffine(const Matrix4& a, Matrix4* out) {
  const auto& m = a.m;
  float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  if (!(std::fabs(det) > 1e-30f) || !std::isfinite(det)) return false;
  float k = 1.0f / det;
  Matrix4 r;
  r.m[0][0] = c00 * k;
  r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  r.m[1][0] = c01 * k;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  r.m[2][0] = c02 * k;
  r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
  r.setRow(3, -transformDirection(a.row(3), r));
  *out = r;
  return true;
}

// Every frame matrix is built from invertible steps, so a failed inverse is a broken
// invariant; the identity keeps the maths finite.
inline Matrix4 inverseOf(const Matrix4& a) {
  Matrix4 r;
  if (!invertAffine(a, &r)) return Matrix4::identity();
  return r;
}

inline Matrix4 translation(Vec3 t) {
  Matrix4 r;
  r.setRow(3, t);
  return r;
}

inline Matrix4 scaling(Vec3 s) {
  Matrix4 r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

// Turn by theta radians about the unit axis a; a positive angle about +z takes +x to +y.
inline Matrix4 rotation(Vec3 a, float theta) {
  float c = std::cos(theta), s = std::sin(theta), k = 1 - c;
  Matrix4 r;
  r.m[0][0] = c + a.x * a.x * k;
  r.m[0][1] = a.x * a.y * k + a.z * s;
  r.m[0][2] = a.x * a.z * k - a.y * s;
  r.m[1][0] = a.y * a.x * k - a.z * s;
  r.m[1][1] = c + a.y * a.y * k;
  r.m[1][2] = a.y * a.z * k + a.x * s;
  r.m[2][0] = a.z * a.x * k + a.y * s;
  r.m[2][1] = a.z * a.y * k - a.x * s;
  r.m[2][2] = c + a.z * a.z * k;
  return r;
}

// |u⊥| small against |u|: u is (nearly) parallel to the unit vector zAxis.
inline bool parallelTo(Vec3 u, Vec3 zAxis) {
  Vec3 perp = u - zAxis * dot(u, zAxis);
  return !(length(perp) >= 1e-6f * length(u)) || length(u) == 0;
}

}  // namespace retained
