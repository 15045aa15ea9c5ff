// The cells of a cube map of directions.
#include "geometry/detail/direction_cells.hpp"

#include <algorithm>

#include "geometry/vector_ops.hpp"

namespace orvel::geometry::detail {

// A cell, the projection of a square through the origin, is bounded by
// great circles, so its farthest point from the centre is a corner.
std::vector<DirectionCell> direction_cells(int split) {
  std::vector<DirectionCell> cells;
  const auto on_face = [](int axis, double sense, double u, double v) {
    Vec3 p{u, v, sense};
    if (axis == 0) p = {sense, u, v};
    if (axis == 1) p = {v, sense, u};
    return divided(p, length(p));
  };
  for (int axis = 0; axis < 3; ++axis) {
    for (const double sense : {1.0, -1.0}) {
      for (int a = 0; a < split; ++a) {
        for (int b = 0; b < split; ++b) {
          const double u0 = -1.0 + 2.0 * a / split;
          const double v0 = -1.0 + 2.0 * b / split;
          const double u1 = u0 + 2.0 / split;
          const double v1 = v0 + 2.0 / split;
          DirectionCell cell;
          cell.centre = on_face(axis, sense, 0.5 * (u0 + u1), 0.5 * (v0 + v1));
          for (const double u : {u0, u1}) {
            for (const double v : {v0, v1}) {
              cell.chord =
                  std::max(cell.chord, length(subtract(on_face(axis, sense, u, v), cell.centre)));
            }
          }
          cells.push_back(cell);
        }
      }
    }
  }
  return cells;
}

}  // namespace orvel::geometry::detail
