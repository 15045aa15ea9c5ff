#pragma once

// A 3 by 3 matrix of the stone's frame, stored row by row, with the few
// operations an affine map of the stone needs.

#include <array>
#include <cstddef>

#include "geometry/vec3.hpp"

namespace orvel::geometry {

struct Mat3 {
  // Row by row: m[3 * row + column].
  std::array<double, 9> m{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

  static Mat3 identity() { return Mat3{}; }
  static Mat3 diagonal(double x, double y, double z) {
    return Mat3{{x, 0.0, 0.0, 0.0, y, 0.0, 0.0, 0.0, z}};
  }

  double at(int row, int column) const { return m[static_cast<std::size_t>(3 * row + column)]; }

  friend bool operator==(const Mat3&, const Mat3&) = default;
};

inline Vec3 apply(const Mat3& a, const Vec3& v) {
  return {a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
          a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z};
}

// Expanded along the first row.
inline double determinant(const Mat3& a) {
  const auto& m = a.m;
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The inverse transpose: the cofactor matrix over the determinant. It
// carries a plane's normal through the map the matrix is the linear part of.
inline Mat3 inverse_transpose(const Mat3& a) {
  const auto& m = a.m;
  const double det = determinant(a);
  Mat3 c;
  c.m = {m[4] * m[8] - m[5] * m[7],    -(m[3] * m[8] - m[5] * m[6]), m[3] * m[7] - m[4] * m[6],
         -(m[1] * m[8] - m[2] * m[7]), m[0] * m[8] - m[2] * m[6],    -(m[0] * m[7] - m[1] * m[6]),
         m[1] * m[5] - m[2] * m[4],    -(m[0] * m[5] - m[2] * m[3]), m[0] * m[4] - m[1] * m[3]};
  for (double& value : c.m) value /= det;
  return c;
}

}  // namespace orvel::geometry
