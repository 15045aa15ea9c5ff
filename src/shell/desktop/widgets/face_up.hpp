#pragma once

// Which way a face of a stone looks when the stone is seen face up: the
// Cut Studio's and the Library's plan drawings split the faces into crown
// and pavilion by it and leave out the girdle.

#include <cmath>
#include <cstddef>
#include <optional>

#include "geometry/geometry.hpp"

namespace orvel::shell::desktop::detail {

// The z component of the face's outward unit normal: Newell's normal over
// its loop, turned away from `centre`. None when the loop has fewer than
// three corners, names a corner the solid does not have, or has no area.
inline std::optional<double> facing_up(const geometry::Solid& solid, const geometry::Face& face,
                                       const geometry::Vec3& centre) {
  const std::size_t corners = face.loop.size();
  if (corners < 3) return std::nullopt;
  geometry::Vec3 normal;
  geometry::Vec3 middle;
  for (std::size_t i = 0; i < corners; ++i) {
    const auto a_index = face.loop[i];
    const auto b_index = face.loop[(i + 1) % corners];
    if (a_index >= solid.vertices.size() || b_index >= solid.vertices.size()) return std::nullopt;
    const geometry::Vec3& a = solid.vertices[a_index].position;
    const geometry::Vec3& b = solid.vertices[b_index].position;
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
    middle.x += a.x;
    middle.y += a.y;
    middle.z += a.z;
  }
  const double n = static_cast<double>(corners);
  const double outward = normal.x * (middle.x / n - centre.x) + normal.y * (middle.y / n - centre.y) +
                         normal.z * (middle.z / n - centre.z);
  const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  if (length <= 1e-12) return std::nullopt;
  return (outward < 0.0 ? -normal.z : normal.z) / length;
}

}  // namespace orvel::shell::desktop::detail
