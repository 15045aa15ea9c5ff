#pragma once

// The few vector products the kernel's formulas are written in. Each product
// is rounded on its own (no contraction), so a formula gives the same bits
// on every machine.

#include <cmath>

#include "geometry/vec3.hpp"

namespace orvel::authoring {

inline double dot(const geometry::Vec3& a, const geometry::Vec3& b) noexcept {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline geometry::Vec3 cross(const geometry::Vec3& a, const geometry::Vec3& b) noexcept {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline geometry::Vec3 difference(const geometry::Vec3& a, const geometry::Vec3& b) noexcept {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline double length(const geometry::Vec3& a) noexcept {
  return std::sqrt(dot(a, a));
}

}  // namespace orvel::authoring
