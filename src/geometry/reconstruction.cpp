// A stone's convex solid from its facet planes by half-space intersection.
#include "geometry/reconstruction.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <set>
#include <string_view>
#include <utility>

#include "base/stable.hpp"
#include "geometry/vector_ops.hpp"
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
  std::vector<std::string> texts;
  texts.reserve(input.size());
  for (const Plane& plane : input) texts.push_back(plane.id.to_string());

  bool non_finite_met = false;
  std::set<std::string_view> seen;
  for (std::size_t index = 0; index < input.size(); ++index) {
    Plane& plane = input[index];
    const std::string& text = texts[index];
    if (!finite(plane.normal) || !std::isfinite(plane.offset)) {
      result.diagnostics.push_back(finding("non_finite_plane_coefficient", text));
      non_finite_met = true;
      continue;
    }
    const double len = normal_length(plane.normal);
    if (len <= policy.zero_normal_length) {
      result.diagnostics.push_back(finding("zero_length_normal", text));
      continue;
    }
    plane.normal = divided(plane.normal, len);
    plane.offset /= len;
    // A finite offset over a very short normal can leave the range of
    // doubles; such a plane cannot be represented at unit scale.
    if (!std::isfinite(plane.offset)) {
      result.diagnostics.push_back(finding("non_finite_plane_coefficient", text));
      non_finite_met = true;
      continue;
    }
    if (!seen.insert(text).second) {
      result.diagnostics.push_back(finding("duplicate_semantic_plane_id", text));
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

  std::vector<std::size_t> order(input.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
  PlaneSet set;
  set.planes.reserve(input.size());
  set.ids.reserve(input.size());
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
class NormalWindow {
 public:
  explicit NormalWindow(const std::vector<HalfSpace>& planes) {
    keyed_.reserve(planes.size());
    for (std::size_t m = 0; m < planes.size(); ++m) {
      keyed_.emplace_back(key(planes[m].normal), m);
    }
    std::sort(keyed_.begin(), keyed_.end());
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

 private:
  std::vector<std::pair<double, std::size_t>> keyed_;
};

// How far apart two unit normals (to within a few roundings) can be when
// their cross product is at most `cross` long and they face the same way, or
// when one faces opposite to the other.
double apart_at_most(double cross) { return 1.5 * cross + 4e-15; }

// The pairs-in-turn form of the snapping, for tolerances too wide for the
// window to pay.
void snap_normals_pairwise(PlaneSet& set, const TolerancePolicy& policy) {
  for (std::size_t i = 1; i < set.planes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      Vec3& ni = set.planes[i].normal;
      const Vec3& nj = set.planes[j].normal;
      if (!(dot(ni, nj) > 0.0)) continue;
      const Vec3 c = cross(ni, nj);
      // A squared length above four times the squared tolerance settles
      // the test without a square root.
      const double squared = dot(c, c);
      if (squared > 4.0 * policy.same_normal_cross * policy.same_normal_cross) continue;
      if (std::sqrt(squared) <= policy.same_normal_cross) ni = nj;
    }
  }
}

// A normal within the same-normal tolerance of an earlier one takes that
// earlier normal exactly, so the two planes count as parallel. Only earlier
// normals near the given one can pass; they are tried in the same order as
// when every earlier normal is tried. A snapped normal moves at most by the
// tolerance per snap, so the window allows for every snap there can be.
void snap_normals(PlaneSet& set, const TolerancePolicy& policy) {
  const std::size_t n = set.planes.size();
  const double reach =
      2.0 * static_cast<double>(n + 1) * apart_at_most(policy.same_normal_cross) + 1e-12;
  if (!(reach < 0.25)) {
    snap_normals_pairwise(set, policy);
    return;
  }
  const NormalWindow window(set.planes);
  std::vector<std::size_t> earlier;
  for (std::size_t i = 1; i < n; ++i) {
    earlier.clear();
    window.near(NormalWindow::key(set.planes[i].normal), reach, i, earlier);
    if (earlier.empty()) continue;
    std::sort(earlier.begin(), earlier.end());
    for (const std::size_t j : earlier) {
      Vec3& ni = set.planes[i].normal;
      const Vec3& nj = set.planes[j].normal;
      if (!(dot(ni, nj) > 0.0)) continue;
      const Vec3 c = cross(ni, nj);
      const double squared = dot(c, c);
      if (squared > 4.0 * policy.same_normal_cross * policy.same_normal_cross) continue;
      if (std::sqrt(squared) <= policy.same_normal_cross) ni = nj;
    }
  }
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
// they are tested in the order of all pairs.
bool pairs_pass(const PlaneSet& set, const TolerancePolicy& policy, Reconstruction& result) {
  bool near_parallel = false;
  bool contradiction = false;
  const std::size_t n = set.planes.size();
  const double reach = apart_at_most(policy.parallel_cross) + 1e-12;
  if (reach < 0.25) {
    const NormalWindow window(set.planes);
    std::vector<std::size_t> earlier;
    for (std::size_t i = 1; i < n; ++i) {
      earlier.clear();
      const double at = NormalWindow::key(set.planes[i].normal);
      window.near(at, reach, i, earlier);
      window.near(-at, reach, i, earlier);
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

// One cell of a cube map of the sphere: its centre direction, and how far
// (as a chord) any direction in the cell lies from it.
struct DirectionCell {
  Vec3 centre;
  double chord = 0.0;
};

// Each face of the cube split into 4 × 4 cells. A cell, the projection of a
// square through the origin, is bounded by great circles, so its farthest
// point from the centre is a corner.
std::vector<DirectionCell> direction_cells() {
  constexpr int split = 4;
  std::vector<DirectionCell> cells;
  const auto on_face = [](int axis, double sense, double u, double v) {
    Vec3 p;
    if (axis == 0) p = {sense, u, v};
    if (axis == 1) p = {v, sense, u};
    if (axis == 2) p = {u, v, sense};
    return divided(p, length(p));
  };
  for (int axis = 0; axis < 3; ++axis) {
    for (const double sense : {1.0, -1.0}) {
      for (int a = 0; a < split; ++a) {
        for (int b = 0; b < split; ++b) {
          const double u0 = -1.0 + 2.0 * a / split;
          const double v0 = -1.0 + 2.0 * b / split;
          const double u1 = u0 + 2.0 / split;
          const double v1 = v0 + 2.0 / split;
          DirectionCell cell;
          cell.centre = on_face(axis, sense, 0.5 * (u0 + u1), 0.5 * (v0 + v1));
          for (const double u : {u0, u1}) {
            for (const double v : {v0, v1}) {
              const Vec3 corner = on_face(axis, sense, u, v);
              cell.chord = std::max(cell.chord, length(subtract(corner, cell.centre)));
            }
          }
          cells.push_back(cell);
        }
      }
    }
  }
  return cells;
}

// Whether every unit direction runs out of some half-space by clearly more
// than the tolerance: then no candidate direction of the recession search can
// escape, and the search would find none. For every cell some normal n has
// n·centre above the cell's chord by a wide margin; a direction e in the cell
// then has n·e >= n·centre − |e − centre| above twice the tolerance, and a
// candidate normalised to within a few roundings of length 1 keeps n·d above
// the tolerance. Takes one short scan per cell instead of every pair.
bool surely_bounded(const std::vector<HalfSpace>& planes, double tolerance) {
  static const std::vector<DirectionCell> cells = direction_cells();
  if (planes.empty() || !(tolerance >= 0.0) || !(tolerance < 1e-3)) return false;
  std::size_t hint = 0;
  for (const DirectionCell& cell : cells) {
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

// A few points near each other, with a ball that holds them: its centre,
// its radius, and a bound on the rounding of distances measured from it.
struct PointCluster {
  std::vector<std::uint64_t> members;
  Vec3 centre;
  double radius = 0.0;
  double rounding = 0.0;
};

// Spreads the bits of a 10-bit number three apart.
std::uint32_t spread_bits(std::uint32_t x) {
  x &= 0x3ff;
  x = (x | (x << 16)) & 0x030000ff;
  x = (x | (x << 8)) & 0x0300f00f;
  x = (x | (x << 4)) & 0x030c30c3;
  x = (x | (x << 2)) & 0x09249249;
  return x;
}

// The points in clusters of a few neighbours each: consecutive along a
// Z-order curve through a grid over their bounding box.
std::vector<PointCluster> point_clusters(const std::vector<Vec3>& points) {
  constexpr std::size_t cluster_size = 8;
  std::vector<PointCluster> clusters;
  if (points.empty()) return clusters;
  Vec3 low = points.front();
  Vec3 high = points.front();
  for (const Vec3& p : points) {
    low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
    high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
  }
  const auto cell = [](double value, double from, double to) {
    const double span = to - from;
    if (!(span > 0.0)) return std::uint32_t{0};
    const double at = std::floor((value - from) / span * 1023.0);
    return static_cast<std::uint32_t>(std::clamp(at, 0.0, 1023.0));
  };
  std::vector<std::pair<std::uint32_t, std::uint64_t>> keyed;
  keyed.reserve(points.size());
  for (std::size_t v = 0; v < points.size(); ++v) {
    const Vec3& p = points[v];
    const std::uint32_t key = spread_bits(cell(p.x, low.x, high.x)) |
                              (spread_bits(cell(p.y, low.y, high.y)) << 1) |
                              (spread_bits(cell(p.z, low.z, high.z)) << 2);
    keyed.emplace_back(key, v);
  }
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t first = 0; first < keyed.size(); first += cluster_size) {
    PointCluster cluster;
    const std::size_t last = std::min(keyed.size(), first + cluster_size);
    for (std::size_t x = first; x < last; ++x) {
      cluster.members.push_back(keyed[x].second);
      cluster.centre = add(cluster.centre, points[keyed[x].second]);
    }
    cluster.centre = divided(cluster.centre, static_cast<double>(cluster.members.size()));
    for (const std::uint64_t v : cluster.members) {
      cluster.radius = std::max(cluster.radius, length(subtract(points[v], cluster.centre)));
    }
    const Vec3& c = cluster.centre;
    cluster.rounding = 1e-12 * (cluster.radius + std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z));
    clusters.push_back(std::move(cluster));
  }
  return clusters;
}

// Builds the solid from the candidate points. False when the assembly fails;
// the status and the finding are then set on the result.
bool assemble(std::vector<Vec3> points, const PlaneSet& set, const ReconstructionOptions& options,
              bool prefix, Reconstruction& result, Solid& solid) {
  const TolerancePolicy& policy = options.policy;
  if (points.size() <= 3 && !prefix) {
    result.status = ReconstructionStatus::degenerate;
    result.diagnostics.push_back(finding("degenerate_intersection", ""));
    return false;
  }
  std::stable_sort(points.begin(), points.end(), [](const Vec3& a, const Vec3& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
  });

  const std::size_t plane_count = set.planes.size();
  // Which points lie on which plane. The points are grouped into small
  // clusters of neighbours; a plane that passes well clear of a cluster's
  // ball carries none of its points, so only the clusters a plane passes
  // near are tested point by point. Planes are taken in order, so each
  // vertex lists its planes in order, and each plane's points are put in
  // order.
  const std::vector<PointCluster> clusters = point_clusters(points);
  std::vector<std::vector<std::uint64_t>> on_plane(plane_count);
  std::vector<std::vector<std::size_t>> planes_of(points.size());
  for (std::size_t m = 0; m < plane_count; ++m) {
    const HalfSpace& plane = set.planes[m];
    std::vector<std::uint64_t>& hits = on_plane[m];
    for (const PointCluster& cluster : clusters) {
      const double gap = std::fabs(dot(plane.normal, cluster.centre) - plane.offset) -
                         cluster.radius * (1.0 + 1e-12) - cluster.rounding -
                         1e-12 * std::fabs(plane.offset);
      if (gap > policy.vertex_plane_distance) continue;
      for (const std::uint64_t v : cluster.members) {
        if (std::fabs(dot(plane.normal, points[v]) - plane.offset) <=
            policy.vertex_plane_distance) {
          hits.push_back(v);
        }
      }
    }
    std::sort(hits.begin(), hits.end());
    for (const std::uint64_t v : hits) planes_of[v].push_back(m);
  }
  solid.vertices.reserve(points.size());
  for (std::size_t v = 0; v < points.size(); ++v) {
    Vertex vertex{.position = points[v], .planes = {}};
    vertex.planes.reserve(planes_of[v].size());
    for (const std::size_t m : planes_of[v]) vertex.planes.push_back(set.ids[m]);
    solid.vertices.push_back(std::move(vertex));
  }

  for (std::size_t m = 0; m < plane_count; ++m) {
    std::vector<std::uint64_t>& loop = on_plane[m];
    if (loop.size() < 3) {
      solid.inactive_planes.push_back(set.ids[m]);
      if (options.warn_redundant_planes) {
        result.diagnostics.push_back(
            finding("inactive_redundant_plane", set.ids[m], base::Severity::warning));
      }
      continue;
    }
    const Vec3& n = set.planes[m].normal;
    Vec3 centroid;
    for (const std::uint64_t v : loop) centroid = add(centroid, points[v]);
    centroid = divided(centroid, static_cast<double>(loop.size()));
    const Vec3 helper = std::fabs(n.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 side = cross(helper, n);
    const Vec3 u = divided(side, length(side));
    const Vec3 w = cross(n, u);
    std::vector<std::pair<double, std::uint64_t>> around;
    around.reserve(loop.size());
    for (const std::uint64_t v : loop) {
      const Vec3 r = subtract(points[v], centroid);
      around.emplace_back(std::atan2(dot(r, w), dot(r, u)), v);
    }
    std::stable_sort(around.begin(), around.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t x = 0; x < around.size(); ++x) loop[x] = around[x].second;

    Vec3 turning;
    for (std::size_t x = 0; x < loop.size(); ++x) {
      const Vec3 a = subtract(points[loop[x]], centroid);
      const Vec3 b = subtract(points[loop[(x + 1) % loop.size()]], centroid);
      turning = add(turning, cross(a, b));
    }
    if (dot(n, turning) < 0.0) std::reverse(loop.begin(), loop.end());

    Vec3 swept;
    for (std::size_t x = 0; x < loop.size(); ++x) {
      swept = add(swept, cross(points[loop[x]], points[loop[(x + 1) % loop.size()]]));
    }
    const double area = std::fabs(dot(n, swept)) / 2.0;
    if (area <= policy.sliver_area) {
      result.status = ReconstructionStatus::sliver_facet;
      result.diagnostics.push_back(finding("sliver_or_vanishing_facet", set.ids[m]));
      return false;
    }
    solid.faces.push_back(Face{.id = set.ids[m], .loop = std::move(loop), .area = area});
  }

  std::sort(solid.inactive_planes.begin(), solid.inactive_planes.end());
  std::stable_sort(solid.faces.begin(), solid.faces.end(),
                   [](const Face& a, const Face& b) { return a.id < b.id; });
  std::vector<Edge>& edges = solid.edges;
  for (const Face& face : solid.faces) {
    const std::size_t k = face.loop.size();
    for (std::size_t x = 0; x < k; ++x) {
      const std::uint64_t a = face.loop[x];
      const std::uint64_t b = face.loop[(x + 1) % k];
      edges.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (std::size_t j = 0; j + 2 < k; ++j) {
      solid.triangles.push_back(
          Triangle{.corners = {face.loop[0], face.loop[j + 1], face.loop[j + 2]}, .face = face.id});
    }
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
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
  snap_normals(*set, policy);
  if (!pairs_pass(*set, policy, result)) {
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
      if (assemble(detail::vertex_candidates(set->planes, policy, *options.kernel), *set, options,
                   true, result, solid)) {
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
  if (assemble(detail::vertex_candidates(set->planes, policy, *options.kernel), *set, options,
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
