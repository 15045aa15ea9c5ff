#pragma once

// Vector arithmetic of the stone's frame, shared by geometry and the
// construction kernel. Each operation fixes its order of evaluation (and no
// product is contracted), so every caller rounds identically.

#include <cmath>

#include "geometry/vec3.hpp"

namespace orvel::geometry {

constexpr double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

constexpr Vec3 subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

constexpr Vec3 scaled(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

constexpr Vec3 divided(const Vec3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

inline bool finite(const Vec3& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

}  // namespace orvel::geometry
