// The strips of a face of many edges: for each line near the face, the
// edges of the face along which it may meet another near line in a final
// point. Two lines whose strips share no edge meet in none, and their pair
// is not tried.
#include "geometry/detail/vertex_edge_strips.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "geometry/detail/diamond_angle.hpp"

namespace orvel::geometry::detail::vertex_search {

bool EdgeStrips::build(std::span<const Point2d> polygon, std::span<const std::size_t> near,
                       const LinesOnPlane& lines, std::span<const HalfSpace> planes,
                       double line_margin) {
  const std::size_t count = near.size();
  const std::size_t corners = polygon.size();
  if (count < least_lines || corners < 4) return false;
  const double u = unit_roundoff;
  // The centre of the corners' bounding box: for a face of many edges
  // round a point (a table) it lies nearer that point than the mean of
  // the corners, which crowd where the edges are short.
  Point2d low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  Point2d high{-low.x, -low.y};
  for (const Point2d& p : polygon) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  centre_ = {0.5 * (low.x + high.x), 0.5 * (low.y + high.y)};
  dx_.resize(corners);
  dy_.resize(corners);
  double farthest = 0.0;
  for (std::size_t v = 0; v < corners; ++v) {
    dx_[v] = polygon[v].x - centre_.x;
    dy_[v] = polygon[v].y - centre_.y;
    farthest = std::max(farthest, dx_[v] * dx_[v] + dy_[v] * dy_[v]);
  }
  // Each difference is within a rounding of its exact value, relatively.
  radius_ = std::sqrt(farthest) * (1.0 + 1e-9);
  if (!std::isfinite(radius_)) return false;
  // Each difference is within one rounding of its exact value, relatively;
  // so the computed cross product of two is within a few roundings of its
  // terms' magnitudes of the exact one.
  double turned = 0.0;
  for (std::size_t v = 0; v < corners; ++v) {
    const std::size_t w = v + 1 == corners ? 0 : v + 1;
    const double xy = dx_[v] * dy_[w];
    const double yx = dy_[v] * dx_[w];
    const double cross2 = xy - yx;
    if (!(cross2 > 16.0 * u * (std::fabs(xy) + std::fabs(yx)))) return false;
    turned += std::atan2(cross2, dx_[v] * dx_[w] + dy_[v] * dy_[w]);
  }
  // Each edge turns by less than a half turn, so the total is a whole
  // number of turns within far less than a half turn: one.
  if (!(turned < 3.0 * pi)) return false;
  edges_ = static_cast<std::uint32_t>(corners);
  // A polygon of no more than 64 edges keeps each line's set of edges as
  // the bits of a word, the set itself; a larger one keeps a run of edges
  // that holds it.
  few_ = corners <= 64;
  if (!few_ && !sort_turns(corners)) return false;
  first_.resize(count);
  length_.resize(count);
  mask_.resize(count);
  const std::uint64_t all_edges =
      corners == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (corners & 63u)) - 1;
  const double extent = std::fabs(centre_.x) + std::fabs(centre_.y) + radius_;
  for (std::size_t x = 0; x < count; ++x) {
    const std::size_t i = near[x];
    const double a = lines.a[i];
    const double b = lines.b[i];
    const double c = lines.c[i];
    // The rounding of a x + b y + c at any corner or at the centre, all
    // within `extent` of the foot point in each coordinate.
    const double pad = 8.0 * u * (2.0 * lines.r[i] * extent + std::fabs(c));
    const double threshold = planes[i].offset - line_margin;
    first_[x] = 0;
    length_[x] = static_cast<std::uint32_t>(corners);
    mask_[x] = all_edges;
    const double at_centre = a * centre_.x + b * centre_.y + c;
    if (!(at_centre + pad < threshold)) continue;
    if (!few_) {
      run(x, a, b, lines.r[i], at_centre, threshold - 3.0 * pad);
      continue;
    }
    std::uint64_t flagged = 0;
    for (std::size_t v = 0; v < corners; ++v) {
      const bool reaches = a * polygon[v].x + b * polygon[v].y + c >= threshold - pad;
      flagged |= std::uint64_t{reaches} << v;
    }
    if (flagged == 0) continue;
    // Edge v is held when corner v or corner v + 1 is flagged.
    const std::uint64_t next = (flagged >> 1) | ((flagged & 1u) << (corners - 1));
    mask_[x] = flagged | next;
  }
  return true;
}

// The corners' directions from the centre, which rise round the polygon
// but for one step down: in `turns_`, ascending, from corner
// `lowest_` on. False when they do not.
inline bool EdgeStrips::sort_turns(std::size_t corners) {
  turns_.resize(corners);
  std::size_t lowest = 0;
  for (std::size_t v = 0; v < corners; ++v) {
    const double turn = diamond_angle(dy_[v], dx_[v]);
    turns_[v] = turn;
    if (turn < turns_[lowest]) lowest = v;
  }
  std::rotate(turns_.begin(), turns_.begin() + static_cast<std::ptrdiff_t>(lowest), turns_.end());
  lowest_ = lowest;
  return std::is_sorted(turns_.begin(), turns_.end());
}

// The run of edges of near line x on a polygon of many edges, when its
// value at the centre is `at_centre` and corners below `least` are not
// flagged (see `build`). The value at a corner d from the centre is
// at most at_centre + |(a, b)|·|d|·cos α, α the angle between (a, b) and
// d, and |d| is at most the farthest corner's distance R; so a flagged
// corner lies within acos(q) of the direction of (a, b), q = (least −
// at_centre) / (|(a, b)|·R). The diamond angle moves no faster than the angle, so
// the corners within that of it by diamond angle, a run round the
// polygon, hold every flagged corner; the line keeps the edges on either
// side of them. The window is widened far beyond the rounding of either.
inline void EdgeStrips::run(std::size_t x, double a, double b, double r, double at_centre,
                            double least) {
  const std::size_t corners = edges_;
  const double q = (least - at_centre) / (r * radius_ * (1.0 + 1e-9));
  if (!(q > 0.0) || !(q < 1.0)) return;
  const double window = std::acos(q) * (1.0 + 1e-6) + 1e-7;
  if (!(window < 1.5)) return;
  const double towards = diamond_angle(b, a);
  double low = towards - window;
  double high = towards + window;
  // The turns lie in [−2, 2]; a window past either end goes on at the
  // other, four further round.
  const bool wraps = low < -2.0 || high > 2.0;
  if (low < -2.0) low += 4.0;
  if (high > 2.0) high -= 4.0;
  const auto first = static_cast<std::size_t>(std::lower_bound(turns_.begin(), turns_.end(), low) -
                                              turns_.begin());
  const auto last = static_cast<std::size_t>(std::upper_bound(turns_.begin(), turns_.end(), high) -
                                             turns_.begin());
  const std::size_t within = wraps ? corners - first + last : (last > first ? last - first : 0);
  if (within == 0 || within + 1 >= corners) return;
  // Corner `first` in sorted order is corner lowest_ + first round
  // the polygon; the run of edges starts with the edge before it.
  const std::size_t start = (lowest_ + first) % corners;
  first_[x] = static_cast<std::uint32_t>(start == 0 ? corners - 1 : start - 1);
  length_[x] = static_cast<std::uint32_t>(within + 1);
}

}  // namespace orvel::geometry::detail::vertex_search
