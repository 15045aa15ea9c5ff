// Crowded corners: many planes through one point (the pavilion mains at the
// culet) meet there in every triple. Which pairs of lines through such a
// corner provably meet within the merge distance of a point kept before,
// and so need not be evaluated.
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

// Many planes through one corner (all pavilion mains at the culet) meet
// there in every triple, so a face through it would try every pair of
// their lines, each meeting only to merge with a corner kept before.
// Let c be a point that planes k, i and j pass within ρ of, and v a point
// kept before plane k. Their meeting p lies within |M⁻¹|·|ρ| of c, M the
// matrix of the three normals, and |M⁻¹| is at most √3 / |det M| for unit
// normals, so within 3·max ρ / |det M|. Cramer's rule as `Planes::solved`
// rounds it leaves p within (26 units of the largest offset and 8 of |p|)
// over |det M|, and one unit of |p|, of the exact meeting, and the merge
// test rounds by a few units of the distance. So every pair whose
// determinant with plane k is at least `least_det_` meets within the merge
// distance of v when |c − v| leaves room: the enumeration drops the
// meeting whatever else holds, and it need not be evaluated. On plane k
// that determinant is the cross product of the two lines' (a, b), up to a
// few roundings.
// The first meeting kept at such a corner is often ill-conditioned, so c
// is the meeting of the two lines through it that cross most squarely,
// and v the kept point nearest c.
//
// Marks the near lines through such a corner; false when there is none
// worth it.
bool PrunedEnumeration::common_corner(std::size_t k) {
  if (!unit_normals_) return false;
  const std::size_t count = near_.size();
  if (count < least_common) return false;
  // The lines through some kept corner on plane k, by its planes.
  std::uint32_t any = no_link;
  double any_spread = std::numeric_limits<double>::infinity();
  for (std::uint32_t link = corner_head_[k]; link != no_link; link = corner_links_[link].next) {
    const std::uint32_t v = corner_links_[link].face;
    if (corner_spread_[v] < any_spread) {
      any = v;
      any_spread = corner_spread_[v];
    }
  }
  if (any == no_link) return false;
  ++near_stamp_;
  for (std::size_t x = 0; x < count; ++x) {
    near_mark_[near_[x]] = near_stamp_;
    near_place_[near_[x]] = static_cast<std::uint32_t>(x);
  }
  corner_lines_.clear();
  std::uint32_t longest = no_link;
  for (std::uint32_t x = kept_on_[any].first; x < kept_on_[any].second; ++x) {
    const std::uint32_t m = on_pool_[x];
    if (near_mark_[m] != near_stamp_) continue;
    corner_lines_.push_back(m);
    if (longest == no_link || r_[m] > r_[longest]) longest = m;
  }
  if (corner_lines_.size() < least_common) return false;
  std::uint32_t square = no_link;
  double squarest = 0.0;
  for (const std::uint32_t m : corner_lines_) {
    const double cross2 = std::fabs(a_[longest] * b_[m] - b_[longest] * a_[m]);
    if (cross2 > squarest) {
      square = m;
      squarest = cross2;
    }
  }
  if (square == no_link) return false;
  const std::optional<Vec3> found = set_.solved(k, longest, square);
  if (!found) return false;
  const Vec3 c = *found;
  const double u = unit_roundoff;
  const double size = std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z);
  // The residual of plane m at c, bounded above with its rounding.
  const auto residual = [&](std::size_t m) {
    const HalfSpace& plane = set_.planes[m];
    return std::fabs(dot(plane.normal, c) - plane.offset) + 5.0 * u * size +
           2.0 * u * std::fabs(plane.offset);
  };
  // Lines through c by far less than the merge distance only.
  const double close = 0.01 * set_.merge;
  double most = residual(k);
  double offsets = std::fabs(set_.planes[k].offset);
  if (!(most <= close)) return false;
  through_corner_.assign(count, 0);
  std::size_t through = 0;
  for (const std::uint32_t m : corner_lines_) {
    const double r = residual(m);
    if (!(r <= close)) continue;
    most = std::max(most, r);
    offsets = std::max(offsets, std::fabs(set_.planes[m].offset));
    through_corner_[near_place_[m]] = 1;
    corner_lines_[through++] = m;
  }
  corner_lines_.resize(through);
  if (through < least_common) return false;
  double nearest = std::numeric_limits<double>::infinity();
  for (std::uint32_t link = corner_head_[k]; link != no_link; link = corner_links_[link].next) {
    const Vec3 d = subtract(kept_.point(corner_links_[link].face), c);
    nearest = std::min(nearest, std::sqrt(dot(d, d)));
  }
  const double reach = size + set_.merge;
  // The merge test itself rounds by a few units of the distance.
  const double room = 0.99 * set_.merge - nearest * (1.0 + 1e-9) - 2.0 * u * reach;
  if (!(room > 0.0)) return false;
  const double least =
      std::max(1e-12, (3.01 * most + 26.0 * u * offsets + 8.0 * u * reach) / room);
  if (!(least < 1.0)) return false;
  // The 2-D cross product stands for the determinant within far less
  // than this pad.
  least_det_ = least * (1.0 + 1e-9) + 1e-13;
  return true;
}

