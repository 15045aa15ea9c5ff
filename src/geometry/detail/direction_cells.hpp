#pragma once

// A cube map of the sphere of directions: cells small enough that one
// direction stands for all the directions of its cell, within a known
// chord. Used to bound a solid, or prove it bounded, one cell at a time
// instead of one pair of planes at a time.

#include <vector>

#include "geometry/vec3.hpp"

namespace orvel::geometry::detail {

struct DirectionCell {
  Vec3 centre;         // a unit direction
  double chord = 0.0;  // the farthest any direction in the cell lies from the centre
};

// Each face of the cube split into split × split cells, face by face
// (+x, −x, +y, −y, +z, −z), row by row.
std::vector<DirectionCell> direction_cells(int split);

}  // namespace orvel::geometry::detail
