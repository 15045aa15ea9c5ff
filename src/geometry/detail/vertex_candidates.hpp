#pragma once

// The vertex candidates of a set of half-spaces: the points where three
// planes meet inside every half-space, one per cluster of nearly coincident
// points. The planes are taken one at a time in their given order; each new
// plane adds its meetings with every pair of earlier planes, a meeting being
// skipped when the predicate finds the three normals coplanar, when rounding
// has carried it off its own three planes, when it lies outside any plane,
// or when a candidate kept before lies within the merge distance of it.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geometry/predicates.hpp"
#include "geometry/tolerance.hpp"
#include "geometry/vec3.hpp"

namespace orvel::geometry::detail {

// A plane as the enumeration sees it: unit outward normal and offset, after
// validation, ordering and normal snapping.
struct HalfSpace {
  Vec3 normal;
  double offset = 0.0;
};

// The candidates, and for each the planes it lies on: those that pass
// within the vertex-plane distance of it.
struct NearPlanes {
  std::vector<Vec3> points;
  // Point v lies on planes[near[v].first] … planes[near[v].second − 1]
  // and on no other plane, given in ascending order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> near;
  std::vector<std::uint32_t> planes;
};

// The same candidates as `vertex_candidates`, with the planes each lies on.
NearPlanes vertex_candidates_near(std::span<const HalfSpace> planes, const TolerancePolicy& policy,
                                  const PredicateKernel& kernel);

// The surviving candidates in the order they were found. Evaluates only the
// triples whose meeting point can survive; the result is always that of the
// triple-by-triple enumeration, which it turns to only for planes too far
// out to be searched (offsets beyond 1e100).
std::vector<Vec3> vertex_candidates(std::span<const HalfSpace> planes,
                                    const TolerancePolicy& policy, const PredicateKernel& kernel);

// How many planes a step the search's passes over every plane take: as
// many as the processor's widest registers hold, or one. Both keep the same
// planes.
enum class Lanes { widest, one };

// The pruned enumeration alone: none for planes too far out to be searched.
std::optional<std::vector<Vec3>> pruned_vertex_candidates(std::span<const HalfSpace> planes,
                                                          const TolerancePolicy& policy,
                                                          const PredicateKernel& kernel,
                                                          Lanes lanes = Lanes::widest);

// The same enumeration taking every triple in turn; its cost grows with the
// fourth power of the plane count.
std::vector<Vec3> vertex_candidates_by_triples(std::span<const HalfSpace> planes,
                                               const TolerancePolicy& policy,
                                               const PredicateKernel& kernel);

}  // namespace orvel::geometry::detail
