#pragma once

// The stone reduced to unit width about the centre of its bounding box, and
// the probes of the fitting search over it.

#include <array>
#include <vector>

#include "authoring/rough_fit/detail/triangle_index.hpp"
#include "authoring/rough_fit/rough_fit.hpp"

namespace orvel::authoring::detail {

struct PreparedStone {
  std::vector<geometry::Vec3> vertices;  // (p - centre) / width
  double width = 1.0;
  double length = 1.0;
  double height = 1.0;
  double unit_volume = 0.0;  // volume / width³
  geometry::Vec3 centre;     // of the solid's bounding box
};

PreparedStone prepare_stone(const geometry::Solid& solid);

// R = Rz(yaw) Ry(pitch) Rx(roll), row by row.
std::array<double, 9> rotation(double yaw_degrees, double pitch_degrees, double roll_degrees);

// The smallest signed clearance of the placed vertices; -1e9 without
// vertices or when it is not finite.
double min_clearance_for_pose(const TriangleIndex& index, const PreparedStone& stone,
                              const RoughPlacement& placement);

}  // namespace orvel::authoring::detail
