// A stone's convex solid from its facet planes by half-space intersection.
#include "geometry/reconstruction.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <string_view>
#include <utility>

#include "base/stable.hpp"
#include "geometry/vector_ops.hpp"
#include "geometry/detail/assembly.hpp"
#include "geometry/detail/direction_cells.hpp"
#include "geometry/detail/position_order.hpp"
#include "geometry/detail/vertex_candidates.hpp"

namespace orvel::geometry {

namespace {

using detail::HalfSpace;

base::Diagnostic finding(base::Code code, std::string subject,
                         base::Severity severity = base::Severity::error) {
  return base::raised("geometry", reconstruction_algorithm, code, subject, severity);
}

using base::decimal;

// |v|, also for vectors whose squared length would overflow.
double normal_length(const Vec3& v) {
  const double squared = dot(v, v);
  if (std::isfinite(squared)) return std::sqrt(squared);
  const double largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
  return largest * length(divided(v, largest));
}

// The planes after validation: unit normals, sorted by id text.
struct PlaneSet {
  std::vector<HalfSpace> planes;
  std::vector<std::string> ids;
};

void finish(Reconstruction& result) { base::canonicalize(result.diagnostics); }

// Step 5 of the method: every plane in input order, every finding reported.
// Empty when any plane is refused.
std::optional<PlaneSet> validated(const std::vector<Plane>& input, const TolerancePolicy& policy,
                                  Reconstruction& result) {
  const std::size_t count = input.size();
  std::vector<std::string> texts;
  texts.reserve(count);
  for (const Plane& plane : input) texts.push_back(plane.id.to_string());

  // Each plane's finding, if any, decided first, then reported in input
  // order once the duplicates are known.
  enum class Check : unsigned char { usable, non_finite, zero_length, duplicate };
  std::vector<Check> checks(count, Check::usable);
  // Each plane at unit scale, the input left as given.
  std::vector<HalfSpace> unit(count);
  for (std::size_t index = 0; index < count; ++index) {
    const Plane& plane = input[index];
    if (!finite(plane.normal) || !std::isfinite(plane.offset)) {
      checks[index] = Check::non_finite;
      continue;
    }
    const double len = normal_length(plane.normal);
    if (len <= policy.zero_normal_length) {
      checks[index] = Check::zero_length;
      continue;
    }
    unit[index] = {divided(plane.normal, len), plane.offset / len};
    // A finite offset over a very short normal can leave the range of
    // doubles; such a plane cannot be represented at unit scale.
    if (!std::isfinite(unit[index].offset)) checks[index] = Check::non_finite;
  }

  // The planes by id text, equal texts in input order: the order the planes
  // are taken in, and the duplicates side by side. Of the usable planes that
  // share a text, every one after the first is a duplicate.
  // Planes from a design come sorted already.
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!std::is_sorted(texts.begin(), texts.end())) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
  }
  for (std::size_t first = 0; first < count;) {
    std::size_t last = first + 1;
    while (last < count && texts[order[last]] == texts[order[first]]) ++last;
    bool seen = false;
    for (std::size_t x = first; x < last; ++x) {
      if (checks[order[x]] != Check::usable) continue;
      if (seen) checks[order[x]] = Check::duplicate;
      seen = true;
    }
    first = last;
  }

  bool non_finite_met = false;
  for (std::size_t index = 0; index < count; ++index) {
    switch (checks[index]) {
      case Check::usable:
        break;
      case Check::non_finite:
        result.diagnostics.push_back(finding("non_finite_plane_coefficient", texts[index]));
        non_finite_met = true;
        break;
      case Check::zero_length:
        result.diagnostics.push_back(finding("zero_length_normal", texts[index]));
        break;
      case Check::duplicate:
        result.diagnostics.push_back(finding("duplicate_semantic_plane_id", texts[index]));
        break;
    }
  }
  const bool refused =
      std::any_of(result.diagnostics.begin(), result.diagnostics.end(),
                  [](const base::Diagnostic& d) { return d.severity == base::Severity::error; });
  if (refused) {
    result.status = non_finite_met ? ReconstructionStatus::non_finite_input
                                   : ReconstructionStatus::invalid_input;
    return std::nullopt;
  }

  PlaneSet set;
  set.planes.reserve(count);
  set.ids.reserve(count);
  for (const std::size_t index : order) {
    set.planes.push_back(unit[index]);
    set.ids.push_back(std::move(texts[index]));
  }
  return set;
}

