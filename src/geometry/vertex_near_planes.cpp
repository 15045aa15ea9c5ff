// Which planes the pruned search weighs on a face: the lines nearest the
// foot point that bound a first polygon, and then the planes that come near
// the ball (or the box) about that polygon. Only those can bound, meet in,
// or come near a final point of the face; every other plane is left out of
// its polygon, its pairs and its tests.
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

// Plane k's polygon cut by the planes near it alone (see the class in
// vertex_pruned_search.hpp), with those planes in `which_`; false when they
// cannot be told apart from the rest.
bool PrunedEnumeration::local_face(std::size_t k) {
  // Planes that miss the stone come in runs (a tier of hidden facets, the
  // facets of a preform), so after an empty face the lines that emptied
  // the faces before are tried first.
  const bool after_empty = k > 0 && edges_of_[k - 1].first == edges_of_[k - 1].second;
  const bool emptied = after_empty && emptied_like_before(k);
  if (!emptied && !seeded_polygon(k) && (after_empty || !emptied_like_before(k))) {
    nearest_lines(k);
    which_.assign(nearest_.begin(),
                  nearest_.begin() + static_cast<std::ptrdiff_t>(nearest_count_));
    face_polygon(k);
  }
  if (!polygon_.empty() && reaches_square() && !all_framed_) {
    // The lines near the foot point did not close the face; all lines may.
    frame_all(k);
    choose_nearest(k, every_);
    which_.assign(nearest_.begin(),
                  nearest_.begin() + static_cast<std::ptrdiff_t>(nearest_count_));
    face_polygon(k);
  }
  if (polygon_.empty()) {
    // No final point lies on plane k; nothing is evaluated.
    local_ = true;
    return true;
  }
  if (reaches_square()) return false;
  const HalfSpace& plane = set_.planes[k];
  const Vec3 foot = scaled(plane.normal, plane.offset);
  local_centre_ = add(foot, add(scaled(e1_, centre_.x), scaled(e2_, centre_.y)));
  local_radius_ = radius_ + residual_ + line_margin_;
  local_reach_squared_ = local_radius_ * local_radius_ * (1.0 + 1e-12);
  // The planes are gathered about the smaller of the balls about the
  // polygon and about its box; either holds every point the box holds.
  const bool boxed = make_box(k);
  const double box_radius = std::hypot(box_half_s_, box_half_t_) * (1.0 + 1e-12);
  const bool box_ball = boxed && box_radius < local_radius_;
  // With a box, the planes are narrowed to it in the same pass.
  if (!gather_near(k, box_ball ? box_middle_ : local_centre_,
                   box_ball ? box_radius : local_radius_, boxed)) {
    box_ = false;
    return false;
  }
  frame_lines(k, which_);
  // A face this size is a fair guess at the next one's.
  typical_radius_ = radius_;
  // The polygon cut so far stays a valid start: cutting it by the
  // gathered planes as well leaves it holding every final point.
  for (const std::size_t m : which_) {
    if (m != k && !cut_by(m)) break;
  }
  local_ = true;
  return true;
}

// Every plane, ascending, unless n·x < offset − far margin for every x
// within `radius` of `centre`; false when that is nearly all of them.
// With `boxed`, only those of them that also come near the box about
// the face (see `near_box`) are kept, though the planes near the ball
// alone decide whether that was nearly all of them.
inline bool PrunedEnumeration::gather_near(std::size_t k, const Vec3& centre, double radius,
                                           bool boxed) {
  // The planes that pass within `breadth` of the foot point were found on
  // the way to the nearest lines. A plane that passed farther clears the
  // ball too when the ball lies well within that breadth of the foot
  // point, so only the planes found need the test.
  const HalfSpace& plane = set_.planes[k];
  const Vec3 foot = scaled(plane.normal, plane.offset);
  const double needed = length(subtract(centre, foot)) + radius * 1.001 + far_margin_;
  const double pad = 1e-9 * needed + 1e-12 * (length(foot) + std::fabs(plane.offset));
  const bool listed = nearby_for_ == k && needed + pad < nearby_breadth_ * 1.001;
  if (!boxed) {
    if (listed) {
      kept_near(nearby_, centre, radius * 1.001, far_margin_, which_);
    } else {
      planes_near(centre, radius, far_margin_, which_);
    }
    return which_.size() * 8 <= n_ * 7;
  }
  const PlaneColumns::Box box = column_box();
  if (listed) {
    kept_near(nearby_, centre, radius * 1.001, far_margin_, which_);
    const std::size_t near_ball = which_.size();
    std::size_t count = 0;
    for (const std::size_t m : which_) {
      which_[count] = m;
      count += near_box(m, box) ? 1 : 0;
    }
    which_.resize(count);
    return near_ball * 8 <= n_ * 7;
  }
  std::size_t count = 0;
  const std::size_t near_ball =
      columns_.near_box(centre, radius * 1.001, far_margin_, box, filtered_.data(), &count);
  which_.assign(filtered_.data(), filtered_.data() + count);
  // The lists near the foot point were in that room.
  nearby_for_ = none;
  return near_ball * 8 <= n_ * 7;
}

