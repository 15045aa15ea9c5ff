// The face polygon: plane k's part of the widened solid, a large square on
// the plane cut by the other planes' lines, each line framed in the plane's
// own axes. The polygon holds the foot of every final point of plane k, and
// each of its edges knows the line it lies along.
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

namespace orvel::geometry::detail::vertex_search {

// An orthonormal frame e1, e2 on plane k about its foot point; no line is
// framed in it yet unless it was plane k's already.
void PrunedEnumeration::axes(std::size_t k) {
  if (frame_for_ == k) return;
  frame_for_ = k;
  const Vec3& n = set_.planes[k].normal;
  const double ax = std::fabs(n.x);
  const double ay = std::fabs(n.y);
  const double az = std::fabs(n.z);
  Vec3 axis{0.0, 0.0, 1.0};
  if (ax <= ay && ax <= az) {
    axis = {1.0, 0.0, 0.0};
  } else if (ay <= az) {
    axis = {0.0, 1.0, 0.0};
  }
  const Vec3 side = cross(axis, n);
  e1_ = divided(side, length(side));
  e2_ = cross(n, e1_);
  ++frame_stamp_;
  all_framed_ = false;
}

void PrunedEnumeration::frame_lines(std::size_t k, std::span<const std::size_t> lines) {
  if (all_framed_) return;
  for (const std::size_t m : lines) {
    if (framed_[m] != frame_stamp_) frame_line(k, m);
  }
}

// Every line at once.
void PrunedEnumeration::frame_all(std::size_t k) {
  const Vec3 n = set_.planes[k].normal;
  const double offset = set_.planes[k].offset;
  const Vec3 e1 = e1_;
  const Vec3 e2 = e2_;
  const double widen = clip_margin_;
  for (std::size_t m = 0; m < n_; ++m) {
    store_line(m, framed(set_.planes[m].normal, set_.limit[m], n, offset, e1, e2, widen));
  }
  all_framed_ = true;
}

// Plane k's part of the widened solid: a large square about the foot point
// cut by every other half-space; empty when nothing is left.
void PrunedEnumeration::face_polygon(std::size_t k) {
  ++polygon_stamp_;
  polygon_.assign(
      {{-square_, -square_}, {square_, -square_}, {square_, square_}, {-square_, square_}});
  polygon_along_.assign(4, no_link);
  enclose();
  // The lines nearest the foot point usually bound the face; cutting by
  // them first leaves a small polygon that most other lines clear at a
  // glance, and they are not taken again when they come round. The order
  // of the cuts changes only rounding far below the margins.
  for (std::size_t x = 0; x < nearest_count_; ++x) {
    if (!cut_by(nearest_[x])) return;
  }
  for (const std::size_t m : which_) {
    if (m != k && !cut_by(m)) return;
  }
}

// Sutherland-Hodgman against line m, a x + b y <= h. Every new corner
// lies on an edge of the old polygon, so rounding moves corners only along
// edges that the line nearly touches. A polygon that was cut has its ball
// updated, and its new edge is along line m.
PrunedEnumeration::Cut PrunedEnumeration::clip(double a, double b, double r, double h,
                                               std::uint32_t m) {
  const std::size_t count = polygon_.size();
  side_.resize(count);
  double most = -std::numeric_limits<double>::infinity();
  for (std::size_t v = 0; v < count; ++v) {
    side_[v] = a * polygon_[v].x + b * polygon_[v].y - h;
    most = std::max(most, side_[v]);
  }
  if (!(most > 0.0)) return Cut::none;
  // A cut that would shave off no more than a sliver is left out: the
  // polygon stays a little larger, which holds every final point all the
  // same. Many planes through one corner (a culet) each shave the corner
  // that the widening of the lines before them left, and a corner for
  // each of them would make every later cut and test cost as many.
  if (most <= sliver_depth() * r) return Cut::none;
  // Each edge is taken from the corner before it, starting with the edge
  // that closes the polygon, so the result is the same polygon turned by
  // one corner; the corners kept are summed on the way for its ball.
  // A corner keeps the line of the edge that leaves it; the corner where
  // the polygon leaves the line's side starts the new edge along it.
  scratch_.clear();
  scratch_along_.clear();
  Point2d sum;
  const auto keep = [&](const Point2d& p, std::uint32_t along) {
    scratch_.push_back(p);
    scratch_along_.push_back(along);
    sum.x += p.x;
    sum.y += p.y;
  };
  std::size_t before = count - 1;
  for (std::size_t v = 0; v < count; before = v++) {
    const Point2d& p0 = polygon_[before];
    const Point2d& p1 = polygon_[v];
    const double d0 = side_[before];
    const double d1 = side_[v];
    const bool in0 = d0 <= 0.0;
    const bool in1 = d1 <= 0.0;
    if (in0) keep(p0, polygon_along_[before]);
    if (in0 != in1) {
      const double t = d0 / (d0 - d1);
      keep({p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)},
           in0 ? m : polygon_along_[before]);
    }
  }
  if (scratch_.empty()) {
    // Line m and the lines along the polygon's edges leave nothing: they
    // alone empty the face, and may empty the next face that misses the
    // stone (see `emptied_like_before`).
    emptied_with_.clear();
    for (const std::uint32_t along : polygon_along_) {
      if (along != no_link) emptied_with_.push_back(along);
    }
    emptied_with_.push_back(m);
  }
  polygon_.swap(scratch_);
  polygon_along_.swap(scratch_along_);
  if (polygon_.empty()) return Cut::all;
  enclose_from(sum);
  return Cut::some;
}

// The ball about the polygon's corners, from their sum.
inline void PrunedEnumeration::enclose_from(const Point2d& sum) {
  const double count = static_cast<double>(polygon_.size());
  centre_ = {sum.x / count, sum.y / count};
  double squared = 0.0;
  for (const Point2d& p : polygon_) {
    const double dx = p.x - centre_.x;
    const double dy = p.y - centre_.y;
    squared = std::max(squared, dx * dx + dy * dy);
  }
  radius_ = std::sqrt(squared) * (1.0 + 1e-12);
}

inline void PrunedEnumeration::enclose() {
  Point2d sum;
  for (const Point2d& p : polygon_) {
    sum.x += p.x;
    sum.y += p.y;
  }
  enclose_from(sum);
}

bool PrunedEnumeration::reaches_square() const {
  const double edge = 0.5 * square_;
  return std::any_of(polygon_.begin(), polygon_.end(), [&](const Point2d& p) {
    return std::fabs(p.x) >= edge || std::fabs(p.y) >= edge;
  });
}

}  // namespace orvel::geometry::detail::vertex_search
