#pragma once

// The reconstruction written out plainly, step by step, as the reference the
// production path must agree with bit for bit: every pair of planes in the
// snapping, the pair test and the recession search, a vertex enumeration
// chosen by the caller (every triple, for inputs small enough) and every
// plane tested against every candidate; the candidates are then welded and
// assembled by the one shared assembly.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/stable.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/vector_ops.hpp"
#include "geometry/detail/assembly.hpp"
#include "geometry/detail/vertex_candidates.hpp"

namespace orvel::geometry::fixture::plain {

using detail::HalfSpace;
using Enumeration = std::vector<Vec3> (*)(std::span<const HalfSpace>, const TolerancePolicy&,
                                          const PredicateKernel&);

inline base::Diagnostic finding(base::Code code, std::string subject,
                                base::Severity severity = base::Severity::error) {
  base::Diagnostic diagnostic{.code = code};
  diagnostic.severity = severity;
  diagnostic.message_key = "geometry." + code;
  diagnostic.subject = std::move(subject);
  diagnostic.component_version = std::string(reconstruction_algorithm);
  return diagnostic;
}

using base::decimal;

// |v|, also for vectors whose squared length would overflow.
inline double normal_length(const Vec3& v) {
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

inline void finish(Reconstruction& result) { base::canonicalize(result.diagnostics); }

// Step 5 of the method: every plane in input order, every finding reported.
// Empty when any plane is refused.
inline std::optional<PlaneSet> validated(std::vector<Plane>& input, const TolerancePolicy& policy,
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

// A normal within the same-normal tolerance of an earlier one takes that
// earlier normal exactly, so the two planes count as parallel.
inline void snap_normals(PlaneSet& set, const TolerancePolicy& policy) {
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

// Step 8: every nearly parallel pair and every pair of opposite planes that
// leave no room between them. False when any was found.
inline bool pairs_pass(const PlaneSet& set, const TolerancePolicy& policy, Reconstruction& result) {
  bool near_parallel = false;
  bool contradiction = false;
  for (std::size_t i = 1; i < set.planes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const HalfSpace& pi = set.planes[i];
      const HalfSpace& pj = set.planes[j];
      const Vec3 product = cross(pi.normal, pj.normal);
      const double squared = dot(product, product);
      // Both findings need a cross product no longer than the tolerance.
      if (squared > 4.0 * policy.parallel_cross * policy.parallel_cross) continue;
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

inline bool inside_all(const std::vector<HalfSpace>& planes, const Vec3& p, double slack) {
  return std::all_of(planes.begin(), planes.end(), [&](const HalfSpace& plane) {
    return dot(plane.normal, p) <= plane.offset + slack;
  });
}

// Cyclic projection from the origin onto violated planes. Once a pass moves
// nothing it would repeat itself, so the search ends there.
inline std::optional<Vec3> feasible_point(const std::vector<HalfSpace>& planes, double slack) {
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

// The first candidate direction along which the intersection never ends:
// the axes, the inward normals, then both senses of every pairwise cross
// product.
inline std::optional<Vec3> recession_direction(const std::vector<HalfSpace>& planes,
                                               double tolerance) {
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

// The candidates with the planes each lies on, every plane tested, then
// assembled as the reconstruction assembles them.
inline bool assemble(const std::vector<Vec3>& points, const PlaneSet& set,
                     const ReconstructionOptions& options, bool prefix, Reconstruction& result,
                     Solid& solid) {
  detail::NearPlanes found;
  found.points = points;
  for (const Vec3& p : points) {
    const auto first = static_cast<std::uint32_t>(found.planes.size());
    for (std::size_t m = 0; m < set.planes.size(); ++m) {
      const HalfSpace& plane = set.planes[m];
      if (std::fabs(dot(plane.normal, p) - plane.offset) <= options.policy.vertex_plane_distance) {
        found.planes.push_back(static_cast<std::uint32_t>(m));
      }
    }
    found.near.emplace_back(first, static_cast<std::uint32_t>(found.planes.size()));
  }
  return detail::assemble_solid(found, set.planes, set.ids, options, prefix, result.status,
                                result.diagnostics, solid);
}

inline Reconstruction build(std::vector<Plane> planes, const ReconstructionOptions& options,
                            bool prefix, Enumeration enumerate) {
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
      assemble(enumerate(set->planes, policy, *options.kernel), *set, options, true, result, solid);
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
  if (assemble(enumerate(set->planes, policy, *options.kernel), *set, options, prefix, result,
               solid)) {
    result.status = ReconstructionStatus::closed;
    result.solid = std::move(solid);
  }
  finish(result);
  return result;
}

inline Reconstruction reconstruct(std::vector<Plane> planes, const ReconstructionOptions& options,
                                  Enumeration enumerate = detail::vertex_candidates_by_triples) {
  return build(std::move(planes), options, false, enumerate);
}

inline Reconstruction reconstruct_prefix(
    std::vector<Plane> planes, const ReconstructionOptions& options,
    Enumeration enumerate = detail::vertex_candidates_by_triples) {
  return build(std::move(planes), options, true, enumerate);
}

}  // namespace orvel::geometry::fixture::plain
