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
#include "geometry/detail/diamond_angle.hpp"
#include "geometry/detail/direction_cells.hpp"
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
std::optional<PlaneSet> validated(std::vector<Plane>& input, const TolerancePolicy& policy,
                                  Reconstruction& result) {
  const std::size_t count = input.size();
  std::vector<std::string> texts;
  texts.reserve(count);
  for (const Plane& plane : input) texts.push_back(plane.id.to_string());

  // Each plane's finding, if any, decided first, then reported in input
  // order once the duplicates are known.
  enum class Check : unsigned char { usable, non_finite, zero_length, duplicate };
  std::vector<Check> checks(count, Check::usable);
  for (std::size_t index = 0; index < count; ++index) {
    Plane& plane = input[index];
    if (!finite(plane.normal) || !std::isfinite(plane.offset)) {
      checks[index] = Check::non_finite;
      continue;
    }
    const double len = normal_length(plane.normal);
    if (len <= policy.zero_normal_length) {
      checks[index] = Check::zero_length;
      continue;
    }
    plane.normal = divided(plane.normal, len);
    plane.offset /= len;
    // A finite offset over a very short normal can leave the range of
    // doubles; such a plane cannot be represented at unit scale.
    if (!std::isfinite(plane.offset)) checks[index] = Check::non_finite;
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
    set.planes.push_back({input[index].normal, input[index].offset});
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
    keyed_.reserve(planes.size());
    for (std::size_t m = 0; m < planes.size(); ++m) {
      keyed_.emplace_back(key(planes[m].normal), m);
    }
    std::sort(keyed_.begin(), keyed_.end());
    place_.resize(planes.size());
    for (std::size_t x = 0; x < keyed_.size(); ++x) place_[keyed_[x].second] = x;
  }

  static double key(const Vec3& n) {
    // A direction no facet family lines up with, so that distinct normals
    // rarely share a projection.
    return 0.31622776601683794 * n.x + 0.5477225575051661 * n.y + 0.7745966692414834 * n.z;
  }

  // The planes before `before` whose key lies within `reach` of `at`, appended.
  void near(double at, double reach, std::size_t before, std::vector<std::size_t>& out) const {
    auto it = std::lower_bound(keyed_.begin(), keyed_.end(),
                               std::pair<double, std::size_t>{at - reach, 0});
    for (; it != keyed_.end() && it->first <= at + reach; ++it) {
      if (it->second < before) out.push_back(it->second);
    }
  }

  // Plane m's key, as the window holds it.
  double key_of(std::size_t m) const { return keyed_[place_[m]].first; }

  // The same as `near(key_of(m), reach, before, out)`, found outwards from
  // plane m's own place instead of by a search: the keys within reach form
  // one run about it.
  void near_own(std::size_t m, double reach, std::size_t before,
                std::vector<std::size_t>& out) const {
    const std::size_t place = place_[m];
    const double low = keyed_[place].first - reach;
    const double high = keyed_[place].first + reach;
    for (std::size_t x = place; x > 0 && keyed_[x - 1].first >= low; --x) {
      if (keyed_[x - 1].second < before) out.push_back(keyed_[x - 1].second);
    }
    for (std::size_t x = place; x < keyed_.size() && keyed_[x].first <= high; ++x) {
      if (keyed_[x].second < before) out.push_back(keyed_[x].second);
    }
  }

 private:
  std::vector<std::pair<double, std::size_t>> keyed_;
  std::vector<std::size_t> place_;  // each plane's place in keyed_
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
  std::vector<std::size_t> earlier;
  for (std::size_t i = 1; i < n; ++i) {
    earlier.clear();
    window->near_own(i, reach, i, earlier);
    if (earlier.empty()) continue;
    std::sort(earlier.begin(), earlier.end());
    for (const std::size_t j : earlier) {
      if (snap_pair(set.planes[i].normal, set.planes[j].normal, policy)) moved = true;
    }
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
    std::vector<std::size_t> earlier;
    for (std::size_t i = 1; i < n; ++i) {
      earlier.clear();
      window->near_own(i, reach, i, earlier);
      window->near(-window->key_of(i), reach, i, earlier);
      if (earlier.empty()) continue;
      std::sort(earlier.begin(), earlier.end());
      earlier.erase(std::unique(earlier.begin(), earlier.end()), earlier.end());
      for (const std::size_t j : earlier) {
        test_pair(set, i, j, policy, result, near_parallel, contradiction);
      }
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

// Orders a face's corners by their angle key, keeping corners of equal key
// in the order given. Short runs of comparable keys (no NaN) are sorted in
// place; anything else goes to the library's stable sort, which any stable
// sort agrees with whenever the keys are comparable.
void sort_around(std::vector<std::pair<double, std::uint64_t>>& around) {
  const bool comparable = std::none_of(around.begin(), around.end(),
                                       [](const auto& entry) { return std::isnan(entry.first); });
  if (!comparable || around.size() > 32) {
    std::stable_sort(around.begin(), around.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return;
  }
  for (std::size_t x = 1; x < around.size(); ++x) {
    const std::pair<double, std::uint64_t> entry = around[x];
    std::size_t y = x;
    for (; y > 0 && entry.first < around[y - 1].first; --y) around[y] = around[y - 1];
    around[y] = entry;
  }
}

// The corners of a face are ordered by the angle atan2(y, x) of each about
// the face's middle. The diamond angle orders them the same way at a
// fraction of the cost (see `detail::diamond_angle`): computed diamond
// angles more than `apart` from one another belong to angles farther apart
// than atan2's rounding can close, so both orders agree and neither has
// ties; otherwise the angles themselves are used.

// Whether keys in ascending order are finite and at least `apart` from one
// another, so that the diamond order stands for the angle order.
bool well_apart(const std::vector<std::pair<double, std::uint64_t>>& around) {
  constexpr double apart = 1e-12;
  for (std::size_t x = 0; x < around.size(); ++x) {
    if (!std::isfinite(around[x].first)) return false;
    if (x > 0 && !(around[x].first - around[x - 1].first > apart)) return false;
  }
  return true;
}

// Builds the solid from the candidate points. False when the assembly fails;
// the status and the finding are then set on the result.
bool assemble(detail::NearPlanes found, const PlaneSet& set, const ReconstructionOptions& options,
              bool prefix, Reconstruction& result, Solid& solid) {
  const TolerancePolicy& policy = options.policy;
  if (found.points.size() <= 3 && !prefix) {
    result.status = ReconstructionStatus::degenerate;
    result.diagnostics.push_back(finding("degenerate_intersection", ""));
    return false;
  }
  // The points in order of x, then y, then z, ties as found: the place
  // found breaks ties, so a plain sort of the points themselves gives the
  // stable order. The points are finite, so the order is total.
  struct Found {
    Vec3 at;
    std::size_t place = 0;
  };
  std::vector<Found> sorted(found.points.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = {found.points[i], i};
  std::sort(sorted.begin(), sorted.end(), [](const Found& a, const Found& b) {
    if (a.at.x != b.at.x) return a.at.x < b.at.x;
    if (a.at.y != b.at.y) return a.at.y < b.at.y;
    if (a.at.z != b.at.z) return a.at.z < b.at.z;
    return a.place < b.place;
  });
  std::vector<std::size_t> order(sorted.size());
  std::vector<Vec3> points(sorted.size());
  for (std::size_t v = 0; v < sorted.size(); ++v) {
    order[v] = sorted[v].place;
    points[v] = sorted[v].at;
  }

  const std::size_t plane_count = set.planes.size();
  const std::size_t point_count = points.size();
  // The search gives the planes each point lies on, in order; point v here
  // is the search's point order[v].
  const auto planes_of = [&](std::size_t v) {
    const auto [first, last] = found.near[order[v]];
    return std::span<const std::uint32_t>(found.planes.data() + first, last - first);
  };
  // The same incidences plane by plane: each plane's points, in order, are
  // the run of `on_plane` from `on_plane_start[m]`.
  std::vector<std::size_t> on_plane_start(plane_count + 1, 0);
  for (std::size_t v = 0; v < point_count; ++v) {
    for (const std::uint32_t m : planes_of(v)) ++on_plane_start[m + 1];
  }
  for (std::size_t m = 0; m < plane_count; ++m) on_plane_start[m + 1] += on_plane_start[m];
  std::vector<std::uint64_t> on_plane(on_plane_start[plane_count]);
  {
    std::vector<std::size_t> next(on_plane_start.begin(), on_plane_start.end() - 1);
    for (std::size_t v = 0; v < point_count; ++v) {
      for (const std::uint32_t m : planes_of(v)) on_plane[next[m]++] = v;
    }
  }
  solid.vertices.reserve(point_count);
  for (std::size_t v = 0; v < point_count; ++v) {
    Vertex& vertex = solid.vertices.emplace_back();
    vertex.position = points[v];
    vertex.planes.reserve(planes_of(v).size());
    for (const std::uint32_t m : planes_of(v)) vertex.planes.push_back(set.ids[m]);
  }

  std::vector<std::pair<double, std::uint64_t>> around;
  around.reserve(point_count);
  std::size_t face_count = 0;
  for (std::size_t m = 0; m < plane_count; ++m) {
    face_count += on_plane_start[m + 1] - on_plane_start[m] >= 3 ? 1 : 0;
  }
  solid.faces.reserve(face_count);
  for (std::size_t m = 0; m < plane_count; ++m) {
    const auto first = on_plane.begin() + static_cast<std::ptrdiff_t>(on_plane_start[m]);
    const auto last = on_plane.begin() + static_cast<std::ptrdiff_t>(on_plane_start[m + 1]);
    if (last - first < 3) {
      solid.inactive_planes.push_back(set.ids[m]);
      if (options.warn_redundant_planes) {
        result.diagnostics.push_back(
            finding("inactive_redundant_plane", set.ids[m], base::Severity::warning));
      }
      continue;
    }
    std::vector<std::uint64_t> loop(first, last);
    const Vec3& n = set.planes[m].normal;
    Vec3 centroid;
    for (const std::uint64_t v : loop) centroid = add(centroid, points[v]);
    centroid = divided(centroid, static_cast<double>(loop.size()));
    const Vec3 helper = std::fabs(n.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 side = cross(helper, n);
    const Vec3 u = divided(side, length(side));
    const Vec3 w = cross(n, u);
    const auto order_by = [&](auto angle) {
      around.clear();
      for (const std::uint64_t v : loop) {
        const Vec3 r = subtract(points[v], centroid);
        around.emplace_back(angle(dot(r, w), dot(r, u)), v);
      }
      sort_around(around);
    };
    order_by(detail::diamond_angle);
    if (!well_apart(around)) order_by([](double y, double x) { return std::atan2(y, x); });
    for (std::size_t x = 0; x < around.size(); ++x) loop[x] = around[x].second;

    // Each side runs from the corner at x to the next, the last side back
    // to the first corner; the sums are formed in that order.
    const auto next = [&](std::size_t x) { return x + 1 == loop.size() ? 0 : x + 1; };
    Vec3 turning;
    for (std::size_t x = 0; x < loop.size(); ++x) {
      const Vec3 a = subtract(points[loop[x]], centroid);
      const Vec3 b = subtract(points[loop[next(x)]], centroid);
      turning = add(turning, cross(a, b));
    }
    if (dot(n, turning) < 0.0) std::reverse(loop.begin(), loop.end());

    Vec3 swept;
    for (std::size_t x = 0; x < loop.size(); ++x) {
      swept = add(swept, cross(points[loop[x]], points[loop[next(x)]]));
    }
    const double area = std::fabs(dot(n, swept)) / 2.0;
    if (area <= policy.sliver_area) {
      result.status = ReconstructionStatus::sliver_facet;
      result.diagnostics.push_back(finding("sliver_or_vanishing_facet", set.ids[m]));
      return false;
    }
    solid.faces.push_back(Face{.id = set.ids[m], .loop = std::move(loop), .area = area});
  }

  // The planes come sorted by id, so the inactive planes and the faces are
  // in order already; the sorts only stand guard.
  if (!std::is_sorted(solid.inactive_planes.begin(), solid.inactive_planes.end())) {
    std::sort(solid.inactive_planes.begin(), solid.inactive_planes.end());
  }
  const auto by_id = [](const Face& a, const Face& b) { return a.id < b.id; };
  if (!std::is_sorted(solid.faces.begin(), solid.faces.end(), by_id)) {
    std::stable_sort(solid.faces.begin(), solid.faces.end(), by_id);
  }

  // Every edge once, in ascending order: the loops' sides gathered by their
  // smaller end, then each end's other ends sorted and taken once.
  std::size_t triangle_count = 0;
  std::vector<std::size_t> edge_start(point_count + 1, 0);
  for (const Face& face : solid.faces) {
    const std::size_t k = face.loop.size();
    triangle_count += k - 2;
    for (std::size_t x = 0, before = k - 1; x < k; before = x++) {
      ++edge_start[std::min(face.loop[before], face.loop[x]) + 1];
    }
  }
  for (std::size_t v = 0; v < point_count; ++v) edge_start[v + 1] += edge_start[v];
  std::vector<std::uint64_t> other_end(edge_start[point_count]);
  {
    std::vector<std::size_t> next(edge_start.begin(), edge_start.end() - 1);
    for (const Face& face : solid.faces) {
      const std::size_t k = face.loop.size();
      for (std::size_t x = 0, before = k - 1; x < k; before = x++) {
        const std::uint64_t a = face.loop[before];
        const std::uint64_t b = face.loop[x];
        other_end[next[std::min(a, b)]++] = std::max(a, b);
      }
    }
  }
  std::vector<Edge>& edges = solid.edges;
  edges.reserve(other_end.size() / 2 + 1);
  for (std::size_t v = 0; v < point_count; ++v) {
    const auto first = other_end.begin() + static_cast<std::ptrdiff_t>(edge_start[v]);
    const auto last = other_end.begin() + static_cast<std::ptrdiff_t>(edge_start[v + 1]);
    std::sort(first, last);
    for (auto it = first; it != last; ++it) {
      if (it == first || *it != *(it - 1)) edges.emplace_back(v, *it);
    }
  }

  solid.triangles.reserve(triangle_count);
  for (const Face& face : solid.faces) {
    for (std::size_t j = 0; j + 2 < face.loop.size(); ++j) {
      solid.triangles.push_back(
          Triangle{.corners = {face.loop[0], face.loop[j + 1], face.loop[j + 2]}, .face = face.id});
    }
  }
  return true;
}

Reconstruction build(std::vector<Plane> planes, const ReconstructionOptions& options, bool prefix) {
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
      if (assemble(detail::vertex_candidates_near(set->planes, policy, *options.kernel), *set,
                   options, true, result, solid)) {
        result.solid = std::move(solid);
      } else {
        result.solid = Solid{};
      }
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
  if (assemble(detail::vertex_candidates_near(set->planes, policy, *options.kernel), *set, options,
               prefix, result, solid)) {
    result.status = ReconstructionStatus::closed;
    result.solid = std::move(solid);
  }
  finish(result);
  return result;
}

}  // namespace

Reconstruction reconstruct(std::vector<Plane> planes, const ReconstructionOptions& options) {
  return build(std::move(planes), options, false);
}

Reconstruction reconstruct_prefix(std::vector<Plane> planes, const ReconstructionOptions& options) {
  return build(std::move(planes), options, true);
}

}  // namespace orvel::geometry
