// The vertex candidates of a set of half-spaces, found plane by plane: the
// pruned search where it can answer, the plain enumeration of every triple
// where it cannot.
#include "geometry/detail/vertex_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/detail/vertex_planes.hpp"
#include "geometry/detail/vertex_pruned_search.hpp"

namespace orvel::geometry::detail {

namespace {

using vertex_search::conditioned;
using vertex_search::NearSet;
using vertex_search::Planes;
using vertex_search::PrunedEnumeration;
using vertex_search::Square;
using vertex_search::without_far_planes;

// ---------------------------------------------------------------------------
// Every triple in turn.

std::vector<Vec3> by_triples(const Planes& set) {
  std::vector<Vec3> found;
  const std::size_t n = set.size();
  // The plane that last rejected a point usually rejects the next one too;
  // trying it first changes only how soon a rejection is found.
  std::size_t violator = 0;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 1; i < k; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        const std::optional<Vec3> p = set.meeting_point(k, i, j);
        if (!p) continue;
        if (set.outside(violator, *p)) continue;
        // A meeting counts only when no plane, earlier or later, cuts it
        // away; only such points hide the meetings that follow them.
        bool inside = true;
        for (std::size_t m = 0; m < n; ++m) {
          if (set.outside(m, *p)) {
            violator = m;
            inside = false;
            break;
          }
        }
        if (!inside) continue;
        if (!set.independent(k, i, j)) continue;
        const bool repeated = std::any_of(found.begin(), found.end(),
                                          [&](const Vec3& q) { return set.merges(q, *p); });
        if (!repeated) found.push_back(*p);
      }
    }
  }
  return found;
}

std::optional<NearPlanes> pruned(const Planes& set, Lanes lanes) {
  double largest = set.slack;
  for (const HalfSpace& plane : set.planes) largest = std::max(largest, std::fabs(plane.offset));
  if (!(largest > 0.0) || !(largest < 1e100) || !(set.merge >= 0.0) || !std::isfinite(set.merge) ||
      !std::isfinite(set.slack)) {
    return std::nullopt;
  }
  // First a square that comfortably holds an ordinary stone; if some face
  // reaches its edge, one large enough to hold every well-conditioned
  // meeting point, |p| <= 3·scale / conditioned.
  {
    PrunedEnumeration enumeration(set, 1e4, Square::holds_stone, lanes);
    if (enumeration.run()) return enumeration.kept();
  }
  PrunedEnumeration enumeration(set, 2.0 * (3.1 / conditioned + 1.0),
                                Square::holds_conditioned_points, lanes);
  enumeration.run();
  return enumeration.kept();
}

// The pruned search alone, with the planes near each point.
std::optional<NearPlanes> pruned_near(std::span<const HalfSpace> planes,
                                      const TolerancePolicy& policy, const PredicateKernel& kernel,
                                      Lanes lanes) {
  const Planes set(planes, policy, kernel);
  if (set.size() < 3) return NearPlanes{};
  if (const std::optional<NearSet> kept = without_far_planes(set)) {
    const Planes near(kept->planes, policy, kernel);
    if (std::optional<NearPlanes> found = pruned(near, lanes)) {
      // A plane left out keeps far from every point.
      for (std::uint32_t& m : found->planes) m = kept->given[m];
      return found;
    }
  }
  return pruned(set, lanes);
}

}  // namespace

NearPlanes vertex_candidates_near(std::span<const HalfSpace> planes, const TolerancePolicy& policy,
                                  const PredicateKernel& kernel) {
  const Planes set(planes, policy, kernel);
  if (set.size() < 3) return {};
  if (std::optional<NearPlanes> found = pruned_near(planes, policy, kernel, Lanes::widest)) {
    return std::move(*found);
  }
  // The step-by-step enumeration costs far more than testing each of its
  // points against every plane.
  NearPlanes found{.points = by_triples(set), .near = {}, .planes = {}};
  for (const Vec3& p : found.points) {
    const auto first = static_cast<std::uint32_t>(found.planes.size());
    for (std::size_t m = 0; m < set.size(); ++m) {
      if (set.on_plane(m, p)) found.planes.push_back(static_cast<std::uint32_t>(m));
    }
    found.near.emplace_back(first, static_cast<std::uint32_t>(found.planes.size()));
  }
  return found;
}

std::vector<Vec3> vertex_candidates(std::span<const HalfSpace> planes,
                                    const TolerancePolicy& policy, const PredicateKernel& kernel) {
  return vertex_candidates_near(planes, policy, kernel).points;
}

std::optional<std::vector<Vec3>> pruned_vertex_candidates(std::span<const HalfSpace> planes,
                                                          const TolerancePolicy& policy,
                                                          const PredicateKernel& kernel,
                                                          Lanes lanes) {
  std::optional<NearPlanes> found = pruned_near(planes, policy, kernel, lanes);
  if (!found) return std::nullopt;
  return std::move(found->points);
}

std::vector<Vec3> vertex_candidates_by_triples(std::span<const HalfSpace> planes,
                                               const TolerancePolicy& policy,
                                               const PredicateKernel& kernel) {
  return by_triples(Planes(planes, policy, kernel));
}

}  // namespace orvel::geometry::detail
