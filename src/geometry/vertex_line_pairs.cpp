// Which pairs of earlier planes a face tries: those whose lines both come
// near its polygon, less those that provably meet in no final point (their
// strips along the edges of a face of many edges do not meet) or only
// merge with a crowded corner; and in an open stone, the nearly coplanar
// pairs whose meetings may lie anywhere.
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

// Earlier planes whose line on plane k comes near the face polygon; every
// pair of them is a candidate.
void PrunedEnumeration::near_lines(std::size_t k) {
  near_.clear();
  if (polygon_.empty()) return;
  sort_corner_turns();
  for (const std::size_t i : which_) {
    if (i >= k) break;
    const double threshold = set_.planes[i].offset - line_margin_;
    const double reach_centre = a_[i] * centre_.x + b_[i] * centre_.y + c_[i];
    const double reach = reach_centre + r_[i] * radius_;
    const double rounding = 8.0 * unit_roundoff *
                            (std::fabs(a_[i] * centre_.x) + std::fabs(b_[i] * centre_.y) +
                             std::fabs(c_[i]) + r_[i] * radius_);
    if (reach + rounding < threshold) continue;
    bool near = false;
    for (const Point2d& p : polygon_) {
      if (a_[i] * p.x + b_[i] * p.y + c_[i] >= threshold) {
        near = true;
        break;
      }
    }
    if (near) near_.push_back(i);
  }
  near_pairs(k);
}

// Every pair of the near lines, in enumeration order, less the pairs
// through a common corner found before (see `common_corner`) whose
// meeting provably merges with it, and less the pairs whose strips along
// the polygon's edges do not meet (see `EdgeStrips`).
void PrunedEnumeration::near_pairs(std::size_t k) {
  const std::size_t count = near_.size();
  const bool strips = strips_.build(polygon_, near_, {a_, b_, c_, r_}, set_.planes, line_margin_);
  const auto pair = [&](std::size_t x, std::size_t y) {
    if (!strips || strips_.meet(x, y)) add_pair(near_[x], near_[y]);
  };
  if (!common_corner(k)) {
    for (std::size_t x = 1; x < count; ++x) {
      for (std::size_t y = 0; y < x; ++y) pair(x, y);
    }
    return;
  }
  // The pairs of lines through the corner that may not merge with it,
  // by the later line's place among the near lines (a counting sort),
  // each run then in order of the earlier line's.
  corner_pairs();
  run_start_.assign(count + 1, 0);
  for (const std::uint64_t found : corner_found_) ++run_start_[(found >> 32) + 1];
  for (std::size_t x = 0; x < count; ++x) run_start_[x + 1] += run_start_[x];
  run_fill_.assign(run_start_.begin(), run_start_.end() - 1);
  partners_.resize(corner_found_.size());
  for (const std::uint64_t found : corner_found_) {
    partners_[run_fill_[found >> 32]++] = static_cast<std::uint32_t>(found & 0xffffffffu);
  }
  // Every pair with a line off the corner, and those found above, in
  // enumeration order.
  others_.clear();
  for (std::size_t x = 0; x < count; ++x) {
    if (through_corner_[x] == 0) {
      for (std::size_t y = 0; y < x; ++y) pair(x, y);
      others_.push_back(x);
      continue;
    }
    const auto first = partners_.begin() + run_start_[x];
    const auto last = partners_.begin() + run_start_[x + 1];
    std::sort(first, last);
    auto partner = first;
    for (const std::size_t y : others_) {
      while (partner != last && *partner < y) pair(x, *partner++);
      pair(x, y);
    }
    while (partner != last) pair(x, *partner++);
  }
}

// Pairs of earlier planes whose determinant with plane k may be below
// `conditioned`: on plane k that determinant is the cross product of the
// two lines' normal directions (a, b), so either line is short or the two
// directions agree modulo a half turn within a small window.
void PrunedEnumeration::nearly_coplanar_pairs(std::size_t k) {
  // The 2-D cross product differs from the computed determinant by a few
  // rounding errors; the pad covers that many times over.
  const double bound = conditioned + 1e-12;
  const double window =
      std::asin(std::min(1.0, bound / (short_line * short_line))) * (1.0 + 1e-9) + 1e-12;
  // A pseudo-angle in [0, 2] over a half turn that never moves faster than
  // the angle, so angles within the window land in the same or a
  // neighbouring cell.
  const std::size_t cells = static_cast<std::size_t>(std::floor(2.0 / window));
  if (cells < 3) {
    for (std::size_t i = 1; i < k; ++i) {
      for (std::size_t j = 0; j < i; ++j) add_coplanar_pair(k, i, j);
    }
    return;
  }
  const double cell_width = 2.0 / static_cast<double>(cells);
  if (cell_head_.size() != cells) {
    cell_head_.assign(cells, 0);
    cell_stamp_.assign(cells, std::numeric_limits<std::size_t>::max());
  }
  cell_next_.resize(n_);
  short_.clear();
  for (std::size_t i = 0; i < k; ++i) {
    double a = a_[i];
    double b = b_[i];
    if (a * a + b * b < short_line * short_line) {
      short_.push_back(i);
      continue;
    }
    if (b < 0.0 || (b == 0.0 && a < 0.0)) {
      a = -a;
      b = -b;
    }
    const double pseudo = a >= 0.0 ? b / (a + b) : 1.0 + (-a) / (-a + b);
    std::size_t cell = static_cast<std::size_t>(std::max(0.0, pseudo) / cell_width);
    if (cell >= cells) cell = cells - 1;
    for (const std::size_t look : {cell == 0 ? cells - 1 : cell - 1, cell,
                                   cell + 1 == cells ? std::size_t{0} : cell + 1}) {
      if (cell_stamp_[look] != k) continue;
      for (std::size_t j = cell_head_[look]; j != none; j = cell_next_[j]) {
        add_coplanar_pair(k, i, j);
      }
    }
    if (cell_stamp_[cell] != k) {
      cell_stamp_[cell] = k;
      cell_head_[cell] = none;
    }
    cell_next_[i] = cell_head_[cell];
    cell_head_[cell] = i;
  }
  for (const std::size_t i : short_) {
    for (std::size_t j = 0; j < k; ++j) {
      if (j != i) add_coplanar_pair(k, std::max(i, j), std::min(i, j));
    }
  }
}

// Normals that are exactly coplanar (all girdle facets lie in z = 0) give
// a determinant of exactly zero, which the meeting point refuses first
// thing; such pairs are not worth sorting.
inline void PrunedEnumeration::add_coplanar_pair(std::size_t k, std::size_t i, std::size_t j) {
  const double det =
      dot(set_.planes[k].normal, cross(set_.planes[i].normal, set_.planes[j].normal));
  if (std::isnormal(det)) add_pair(i, j);
}

}  // namespace orvel::geometry::detail::vertex_search
