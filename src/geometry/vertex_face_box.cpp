// The box about a long face, and the meetings dropped on the plane before
// they are worked out in space: those whose lines cross outside the box, or
// beyond the widened line along one of the polygon's edges.
#include "geometry/detail/vertex_pruned_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geometry/detail/diamond_angle.hpp"

namespace orvel::geometry::detail::vertex_search {

// A long face (a kite from girdle to culet) has a ball about it that
// takes in the planes of many faces beside it. The box about the polygon
// along its longest chord, widened like the ball, holds every final
// point's foot all the same; the gathered planes are narrowed to those
// that come near the box by the same margin, and a meeting whose foot
// lies outside the box is dropped before those planes alone are tried.
// The box about plane k's polygon; false when it has none.
bool PrunedEnumeration::make_box(std::size_t k) {
  box_ = false;
  const auto far_from = [&](const Point2d& from) {
    std::size_t best = 0;
    double most = -1.0;
    for (std::size_t v = 0; v < polygon_.size(); ++v) {
      const double dx = polygon_[v].x - from.x;
      const double dy = polygon_[v].y - from.y;
      const double d = dx * dx + dy * dy;
      if (d > most) {
        most = d;
        best = v;
      }
    }
    return polygon_[best];
  };
  const Point2d first = far_from(centre_);
  const Point2d last = far_from(first);
  const double chord = std::hypot(last.x - first.x, last.y - first.y);
  if (!(chord > 0.0) || !std::isfinite(chord)) return false;
  const Point2d along{(last.x - first.x) / chord, (last.y - first.y) / chord};
  const Point2d across{-along.y, along.x};
  double s_low = std::numeric_limits<double>::infinity();
  double s_high = -s_low;
  double t_low = s_low;
  double t_high = -s_low;
  for (const Point2d& p : polygon_) {
    const double s = p.x * along.x + p.y * along.y;
    const double t = p.x * across.x + p.y * across.y;
    s_low = std::min(s_low, s);
    s_high = std::max(s_high, s);
    t_low = std::min(t_low, t);
    t_high = std::max(t_high, t);
  }
  const double widen = residual_ + line_margin_;
  box_along_ = along;
  box_across_ = across;
  box_s_ = 0.5 * (s_low + s_high);
  box_t_ = 0.5 * (t_low + t_high);
  // Rounding of the corners' coordinates, far below the widening.
  const double pad = 1e-12 * (std::fabs(box_s_) + std::fabs(box_t_) + chord + scale_);
  box_half_s_ = 0.5 * (s_high - s_low) + widen + pad;
  box_half_t_ = 0.5 * (t_high - t_low) + widen + pad;
  if (!std::isfinite(box_half_s_ + box_half_t_ + box_s_ + box_t_)) return false;
  const HalfSpace& plane = set_.planes[k];
  box_foot_ = scaled(plane.normal, plane.offset);
  box_middle_ = add(box_foot_, add(scaled(e1_, box_s_ * along.x + box_t_ * across.x),
                                   scaled(e2_, box_s_ * along.y + box_t_ * across.y)));
  box_ = true;
  return true;
}

// Whether lines i and j on the current plane cross where their planes'
// meeting with it, as computed, is dropped: outside the box about the
// face, or beyond the widened line along one of the polygon's edges, and
// so outside that line's half-space. Where the lines cross within the
// plane and where the meeting in space lies differ by a few roundings of
// the offsets and of the distance from the origin, over the determinant
// (here at least 1e-6); the allowance is a thousand times that. Deciding
// on the plane costs far less than the meeting.
bool PrunedEnumeration::off_face_on_plane(std::size_t i, std::size_t j) const {
  const double cross2 = a_[i] * b_[j] - b_[i] * a_[j];
  const double across = std::fabs(cross2);
  if (!(across >= 1e-6)) return false;
  // Where they cross, scaled by cross2, which spares the divisions.
  const double hi = set_.planes[i].offset - c_[i];
  const double hj = set_.planes[j].offset - c_[j];
  const double x = hi * b_[j] - hj * b_[i];
  const double y = a_[i] * hj - a_[j] * hi;
  const double allowance = 1e-12 * (scale_ * across + std::fabs(x) + std::fabs(y));
  const double s = x * box_along_.x + y * box_along_.y;
  const double t = x * box_across_.x + y * box_across_.y;
  if (std::fabs(s - box_s_ * cross2) > box_half_s_ * across + allowance ||
      std::fabs(t - box_t_ * cross2) > box_half_t_ * across + allowance) {
    return true;
  }
  const double sign = cross2 > 0.0 ? 1.0 : -1.0;
  const auto beyond = [&](std::uint32_t m) {
    return m != no_link &&
           sign * (a_[m] * x + b_[m] * y) - h_[m] * across > allowance * (1.0 + r_[m]);
  };
  const std::size_t count = polygon_along_.size();
  if (count <= 16) {
    return std::any_of(polygon_along_.begin(), polygon_along_.end(), beyond);
  }
  // A face of many edges (a table): the edges on either side of the two
  // corners between which the crossing lies, seen from the polygon's
  // centre, whichever way round the polygon runs.
  if (corner_turns_.empty()) return false;
  const double dx = sign * x - centre_.x * across;
  const double dy = sign * y - centre_.y * across;
  if (!(std::fabs(dx) + std::fabs(dy) > 0.0)) return false;
  const double turn = diamond_angle(dy, dx);
  auto after = std::upper_bound(corner_turns_.begin(), corner_turns_.end(),
                                std::pair<double, std::uint32_t>{turn, none32});
  if (after == corner_turns_.end()) after = corner_turns_.begin();
  const auto before = after == corner_turns_.begin() ? corner_turns_.end() - 1 : after - 1;
  for (const std::uint32_t v : {before->second, after->second}) {
    if (beyond(polygon_along_[v]) || beyond(polygon_along_[v == 0 ? count - 1 : v - 1])) {
      return true;
    }
  }
  return false;
}

// The corners of a polygon of many edges by their direction from its
// centre, for `off_face_on_plane`.
void PrunedEnumeration::sort_corner_turns() {
  corner_turns_.clear();
  if (polygon_.size() <= 16) return;
  for (std::size_t v = 0; v < polygon_.size(); ++v) {
    const double dx = polygon_[v].x - centre_.x;
    const double dy = polygon_[v].y - centre_.y;
    if (!(std::fabs(dx) + std::fabs(dy) > 0.0)) {
      corner_turns_.clear();
      return;
    }
    corner_turns_.emplace_back(diamond_angle(dy, dx), static_cast<std::uint32_t>(v));
  }
  std::sort(corner_turns_.begin(), corner_turns_.end());
}

}  // namespace orvel::geometry::detail::vertex_search