// The box as the tests whether a plane comes near it take it.
inline PlaneColumns::Box PrunedEnumeration::column_box() const {
  PlaneColumns::Box box;
  box.middle = box_middle_;
  box.axis_s = box_axis_s();
  box.axis_t = box_axis_t();
  box.half_s = box_half_s_;
  box.half_t = box_half_t_;
  box.slack = box_slack();
  return box;
}

// Whether plane m comes near the box: not when n·middle + |n·axis_s|·
// half_s + |n·axis_t|·half_t < offset − far margin − slack.
inline bool PrunedEnumeration::near_box(std::size_t m, const PlaneColumns::Box& box) const {
  const Vec3& n = set_.planes[m].normal;
  const double most = dot(n, box.middle) + std::fabs(dot(n, box.axis_s)) * box.half_s +
                      std::fabs(dot(n, box.axis_t)) * box.half_t;
  return !(most < set_.planes[m].offset - far_margin_ - box.slack);
}

// Every plane, ascending, unless n·x + reach < offset − margin for every
// x within `radius` of `centre` (reach = radius · 1.001): the same test as
// `kept_near`, over the planes' columns.
inline void PrunedEnumeration::planes_near(const Vec3& centre, double radius, double margin,
                                           std::vector<std::size_t>& out) {
  const std::size_t count =
      columns_.near(centre, radius * 1.001, margin, passed_.data(), 0.0, nullptr, nullptr);
  out.assign(passed_.data(), passed_.data() + count);
  // The lists near the foot point were in that room.
  nearby_for_ = none;
}

// Those of `planes` unless n·centre + reach < offset − margin, in their
// order. One plain pass with no branch to mispredict: a plane's index is
// always written, and the count moves on only for the planes kept. The
// pass writes into a buffer that always has room, so that `out` is never
// filled with zeros only to be cut short again.
inline void PrunedEnumeration::kept_near(std::span<const std::size_t> planes, const Vec3& centre,
                                         double reach, double margin,
                                         std::vector<std::size_t>& out) {
  std::size_t* kept = filtered_.data();
  std::size_t count = 0;
  for (const std::size_t m : planes) {
    const HalfSpace& plane = set_.planes[m];
    kept[count] = m;
    count += !(dot(plane.normal, centre) + reach < plane.offset - margin) ? 1 : 0;
  }
  out.assign(kept, kept + count);
}

// The lines on plane k nearest its foot point in each of eight
// directions, in ascending order of signed distance: lines facing round
// the whole turn bound a polygon, so cutting by them first leaves a small
// one. They are sought among the planes that pass within a face's breadth
// of the foot point (a line's distance from it on plane k is never less
// than its plane's distance in space), widening the search while they
// leave the polygon open, and among all lines at last. They only order
// the first cuts, so ties and rounding in the distance do not matter.
void PrunedEnumeration::nearest_lines(std::size_t k) {
  axes(k);
  nearest_count_ = 0;
  // Framing every line of a small stone costs less than seeking them.
  if (n_ >= 96 && typical_radius_ > 0.0) {
    const HalfSpace& plane = set_.planes[k];
    const Vec3 foot = scaled(plane.normal, plane.offset);
    // The planes within a face's breadth of the foot point usually hold
    // lines facing every way; the search reaches farther, so that the ball
    // about the face usually lies within it too.
    double breadth = typical_radius_;
    for (int attempt = 0; attempt < 4; ++attempt, breadth *= 4.0) {
      const double reach = 2.5 * breadth;
      // One pass over the planes' columns gives both lists; the test is
      // the same as `planes_near`'s with the two reaches.
      std::size_t close = 0;
      const std::size_t near = columns_.near(foot, reach * 1.001, 0.0, passed_.data(), breadth,
                                             closest_buffer_.data(), &close);
      nearby_ = {passed_.data(), near};
      closest_ = {closest_buffer_.data(), close};
      nearby_for_ = k;
      nearby_breadth_ = reach;
      if (closest_.size() * 2 > n_) break;
      frame_lines(k, closest_);
      if (choose_nearest(k, closest_)) return;
      if (nearby_.size() * 2 > n_) break;
      frame_lines(k, nearby_);
      if (choose_nearest(k, nearby_)) return;
    }
    // Lines in fewer directions may still close the face; the caller
    // turns to all lines when they do not.
    if (nearest_count_ >= 3) return;
  }
  frame_all(k);
  choose_nearest(k, every_);
}

