// Planes far from the solid.
//
// A plane that every point of the widened solid keeps well away from takes
// no part in any final point: such a point lies inside every half-space, so
// not on that plane, and not within the merge distance of its limit either,
// so no candidate it removes could have hidden a final point. Leaving it out
// changes no final point and no merging among them, and the enumeration of
// the remaining planes (in their given order) gives the same list.
//
// The solid is bounded by a ball about the origin: a few of the planes
// nearest the origin are kept whatever happens, and for every cell of a cube
// map of directions, one of them with a normal well inside the cell's
// hemisphere bounds how far the solid reaches in that cell's directions.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/detail/direction_cells.hpp"
#include "geometry/detail/vertex_planes.hpp"

namespace orvel::geometry::detail::vertex_search {

std::optional<NearSet> without_far_planes(const Planes& set) {
  static const std::vector<DirectionCell> cells = direction_cells(8);
  constexpr std::size_t anchors = 40;
  const std::size_t n = set.size();
  if (n < 2 * anchors) return std::nullopt;
  double scale = set.slack;
  for (const HalfSpace& plane : set.planes) scale = std::max(scale, std::fabs(plane.offset));
  if (!(scale < 1e100) || !std::isfinite(set.slack) || !(set.slack >= 0.0)) return std::nullopt;
  // Well beyond the vertex-plane distance, the merge distance and every
  // rounding of a point within the ball.
  const double margin = 1e-6 * scale + 1e3 * (set.on_plane_distance + set.merge) + 1e-7;

  // The ball found below reaches at least the nearest limit, so only planes
  // beyond that by the margin can be left out; when they are too few (all
  // planes at about one distance), the search for the ball is not made.
  double nearest_limit = std::numeric_limits<double>::infinity();
  for (const double limit : set.limit) nearest_limit = std::min(nearest_limit, limit);
  const double least_radius = std::max(0.0, nearest_limit);
  std::size_t beyond = 0;
  for (const HalfSpace& plane : set.planes) {
    beyond += least_radius < plane.offset - margin ? 1 : 0;
  }
  if ((n - beyond) * 5 > n * 4) return std::nullopt;

  std::vector<std::pair<double, std::size_t>> nearest(n);
  for (std::size_t m = 0; m < n; ++m) nearest[m] = {set.planes[m].offset, m};
  // A fifth of the planes must lie beyond the ball by the margin, so a ball
  // that reaches the offset of the fifth farthest, less the margin, leaves
  // out too few; the search for it ends there (a cut stone, whose planes
  // are all faces).
  const std::size_t fifth = (n + 4) / 5;
  std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(fifth - 1),
                   nearest.end(), std::greater<>());
  const double too_far = nearest[fifth - 1].first - margin;
  // The planes nearest the origin bound the ball; they always stay.
  std::nth_element(nearest.begin(), nearest.begin() + anchors - 1, nearest.end());
  nearest.resize(anchors);

  // x = t·e with e in a cell: n·e >= n·centre − chord, so n·x <= limit gives
  // t <= limit / (n·centre − chord) whenever that is positive.
  double radius = 0.0;
  for (const DirectionCell& cell : cells) {
    const double turn = cell.chord * 1.001 + 1e-12;
    double reach = std::numeric_limits<double>::infinity();
    for (const auto& [offset, m] : nearest) {
      const double facing = dot(set.planes[m].normal, cell.centre) - turn;
      if (facing > 0.01) reach = std::min(reach, std::max(0.0, set.limit[m]) / facing);
    }
    if (!std::isfinite(reach)) return std::nullopt;
    radius = std::max(radius, reach);
    if (!(radius < too_far)) return std::nullopt;
  }
  radius = radius * (1.0 + 1e-9) + 1e-12 * scale;

  std::vector<bool> keep(n, false);
  for (const auto& [offset, m] : nearest) keep[m] = true;
  NearSet kept;
  for (std::size_t m = 0; m < n; ++m) {
    if (keep[m] || !(radius < set.planes[m].offset - margin)) {
      kept.planes.push_back(set.planes[m]);
      kept.given.push_back(static_cast<std::uint32_t>(m));
    }
  }
  if (kept.planes.size() * 5 > n * 4) return std::nullopt;
  return kept;
}

}  // namespace orvel::geometry::detail::vertex_search
