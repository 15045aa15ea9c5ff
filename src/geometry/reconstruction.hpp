#pragma once

// A stone's convex solid from its facet planes, by incremental half-space
// intersection, and the planes of a design. A given set of planes always
// gives the same result, whatever order they come in: they are validated,
// normalised and sorted by their id text before anything is decided.
// Everything here is a pure function and may run on several threads at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostic.hpp"
#include "domain/expansion.hpp"
#include "domain/model.hpp"
#include "geometry/predicates.hpp"
#include "geometry/solid.hpp"
#include "geometry/tolerance.hpp"
#include "geometry/vec3.hpp"

namespace orvel::geometry {

inline constexpr std::string_view reconstruction_algorithm = "orvel-incremental-halfspace-v1";

struct ReconstructionOptions {
  TolerancePolicy policy;
  const PredicateKernel* kernel = nullptr;  // not owned; null refuses
  std::uint64_t plane_limit = 0;
  // Report every plane that bounds no face as a warning.
  bool warn_redundant_planes = false;
};

enum class ReconstructionStatus : std::uint32_t {
  closed = 0,                // a closed convex solid was built
  empty = 1,                 // the half-spaces have no common point
  unbounded = 2,             // not bounded (a prefix still gets its partial solid)
  invalid_input = 3,         // no kernel, too many planes, a zero normal, a duplicate id
  non_finite_input = 4,      // a coefficient is infinite or not a number
  near_parallel_planes = 5,  // same-facing planes almost, but not exactly, parallel
  sliver_facet = 6,          // a face came out with no area
  degenerate = 7,            // three or fewer vertices
};

struct Reconstruction {
  ReconstructionStatus status = ReconstructionStatus::invalid_input;
  // Present when closed, and for an open prefix.
  std::optional<Solid> solid;
  // Every finding, errors and warnings, canonical and in canonical order.
  std::vector<base::Diagnostic> diagnostics;
  std::string algorithm;
  std::string tolerance_policy;
  std::string predicate_backend;  // "unavailable" without a kernel

  friend bool operator==(const Reconstruction&, const Reconstruction&) = default;
};

// The closed solid of the planes, or why there is none. The planes are read,
// not kept: a caller's own list is not copied.
Reconstruction reconstruct(const std::vector<Plane>& planes, const ReconstructionOptions& options);

// The same for the stone as cut so far: an open stone yields the faces its
// bounded part already has instead of failing.
Reconstruction reconstruct_prefix(const std::vector<Plane>& planes,
                                  const ReconstructionOptions& options);

// ---------------------------------------------------------------------------
// Design planes

struct PlaneExpansion {
  std::vector<Plane> planes;                  // one per expanded facet, sorted by id text
  std::vector<base::Diagnostic> diagnostics;  // the expansion's findings

  friend bool operator==(const PlaneExpansion&, const PlaneExpansion&) = default;
};

struct DesignReconstruction {
  PlaneExpansion expansion;
  Reconstruction reconstruction;

  friend bool operator==(const DesignReconstruction&, const DesignReconstruction&) = default;
};

// The outward unit normal of a facet cut at mast angle `angle` (0 parallel
// to the girdle plane, π/2 a girdle facet) and `azimuth` from x towards y.
// Pavilion and culet facets face downwards. Components below 1e-15 in
// magnitude are exactly 0.
Vec3 facet_normal(domain::FacetSide side, double angle, double azimuth);

// One plane per expanded facet, even when the expansion reported errors.
PlaneExpansion planes_from_design(const domain::Design& design);

// The options every reconstruction of a design uses: tolerance policy
// version 1, the default kernel, at most 512 planes, no redundancy warnings.
ReconstructionOptions design_reconstruction_options();

// The design's solid; an expansion error leaves it unreconstructed.
DesignReconstruction reconstruct_design(const domain::Design& design);

// The same from the design's planes already expanded: the solid depends on
// nothing else, so callers holding the expansion need not expand again.
DesignReconstruction reconstruct_expansion(PlaneExpansion expansion);

// a·b > 0 and |a × b| within the policy's same-normal tolerance. Expects
// unit vectors: nothing is normalised.
bool same_normal(const Vec3& a, const Vec3& b, const TolerancePolicy& policy);

// The six faces ("+x", "-x", "+y", "-y", "+z", "-z" in that order) of the
// axis-aligned cube of half-width `size` about the origin; their id texts
// read `name` "/cube/" face "/face".
std::vector<Plane> cube_planes(double size, std::string name);

// Whether a plane id text names a face of the cube called `name`.
bool cube_face(std::string_view id, std::string_view name);

}  // namespace orvel::geometry