// The nearest of `lines` in each direction; false when they do not close
// a polygon.
bool PrunedEnumeration::choose_nearest(std::size_t k, std::span<const std::size_t> lines) {
  // Distances h / r are compared as h·r' < h'·r, which needs no division.
  std::array<double, 8> best_h;
  std::array<double, 8> best_r;
  best_h.fill(std::numeric_limits<double>::infinity());
  best_r.fill(1.0);
  std::array<std::size_t, 8> line{};
  // A line nearer than every earlier one in its direction is rare after
  // the first few, so the loop branches on it: the branch is foreseen,
  // and the arrays are written only then.
  const double* as = a_.data();
  const double* bs = b_.data();
  const double* rs = r_.data();
  const double* hs = h_.data();
  for (const std::size_t m : lines) {
    const double a = as[m];
    const double b = bs[m];
    const double r = rs[m];
    const double h = hs[m];
    // The eighth of a turn that (a, b) points into, counted round: the
    // quarter from the signs, then which half of it.
    const unsigned below = b < 0.0 ? 1u : 0u;
    const unsigned left = a < 0.0 ? 1u : 0u;
    const unsigned steep = std::fabs(a) < std::fabs(b) ? 1u : 0u;
    const unsigned quarter = 2u * below + (below ^ left);
    const std::size_t direction = 2u * quarter + (steep ^ (quarter & 1u));
    // A line of no length on plane k (plane k itself, or one parallel to
    // it) faces no way.
    if ((m != k) & (r > 0.0) & (h * best_r[direction] < best_h[direction] * r)) {
      best_h[direction] = h;
      best_r[direction] = r;
      line[direction] = m;
    }
  }
  std::array<double, 8> best;
  for (std::size_t d = 0; d < best.size(); ++d) best[d] = best_h[d] / best_r[d];
  nearest_count_ = 0;
  // Lines close a polygon when their directions leave no gap of half a
  // turn. The directions are measured by the diamond angle, taken round
  // from 0 to 4 (opposite directions 2 apart); the eighths come in that
  // order already.
  double first_turn = 0.0;
  double last_turn = 0.0;
  double widest_gap = 0.0;
  bool any = false;
  for (std::size_t d = 0; d < best.size(); ++d) {
    if (best[d] == std::numeric_limits<double>::infinity()) continue;
    const double signed_turn = diamond_angle(b_[line[d]], a_[line[d]]);
    const double turn = signed_turn < 0.0 ? signed_turn + 4.0 : signed_turn;
    if (any) {
      widest_gap = std::max(widest_gap, turn - last_turn);
    } else {
      first_turn = turn;
    }
    last_turn = turn;
    any = true;
  }
  widest_gap = std::max(widest_gap, first_turn + 4.0 - last_turn);
  // Rounding moves a diamond angle by far less than the allowance.
  const bool closes = any && widest_gap < 2.0 - 1e-6;
  for (std::size_t d = 0; d < best.size(); ++d) {
    if (best[d] == std::numeric_limits<double>::infinity()) continue;
    std::size_t at = nearest_count_++;
    while (at > 0 && best[d] < nearest_distance_[at - 1]) {
      nearest_[at] = nearest_[at - 1];
      nearest_distance_[at] = nearest_distance_[at - 1];
      --at;
    }
    nearest_[at] = line[d];
    nearest_distance_[at] = best[d];
  }
  return closes;
}

}  // namespace orvel::geometry::detail::vertex_search