// The planes whose normals may lie within `reach` of a given one, or of its
// opposite: the normals projected on one fixed direction and sorted, so that
// a window of the projections holds every such plane without looking at all
// pairs. Normals farther apart than `reach` always project farther apart.
// The window holds the normals as they were when it was made.
class NormalWindow {
 public:
  explicit NormalWindow(const std::vector<HalfSpace>& planes) {
    // Keys are finite (the normals are): in order of key, then of plane,
    // as points on the x axis are put in order.
    std::vector<Vec3> along(planes.size());
    for (std::size_t m = 0; m < planes.size(); ++m) along[m] = {key(planes[m].normal), 0.0, 0.0};
    const std::optional<std::vector<std::uint32_t>> order = detail::position_order(along, false);
    keyed_.reserve(planes.size());
    if (order) {
      for (const std::uint32_t m : *order) keyed_.emplace_back(along[m].x, m);
      return;
    }
    for (std::size_t m = 0; m < planes.size(); ++m) keyed_.emplace_back(along[m].x, m);
    std::sort(keyed_.begin(), keyed_.end(), [](const auto& a, const auto& b) {
      return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
  }

  static double key(const Vec3& n) {
    // A direction no facet family lines up with, so that distinct normals
    // rarely share a projection.
    return 0.31622776601683794 * n.x + 0.5477225575051661 * n.y + 0.7745966692414834 * n.z;
  }

  // Every pair of planes (i, j), j < i, whose keys lie within `reach` of
  // each other (key_i − reach <= key_j <= key_i + reach) or, with
  // `opposite`, whose key j lies so near the negated key i. Found for all
  // planes in one sweep each way along the keys, as the ends of the run
  // within reach only move one way while the keys grow. In ascending order
  // of i, then of j, each pair once.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(double reach, bool opposite) const {
    // Each pair as one number, i above j.
    std::vector<std::uint64_t> found;
    const std::size_t n = keyed_.size();
    const auto take = [&](std::size_t p, std::size_t q) {
      const std::size_t i = keyed_[p].second;
      const std::size_t j = keyed_[q].second;
      if (j < i) found.push_back((std::uint64_t{i} << 32) | j);
    };
    // Keys within reach of key p: [low, high] holds it, so the run about
    // place p starts at or before p and ends at or after it.
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t p = 0; p < n; ++p) {
      const double low = keyed_[p].first - reach;
      const double high = keyed_[p].first + reach;
      while (keyed_[first].first < low) ++first;
      last = std::max(last, p);
      while (last + 1 < n && keyed_[last + 1].first <= high) ++last;
      for (std::size_t q = first; q <= last; ++q) take(p, q);
    }
    if (opposite) {
      // Keys within reach of the negated key p, which grows as p falls.
      first = 0;
      last = 0;  // one past the run
      for (std::size_t p = n; p-- > 0;) {
        const double at = -keyed_[p].first;
        const double low = at - reach;
        const double high = at + reach;
        while (first < n && keyed_[first].first < low) ++first;
        last = std::max(last, first);
        while (last < n && keyed_[last].first <= high) ++last;
        for (std::size_t q = first; q < last; ++q) take(p, q);
      }
    }
    // Gathered by i with one count per plane, then each plane's few
    // partners put in order by insertion and taken once.
    std::vector<std::uint32_t> start(n + 1, 0);
    for (const std::uint64_t pair : found) ++start[(pair >> 32) + 1];
    for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<std::uint32_t> partner(found.size());
    {
      std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
      for (const std::uint64_t pair : found) {
        partner[next[pair >> 32]++] = static_cast<std::uint32_t>(pair & 0xffffffffu);
      }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    out.reserve(found.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto first_partner = partner.begin() + start[i];
      const auto last_partner = partner.begin() + start[i + 1];
      detail::sort_short_run(first_partner, last_partner);
      for (auto it = first_partner; it != last_partner; ++it) {
        if (it == first_partner || *it != *(it - 1)) {
          out.emplace_back(static_cast<std::uint32_t>(i), *it);
        }
      }
    }
    return out;
  }

 private:
  std::vector<std::pair<double, std::size_t>> keyed_;
};

// Whether two normals are the same to the bit.
bool same_bits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
         std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

// How far apart two unit normals (to within a few roundings) can be when
// their cross product is at most `cross` long and they face the same way, or
// when one faces opposite to the other.
double apart_at_most(double cross) { return 1.5 * cross + 4e-15; }

// Normal `later` takes `earlier` exactly when the two face the same way
// within the same-normal tolerance; true when that changed it.
bool snap_pair(Vec3& later, const Vec3& earlier, const TolerancePolicy& policy) {
  if (!(dot(later, earlier) > 0.0)) return false;
  const Vec3 c = cross(later, earlier);
  // A squared length above four times the squared tolerance settles the
  // test without a square root.
  const double squared = dot(c, c);
  if (squared > 4.0 * policy.same_normal_cross * policy.same_normal_cross) return false;
  if (!(std::sqrt(squared) <= policy.same_normal_cross) || same_bits(later, earlier)) return false;
  later = earlier;
  return true;
}

// The pairs-in-turn form of the snapping, for tolerances too wide for the
// window to pay. True when some normal changed.
bool snap_normals_pairwise(PlaneSet& set, const TolerancePolicy& policy) {
  bool moved = false;
  for (std::size_t i = 1; i < set.planes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (snap_pair(set.planes[i].normal, set.planes[j].normal, policy)) moved = true;
    }
  }
  return moved;
}

