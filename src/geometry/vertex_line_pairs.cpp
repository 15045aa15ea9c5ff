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
// the polygon's edges do not meet (see `edge_strips`).
void PrunedEnumeration::near_pairs(std::size_t k) {
  const std::size_t count = near_.size();
  const bool strips = edge_strips();
  const auto pair = [&](std::size_t x, std::size_t y) {
    if (!strips || strips_meet(x, y)) add_pair(near_[x], near_[y]);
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

// A face of many edges (a table, a girdle of many facets) has a near line
// along each edge, and most pairs of them cross far outside it. Two lines
// can meet in a final point only where both come near the face: the foot
// x of that point lies in the polygon, and each line's value a x + b y + c
// there is at least its threshold T = offset − line margin (the argument
// of `near_lines`). When every edge of the polygon turns counterclockwise
// about a point c inside it, by less than a half turn, and the edges go round
// once, the polygon is star-shaped about c: the ray from c through x
// leaves it at a single point q on one edge. A line whose value at c is
// below T rises along that ray, so its value at q is at least T, and at
// one end of q's edge too, the value being linear along the edge. So the
// edges with an end at which a line's value reaches T (less the rounding
// of its evaluation) hold q, and two lines whose sets of such edges are
// apart meet in no final point. Each line keeps that set of edges (as the
// bits of a word), or on a polygon of more than 64 edges a run of edges
// round it that holds the set; a line whose value at c may reach T keeps
// every edge.
//
// False when the filter does not apply: too few lines to pay for it, or a
// polygon not shown star-shaped about c.
inline bool PrunedEnumeration::edge_strips() {
  const std::size_t count = near_.size();
  const std::size_t corners = polygon_.size();
  if (count < least_strip_lines || corners < 4) return false;
  const double u = unit_roundoff;
  // The centre of the corners' bounding box: for a face of many edges
  // round a point (a table) it lies nearer that point than the mean of
  // the corners, which crowd where the edges are short.
  Point2d low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  Point2d high{-low.x, -low.y};
  for (const Point2d& p : polygon_) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  strip_centre_ = {0.5 * (low.x + high.x), 0.5 * (low.y + high.y)};
  strip_dx_.resize(corners);
  strip_dy_.resize(corners);
  double farthest = 0.0;
  for (std::size_t v = 0; v < corners; ++v) {
    strip_dx_[v] = polygon_[v].x - strip_centre_.x;
    strip_dy_[v] = polygon_[v].y - strip_centre_.y;
    farthest = std::max(farthest, strip_dx_[v] * strip_dx_[v] + strip_dy_[v] * strip_dy_[v]);
  }
  // Each difference is within a rounding of its exact value, relatively.
  strip_radius_ = std::sqrt(farthest) * (1.0 + 1e-9);
  if (!std::isfinite(strip_radius_)) return false;
  // Each difference is within one rounding of its exact value, relatively;
  // so the computed cross product of two is within a few roundings of its
  // terms' magnitudes of the exact one.
  double turned = 0.0;
  for (std::size_t v = 0; v < corners; ++v) {
    const std::size_t w = v + 1 == corners ? 0 : v + 1;
    const double xy = strip_dx_[v] * strip_dy_[w];
    const double yx = strip_dy_[v] * strip_dx_[w];
    const double cross2 = xy - yx;
    if (!(cross2 > 16.0 * u * (std::fabs(xy) + std::fabs(yx)))) return false;
    turned += std::atan2(cross2, strip_dx_[v] * strip_dx_[w] + strip_dy_[v] * strip_dy_[w]);
  }
  // Each edge turns by less than a half turn, so the total is a whole
  // number of turns within far less than a half turn: one.
  if (!(turned < 3.0 * pi)) return false;
  strip_edges_ = static_cast<std::uint32_t>(corners);
  // A polygon of no more than 64 edges keeps each line's set of edges as
  // the bits of a word, the set itself; a larger one keeps a run of edges
  // that holds it.
  strip_few_ = corners <= 64;
  if (!strip_few_ && !sort_strip_turns()) return false;
  strip_first_.resize(count);
  strip_length_.resize(count);
  strip_mask_.resize(count);
  const std::uint64_t all_edges =
      corners == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (corners & 63u)) - 1;
  const double extent =
      std::fabs(strip_centre_.x) + std::fabs(strip_centre_.y) + strip_radius_;
  for (std::size_t x = 0; x < count; ++x) {
    const std::size_t i = near_[x];
    const double a = a_[i];
    const double b = b_[i];
    const double c = c_[i];
    // The rounding of a x + b y + c at any corner or at the centre, all
    // within `extent` of the foot point in each coordinate.
    const double pad = 8.0 * u * (2.0 * r_[i] * extent + std::fabs(c));
    const double threshold = set_.planes[i].offset - line_margin_;
    strip_first_[x] = 0;
    strip_length_[x] = static_cast<std::uint32_t>(corners);
    strip_mask_[x] = all_edges;
    const double at_centre = a * strip_centre_.x + b * strip_centre_.y + c;
    if (!(at_centre + pad < threshold)) continue;
    if (!strip_few_) {
      strip_run(x, at_centre, threshold - 3.0 * pad);
      continue;
    }
    std::uint64_t flagged = 0;
    for (std::size_t v = 0; v < corners; ++v) {
      const bool reaches = a * polygon_[v].x + b * polygon_[v].y + c >= threshold - pad;
      flagged |= std::uint64_t{reaches} << v;
    }
    if (flagged == 0) continue;
    // Edge v is held when corner v or corner v + 1 is flagged.
    const std::uint64_t next = (flagged >> 1) | ((flagged & 1u) << (corners - 1));
    strip_mask_[x] = flagged | next;
  }
  return true;
}

// The corners' directions from the centre, which rise round the polygon
// but for one step down: in `strip_turns_`, ascending, from corner
// `strip_lowest_` on. False when they do not.
inline bool PrunedEnumeration::sort_strip_turns() {
  const std::size_t corners = polygon_.size();
  strip_turns_.resize(corners);
  std::size_t lowest = 0;
  for (std::size_t v = 0; v < corners; ++v) {
    const double turn = diamond_angle(strip_dy_[v], strip_dx_[v]);
    strip_turns_[v] = turn;
    if (turn < strip_turns_[lowest]) lowest = v;
  }
  std::rotate(strip_turns_.begin(), strip_turns_.begin() + static_cast<std::ptrdiff_t>(lowest),
              strip_turns_.end());
  strip_lowest_ = lowest;
  return std::is_sorted(strip_turns_.begin(), strip_turns_.end());
}

// The run of edges of near line x on a polygon of many edges, when its
// value at the centre is `at_centre` and corners below `least` are not
// flagged (see `edge_strips`). The value at a corner d from the centre is
// at most at_centre + |(a, b)|·|d|·cos α, α the angle between (a, b) and
// d, and |d| is at most the farthest corner's distance R; so a flagged
// corner lies within acos(q) of the direction of (a, b), q = (least −
// at_centre) / (|(a, b)|·R). The diamond angle moves no faster than the angle, so
// the corners within that of it by diamond angle, a run round the
// polygon, hold every flagged corner; the line keeps the edges on either
// side of them. The window is widened far beyond the rounding of either.
inline void PrunedEnumeration::strip_run(std::size_t x, double at_centre, double least) {
  const std::size_t i = near_[x];
  const std::size_t corners = polygon_.size();
  const double q = (least - at_centre) / (r_[i] * strip_radius_ * (1.0 + 1e-9));
  if (!(q > 0.0) || !(q < 1.0)) return;
  const double window = std::acos(q) * (1.0 + 1e-6) + 1e-7;
  if (!(window < 1.5)) return;
  const double towards = diamond_angle(b_[i], a_[i]);
  double low = towards - window;
  double high = towards + window;
  // The turns lie in [−2, 2]; a window past either end goes on at the
  // other, four further round.
  const bool wraps = low < -2.0 || high > 2.0;
  if (low < -2.0) low += 4.0;
  if (high > 2.0) high -= 4.0;
  const auto first = static_cast<std::size_t>(
      std::lower_bound(strip_turns_.begin(), strip_turns_.end(), low) - strip_turns_.begin());
  const auto last = static_cast<std::size_t>(
      std::upper_bound(strip_turns_.begin(), strip_turns_.end(), high) - strip_turns_.begin());
  const std::size_t within = wraps ? corners - first + last : (last > first ? last - first : 0);
  if (within == 0 || within + 1 >= corners) return;
  // Corner `first` in sorted order is corner strip_lowest_ + first round
  // the polygon; the run of edges starts with the edge before it.
  const std::size_t start = (strip_lowest_ + first) % corners;
  strip_first_[x] = static_cast<std::uint32_t>(start == 0 ? corners - 1 : start - 1);
  strip_length_[x] = static_cast<std::uint32_t>(within + 1);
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
