#pragma once

// The half-spaces as the vertex searches see them: the tests each search
// makes of a meeting of three planes, written once so that the plain
// enumeration and the pruned one round identically and agree bit for bit,
// and the planes that are far from the solid and may be left out.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "geometry/detail/vertex_candidates.hpp"
#include "geometry/vector_ops.hpp"

namespace orvel::geometry::detail::vertex_search {

inline constexpr double unit_roundoff = std::numeric_limits<double>::epsilon() / 2.0;
inline constexpr double pi = 3.14159265358979323846;

// A point on a plane, in the plane's own axes.
struct Point2d {
  double x = 0.0;
  double y = 0.0;
};

// The planes with the tolerances of the policy, and every test of a meeting
// of three of them. Each is written once, so the two enumerations round
// identically and agree bit for bit.
struct Planes {
  std::span<const HalfSpace> planes;
  std::vector<double> limit;  // offset + slack: the most a point may reach
  double slack = 0.0;
  double merge = 0.0;
  double epsilon = 0.0;
  double on_plane_distance = 0.0;
  const PredicateKernel* kernel = nullptr;
  bool exact = false;  // whether the kernel answers exactly for every finite input

  Planes(std::span<const HalfSpace> given, const TolerancePolicy& policy, const PredicateKernel& k)
      : planes(given),
        slack(policy.halfspace_slack),
        merge(policy.vertex_merge_distance),
        epsilon(policy.predicate_epsilon),
        on_plane_distance(policy.vertex_plane_distance),
        kernel(&k),
        exact(k.adaptive_exact()) {
    limit.reserve(given.size());
    for (const HalfSpace& plane : given) limit.push_back(plane.offset + slack);
  }

  std::size_t size() const { return planes.size(); }

  bool outside(std::size_t m, const Vec3& p) const { return dot(planes[m].normal, p) > limit[m]; }

  // The point where planes k, i and j meet, by Cramer's rule; none when the
  // determinant of the normals is not a normal number, the point is not
  // finite, or it strays from one of its own three planes. Normals that are
  // coplanar in exact arithmetic but not after rounding (two mirror-image
  // facets and the girdle facet between them) give a determinant near 1e-17
  // and a point that is pure rounding noise, often 1e15 away; an open stone
  // would otherwise keep it as a corner.
  std::optional<Vec3> meeting_point(std::size_t k, std::size_t i, std::size_t j) const {
    const std::optional<Vec3> p = solved(k, i, j);
    if (!p || !on_own_planes(k, i, j, *p)) return std::nullopt;
    return p;
  }

  // The point as Cramer's rule gives it, when the determinant is normal and
  // the point finite.
  std::optional<Vec3> solved(std::size_t k, std::size_t i, std::size_t j) const {
    const HalfSpace& pk = planes[k];
    const HalfSpace& pi = planes[i];
    const HalfSpace& pj = planes[j];
    const Vec3 cij = cross(pi.normal, pj.normal);
    const double det = dot(pk.normal, cij);
    if (!std::isnormal(det)) return std::nullopt;
    const Vec3 cjk = cross(pj.normal, pk.normal);
    const Vec3 cki = cross(pk.normal, pi.normal);
    const Vec3 numerator{pk.offset * cij.x + pi.offset * cjk.x + pj.offset * cki.x,
                         pk.offset * cij.y + pi.offset * cjk.y + pj.offset * cki.y,
                         pk.offset * cij.z + pi.offset * cjk.z + pj.offset * cki.z};
    const Vec3 p = divided(numerator, det);
    if (!finite(p)) return std::nullopt;
    return p;
  }

  bool on_own_planes(std::size_t k, std::size_t i, std::size_t j, const Vec3& p) const {
    return on_plane(k, p) && on_plane(i, p) && on_plane(j, p);
  }

  bool on_plane(std::size_t m, const Vec3& p) const {
    return std::fabs(dot(planes[m].normal, p) - planes[m].offset) <= on_plane_distance;
  }

  // Whether the exact predicate finds the three normals independent; a
  // refusal skips the triple like a zero.
  bool independent(std::size_t k, std::size_t i, std::size_t j) const {
    // An exact kernel answers zero only for a determinant that is exactly
    // zero; one computed in doubles that clears its own rounding bound
    // already settles that. The bound: the triple product's error is within
    // a few roundings of the sum of its terms' magnitudes, which the product
    // of the vectors' 1-norms bounds.
    if (exact) {
      const Vec3& a = planes[k].normal;
      const Vec3& b = planes[i].normal;
      const Vec3& c = planes[j].normal;
      const double det = dot(a, cross(b, c));
      const auto norm = [](const Vec3& v) {
        return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
      };
      const double bound = 8.0 * unit_roundoff * norm(a) * norm(b) * norm(c);
      if (std::isfinite(bound) && std::fabs(det) > bound) return true;
    }
    const auto sign =
        kernel->determinant_sign(planes[k].normal, planes[i].normal, planes[j].normal, epsilon);
    return sign.has_value() && *sign != PredicateSign::zero;
  }

  bool merges(const Vec3& a, const Vec3& b) const {
    const Vec3 d = subtract(a, b);
    return std::sqrt(dot(d, d)) <= merge;
  }
};

// The planes left after those far from the solid, in their given order; none
// when too few can be left out to pay for a second set.
struct NearSet {
  std::vector<HalfSpace> planes;
  std::vector<std::uint32_t> given;  // each plane's place among those given
};

// The planes left after those far from the solid, when enough of them can
// be left out (vertex_far_planes.cpp).
std::optional<NearSet> without_far_planes(const Planes& set);

}  // namespace orvel::geometry::detail::vertex_search