// A normal within the same-normal tolerance of an earlier one takes that
// earlier normal exactly, so the two planes count as parallel. Only earlier
// normals near the given one can pass; they are tried in the same order as
// when every earlier normal is tried. A snapped normal moves at most by the
// tolerance per snap, so the window allows for every snap there can be.
// The window, made here from the normals before snapping, is left in
// `window` for the pairs test; it is dropped when some normal changed.
// Plane i's normal only changes in its own turn, so in that turn it is
// still the one the window holds.
void snap_normals(PlaneSet& set, const TolerancePolicy& policy,
                  std::optional<NormalWindow>& window) {
  const std::size_t n = set.planes.size();
  const double reach =
      2.0 * static_cast<double>(n + 1) * apart_at_most(policy.same_normal_cross) + 1e-12;
  if (!(reach < 0.25)) {
    if (snap_normals_pairwise(set, policy)) window.reset();
    return;
  }
  if (!window) window.emplace(set.planes);
  bool moved = false;
  for (const auto& [i, j] : window->pairs(reach, false)) {
    if (snap_pair(set.planes[i].normal, set.planes[j].normal, policy)) moved = true;
  }
  if (moved) window.reset();
}

// The findings of one pair of planes, j before i.
void test_pair(const PlaneSet& set, std::size_t i, std::size_t j, const TolerancePolicy& policy,
               Reconstruction& result, bool& near_parallel, bool& contradiction) {
  const HalfSpace& pi = set.planes[i];
  const HalfSpace& pj = set.planes[j];
  const Vec3 product = cross(pi.normal, pj.normal);
  const double squared = dot(product, product);
  // Both findings need a cross product no longer than the tolerance.
  if (squared > 4.0 * policy.parallel_cross * policy.parallel_cross) return;
  const double c = std::sqrt(squared);
  const double s = dot(pi.normal, pj.normal);
  if (c > 0.0 && c <= policy.parallel_cross && s > 0.0) {
    base::Diagnostic d = finding("near_parallel", set.ids[i]);
    d.related_semantic_ids = {set.ids[i], set.ids[j]};
    result.diagnostics.push_back(std::move(d));
    near_parallel = true;
  } else if (c <= policy.parallel_cross && s < 0.0 &&
             pi.offset + policy.halfspace_slack < -pj.offset) {
    base::Diagnostic d = finding("empty_or_contradictory_intersection", "");
    d.related_semantic_ids = {set.ids[i], set.ids[j]};
    result.diagnostics.push_back(std::move(d));
    contradiction = true;
  }
}