// The pairs of lines through the common corner whose 2-D cross product
// is below `least_det_`. |a_i b_j − b_i a_j| = r_i r_j |sin Δθ| is at
// least r_i² |sin Δθ| for the shorter line i, so each line looks for its
// partners no shorter than itself among the lines within asin(least /
// r_i²) of its direction (modulo a half turn), with the lines sorted by
// direction.
void PrunedEnumeration::corner_pairs() {
  const std::size_t count = corner_lines_.size();
  by_turn_.clear();
  for (const std::uint32_t m : corner_lines_) {
    double turn = std::atan2(b_[m], a_[m]);
    if (turn < 0.0) turn += pi;
    if (turn >= pi) turn -= pi;
    by_turn_.push_back({turn, m});
  }
  std::sort(by_turn_.begin(), by_turn_.end());
  const double sought = least_det_ * (1.0 + 1e-6) + 1e-15;
  const auto shorter = [&](std::uint32_t i, std::uint32_t j) {
    return r_[i] < r_[j] || (r_[i] == r_[j] && i < j);
  };
  // Each pair as the places of its later and earlier line.
  corner_found_.clear();
  const auto pair_if_small = [&](std::uint32_t i, std::uint32_t j) {
    if (!shorter(i, j)) return;
    const double cross2 = a_[i] * b_[j] - b_[i] * a_[j];
    if (!(std::fabs(cross2) >= least_det_)) {
      const std::uint64_t x = near_place_[std::max(i, j)];
      const std::uint64_t y = near_place_[std::min(i, j)];
      corner_found_.push_back((x << 32) | y);
    }
  };
  for (std::size_t x = 0; x < count; ++x) {
    const auto [turn, i] = by_turn_[x];
    const double ratio = sought / (r_[i] * r_[i]);
    if (!(ratio < 0.5)) {
      for (std::size_t y = 0; y < count; ++y) {
        if (y != x) pair_if_small(i, by_turn_[y].second);
      }
      continue;
    }
    const double window = std::asin(ratio) * (1.0 + 1e-6) + 1e-9;
    // Within half a turn either way; the window is below a sixth of one,
    // so the two sides never meet.
    for (std::size_t step = 1; step < count; ++step) {
      const std::size_t y = (x + step) % count;
      double apart = by_turn_[y].first - turn;
      if (apart < 0.0) apart += pi;
      if (apart > window) break;
      pair_if_small(i, by_turn_[y].second);
    }
    for (std::size_t step = 1; step < count; ++step) {
      const std::size_t y = (x + count - step) % count;
      double apart = turn - by_turn_[y].first;
      if (apart < 0.0) apart += pi;
      if (apart > window) break;
      pair_if_small(i, by_turn_[y].second);
    }
  }
}

}  // namespace orvel::geometry::detail::vertex_search
