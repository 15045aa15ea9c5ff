#pragma once

// Vector arithmetic on the renderer's Vec3 and the crossing to and from the
// optics module's own vector, for the gem model's sources.

#include <cmath>

#include "optics/optics.hpp"
#include "renderer/api/renderer.hpp"

namespace orvel::renderer::gem::detail {

inline Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 mul(Vec3 v, double s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The zero vector, never NaN, when the length is not above 0.
inline Vec3 normalized(Vec3 v) {
  const double length = std::sqrt(dot(v, v));
  if (!(length > 0.0)) return {};
  return {v.x / length, v.y / length, v.z / length};
}

inline optics::Vec3 to_optics(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_optics(optics::Vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace orvel::renderer::gem::detail