// Step 8: every nearly parallel pair and every pair of opposite planes that
// leave no room between them. False when any was found. Only pairs whose
// normals lie near each other, or near each other's opposite, can be found;
// they are tested in the order of all pairs. Takes the window of the
// current normals when there is one.
bool pairs_pass(const PlaneSet& set, const TolerancePolicy& policy, Reconstruction& result,
                std::optional<NormalWindow>& window) {
  bool near_parallel = false;
  bool contradiction = false;
  const std::size_t n = set.planes.size();
  const double reach = apart_at_most(policy.parallel_cross) + 1e-12;
  if (reach < 0.25) {
    if (!window) window.emplace(set.planes);
    for (const auto& [i, j] : window->pairs(reach, true)) {
      test_pair(set, i, j, policy, result, near_parallel, contradiction);
    }
  } else {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        test_pair(set, i, j, policy, result, near_parallel, contradiction);
      }
    }
  }
  if (near_parallel) {
    result.status = ReconstructionStatus::near_parallel_planes;
    return false;
  }
  if (contradiction) {
    result.status = ReconstructionStatus::empty;
    return false;
  }
  return true;
}

bool inside_all(const std::vector<HalfSpace>& planes, const Vec3& p, double slack) {
  return std::all_of(planes.begin(), planes.end(), [&](const HalfSpace& plane) {
    return dot(plane.normal, p) <= plane.offset + slack;
  });
}

// Cyclic projection from the origin onto violated planes. Once a pass moves
// nothing it would repeat itself, so the search ends there.
std::optional<Vec3> feasible_point(const std::vector<HalfSpace>& planes, double slack) {
  Vec3 p;
  for (int pass = 0; pass < 10000; ++pass) {
    double worst = 0.0;
    for (const HalfSpace& plane : planes) {
      const double m = dot(plane.normal, p) - plane.offset;
      if (m > slack) {
        p = subtract(p, scaled(plane.normal, m));
        worst = std::max(worst, m);
      }
    }
    if (worst <= slack) {
      if (inside_all(planes, p, slack)) return p;
      return std::nullopt;
    }
  }
  if (inside_all(planes, p, slack)) return p;
  return std::nullopt;
}

// Whether every unit direction runs out of some half-space by clearly more
// than the tolerance: then no candidate direction of the recession search can
// escape, and the search would find none. For every cell some normal n has
// n·centre above the cell's chord by a wide margin; a direction e in the cell
// then has n·e >= n·centre − |e − centre| above twice the tolerance, and a
// candidate normalised to within a few roundings of length 1 keeps n·d above
// the tolerance. Takes one short scan per cell instead of every pair.
bool surely_bounded(const std::vector<HalfSpace>& planes, double tolerance) {
  static const std::vector<detail::DirectionCell> cells = detail::direction_cells(4);
  if (planes.empty() || !(tolerance >= 0.0) || !(tolerance < 1e-3)) return false;
  std::size_t hint = 0;
  for (const detail::DirectionCell& cell : cells) {
    const double need = cell.chord * 1.001 + 2.0 * tolerance + 1e-9;
    if (dot(planes[hint].normal, cell.centre) > need) continue;
    bool found = false;
    for (std::size_t m = 0; m < planes.size(); ++m) {
      if (dot(planes[m].normal, cell.centre) > need) {
        hint = m;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// The first candidate direction along which the intersection never ends:
// the axes, the inward normals, then both senses of every pairwise cross
// product.
std::optional<Vec3> recession_direction(const std::vector<HalfSpace>& planes, double tolerance) {
  if (surely_bounded(planes, tolerance)) return std::nullopt;
  std::size_t violator = 0;
  const auto escapes = [&](const Vec3& u) -> std::optional<Vec3> {
    const double len = length(u);
    if (!(len > tolerance)) return std::nullopt;
    const Vec3 d = divided(u, len);
    if (violator < planes.size() && dot(planes[violator].normal, d) > tolerance) {
      return std::nullopt;
    }
    for (std::size_t m = 0; m < planes.size(); ++m) {
      if (dot(planes[m].normal, d) > tolerance) {
        violator = m;
        return std::nullopt;
      }
    }
    return d;
  };
  for (const Vec3& axis : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0},
                           Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
    if (auto found = escapes(axis)) return found;
  }
  for (const HalfSpace& plane : planes) {
    if (auto found = escapes({-plane.normal.x, -plane.normal.y, -plane.normal.z})) return found;
  }
  // A cross product divided by its length has length 1 to within a few
  // roundings, and its normalised form differs from c / |c| by as little:
  // a direction that clearly leaves some plane is passed over without being
  // normalised twice. Only directions that leave no plane clearly are
  // judged exactly.
  // The planes that recently turned a direction back are tried first: the
  // first such plane in id order may lie far down the list (for a downward
  // direction, past every crown and girdle facet).
  const double clearly = tolerance + 1e-13;
  std::array<std::size_t, 8> recent{};
  std::size_t next_recent = 0;
  const auto clearly_leaves = [&](const Vec3& c, double sense, double cl) {
    const double bound = clearly * cl;
    for (const std::size_t m : recent) {
      if (m < planes.size() && sense * dot(planes[m].normal, c) > bound) return true;
    }
    for (std::size_t m = 0; m < planes.size(); ++m) {
      if (sense * dot(planes[m].normal, c) > bound) {
        recent[next_recent] = m;
        next_recent = (next_recent + 1) % recent.size();
        return true;
      }
    }
    return false;
  };
  for (std::size_t i = 1; i < planes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const Vec3 c = cross(planes[i].normal, planes[j].normal);
      const double cl = length(c);
      if (!(cl > tolerance)) continue;
      if (!clearly_leaves(c, 1.0, cl)) {
        if (auto found = escapes(divided(c, cl))) return found;
      }
      if (!clearly_leaves(c, -1.0, cl)) {
        const Vec3 u = divided(c, cl);
        if (auto found = escapes({-u.x, -u.y, -u.z})) return found;
      }
    }
  }
  return std::nullopt;
}

Reconstruction build(const std::vector<Plane>& planes, const ReconstructionOptions& options,
                     bool prefix) {
  Reconstruction result;
  result.algorithm = std::string(reconstruction_algorithm);
  result.tolerance_policy = options.policy.name;
  result.predicate_backend =
      options.kernel != nullptr ? std::string(options.kernel->backend_name()) : "unavailable";

  if (prefix && planes.empty()) {
    result.status = ReconstructionStatus::unbounded;
    result.solid = Solid{};
    return result;
  }
  if (options.kernel == nullptr) {
    result.diagnostics.push_back(finding("predicate_backend_unavailable", ""));
    finish(result);
    return result;
  }
  if (planes.size() > options.plane_limit) {
    base::Diagnostic d = finding("geometry_plane_limit_exceeded", "");
    d.parameters = {{"actual", decimal(planes.size())}, {"limit", decimal(options.plane_limit)}};
    result.diagnostics.push_back(std::move(d));
    finish(result);
    return result;
  }

  const TolerancePolicy& policy = options.policy;
  std::optional<PlaneSet> set = validated(planes, policy, result);
  if (!set) {
    finish(result);
    return result;
  }
  std::optional<NormalWindow> window;
  snap_normals(*set, policy, window);
  if (!pairs_pass(*set, policy, result, window)) {
    finish(result);
    return result;
  }

  // The vertex candidates do not enter the feasibility and recession tests,
  // so they are enumerated only once a solid is to be assembled.
  if (!feasible_point(set->planes, policy.halfspace_slack)) {
    result.status = ReconstructionStatus::empty;
    result.diagnostics.push_back(finding("empty_or_contradictory_intersection", ""));
    finish(result);
    return result;
  }
  if (const std::optional<Vec3> escape =
          recession_direction(set->planes, policy.predicate_epsilon)) {
    result.status = ReconstructionStatus::unbounded;
    if (prefix) {
      Solid solid;
      detail::assemble_solid(detail::vertex_candidates_near(set->planes, policy, *options.kernel),
                             set->planes, std::move(set->ids), options, true, result.status,
                             result.diagnostics, solid);
      result.solid = std::move(solid);
    } else {
      base::Diagnostic d = finding("unbounded_intersection", "");
      d.parameters = {{"escape_x", base::stable_double(escape->x)},
                      {"escape_y", base::stable_double(escape->y)},
                      {"escape_z", base::stable_double(escape->z)}};
      result.diagnostics.push_back(std::move(d));
    }
    finish(result);
    return result;
  }

  Solid solid;
  if (detail::assemble_solid(detail::vertex_candidates_near(set->planes, policy, *options.kernel),
                             set->planes, std::move(set->ids), options, prefix, result.status,
                             result.diagnostics, solid)) {
    result.status = ReconstructionStatus::closed;
    result.solid = std::move(solid);
  }
  finish(result);
  return result;
}

}  // namespace

Reconstruction reconstruct(const std::vector<Plane>& planes, const ReconstructionOptions& options) {
  return build(planes, options, false);
}

Reconstruction reconstruct_prefix(const std::vector<Plane>& planes,
                                  const ReconstructionOptions& options) {
  return build(planes, options, true);
}

}  // namespace orvel::geometry
